/*
 * Holds one shared set of callable prompts, filled at start-up with the real dialogs.
 * GetMeasurementPrompts returns a reference to that set, so a replaced callable affects later
 * users until ResetMeasurementPrompts assigns the defaults again.
 */
#include "appcore/MeasurementPrompts.h"

#include "devui/KeyboardControlledDialog.h"
#include "devui/Message.h"
#include "devui/ProcessingDialog.h"
#include "devui/QuestionDialog.h"

namespace {

MeasurementPrompts ToolkitPrompts()
{
  MeasurementPrompts prompts;
  prompts.askYesNo = [](const CString& question) { return AskQuestion(question, CString(), CString(), CString()); };
  // The foreground window is looked up at each call, so the message belongs to whatever is in
  // front then.
  prompts.showMessage = [](UINT stringId) { ShowMessageById(stringId, CWnd::GetForegroundWindow()); };
  prompts.showText = [](const CString& text) { ShowMessageText(text, CWnd::GetForegroundWindow()); };
  prompts.showWaiting = [] { return HoldEmptyProcessingDialog(CWnd::GetForegroundWindow()); };
  prompts.escapeOpenDialogs = [] { CKeyboardControlledDialog::EscapeAllDialogs(); };
  return prompts;
}

MeasurementPrompts prompts = ToolkitPrompts();

}  // namespace

MeasurementPrompts& GetMeasurementPrompts() { return prompts; }

void ResetMeasurementPrompts() { prompts = ToolkitPrompts(); }
