/*
 * Keeps one replaceable set of callbacks through which trace editing asks the user for input. The
 * set starts with the toolkit's dialogs; GetTraceEditPrompts hands out a mutable reference, so a
 * caller can swap single callbacks, and ResetTraceEditPrompts puts the dialogs back.
 */
#include "appcore/TraceEditPrompts.h"

#include "appcore/THDialog.h"
#include "devui/BrantelVirtualKeyboard.h"
#include "devui/ChangeValueDialog.h"
#include "devui/Message.h"
#include "devui/QuestionDialog.h"

namespace {

// The dialogs are created inside the callbacks, so each call takes the window that is in the
// foreground at that moment as its parent. An empty optional means that the user cancelled.
TraceEditPrompts ToolkitPrompts()
{
  TraceEditPrompts prompts;
  prompts.askYesNo = [](UINT questionId) { return AskQuestionById(questionId, 0, 0, 0); };
  prompts.showMessage = [](const CString& text, const CString& caption) {
    ShowMessageBoxEx(text, caption, 0, CWnd::GetForegroundWindow(), true);
  };
  prompts.changeValue = [](const CString& prompt, double value, int8_t digits, double minimum,
                           double maximum) -> std::optional<double> {
    CChangeValueDialog dialog(CWnd::GetForegroundWindow());
    dialog.Setup(prompt, value, digits, minimum, maximum);
    if (dialog.DoModal() != IDOK)
      return std::nullopt;
    return dialog.GetValue();
  };
  prompts.chooseLine = [](const std::vector<CString>& lines) -> std::optional<int> {
    // Needs at least four lines; at() throws std::out_of_range for a shorter list.
    CTHDialog dialog(CWnd::GetForegroundWindow(), lines.at(0), lines.at(1), lines.at(2), lines.at(3));
    if (dialog.DoModal() != IDOK)
      return std::nullopt;
    return dialog.GetResultIndex();
  };
  prompts.editText = [](const CString& caption, const CString& text) -> std::optional<CString> {
    const OptionalString typed = ShowVirtualKeyboard(caption, text, CWnd::GetForegroundWindow());
    if (!typed.present)
      return std::nullopt;
    return typed.value;
  };
  return prompts;
}

TraceEditPrompts prompts = ToolkitPrompts();

}  // namespace

TraceEditPrompts& GetTraceEditPrompts() { return prompts; }

void ResetTraceEditPrompts() { prompts = ToolkitPrompts(); }
