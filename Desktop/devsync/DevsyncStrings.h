// The plug-in's own texts, registered after the desktop program's shared
// table (a language file may replace any of them).
#pragma once

#include "Vcl_util/TStringResource.h"

extern const TStringPair DevsyncStrings[];
extern const int DevsyncStringCount;

// The texts of the desktop program's keys that the window and the copy
// thread show, as they read in this window; registered after the shared
// table, whose texts for these keys may serve other screens.
extern const TStringPair DevsyncSharedStrings[];
extern const int DevsyncSharedStringCount;
