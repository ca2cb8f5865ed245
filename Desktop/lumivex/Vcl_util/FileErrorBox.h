// The error boxes of the trace files: what the file service answers is
// shown here, by the window that asked for the load or the save.
#pragma once

#include "Opentraces/TTraceFiles.h"
#include "vcl/UnicodeString.h"

// Task-modal, error icon, owned by the active window.
void ShowFileError(const vcl::UnicodeString& text, const vcl::UnicodeString& caption);
// One box for each trace a save did not write, in order.
void ShowSaveProblems(const TTraceFiles::TSaveResult& result);
