// The boxes through which the measurement flow talks to the user: a yes/no
// question, a message from the string table and a message text. They run
// the toolkit's modal boxes; tests put their own answers in place.
#pragma once

#include <afxwin.h>

#include <functional>
#include <memory>

struct MeasurementPrompts {
  std::function<bool(const CString& question)> askYesNo;
  // The text from the string table in a CMessage without a parent.
  std::function<void(UINT stringId)> showMessage;
  std::function<void(const CString& text)> showText;
  // The waiting box over the foreground window while long work runs on
  // this thread; it closes when the handle is reset or goes.
  std::function<std::shared_ptr<void>()> showWaiting;
  // Closes every open dialog as by Escape: a run starts on the trace view.
  std::function<void()> escapeOpenDialogs;
};

MeasurementPrompts& GetMeasurementPrompts();
// Back to the toolkit's boxes.
void ResetMeasurementPrompts();
