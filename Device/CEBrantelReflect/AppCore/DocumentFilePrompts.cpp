/*
 * Collects the questions, messages and name dialogs of saving in one set of replaceable functions.
 * The document code calls them through GetDocumentFilePrompts, which hands out the single shared
 * set by reference, so replacing a member affects every later call. ResetDocumentFilePrompts puts
 * the real dialogs back.
 */
#include "appcore/DocumentFilePrompts.h"

#include "appcore/ApplicationMembers.h"
#include "appcore/FileFolderNameDialog.h"
#include "devui/BrantelVirtualKeyboard.h"
#include "devui/Message.h"
#include "devui/ProcessingDialog.h"
#include "devui/QuestionDialog.h"

namespace {

DocumentFilePrompts ToolkitPrompts()
{
  DocumentFilePrompts prompts;
  prompts.askYesNo = [](const CString& question) {
    CQuestionDialog dialog(question, CString(), CString(), CString(), CWnd::GetForegroundWindow());
    return dialog.DoModal() == IDOK;
  };
  prompts.askWithButtons = [](const CString& question, const CString& yesText, const CString& noText) {
    return AskQuestion(question, CString(), yesText, noText);
  };
  prompts.showText = [](const CString& text) { ShowMessageText(text, CWnd::GetFocus()); };
  prompts.fileNameKeyboard = [](const FileNameParameters& parameters, const CString& title, const CString& text,
                                CWnd* parent) { return ShowFileNameKeyboard(parameters, title, text, parent); };
  prompts.templateName = [](CCEMorvikReflectDoc& document, CWnd* parent) {
    CFileFolderNameDialog dialog(parent, document, &GetAppConfiguration(), false);
    TemplateNameAnswer answer;
    answer.accepted = dialog.DoModal() == IDOK;
    // The choice to type by hand counts only after OK; a cancelled dialog leaves both answers
    // false.
    answer.typeByHand = answer.accepted && dialog.EnterNameChosen();
    return answer;
  };
  // The caller has to keep the returned holder for as long as the waiting window should stay.
  prompts.showWaiting = [] { return HoldEmptyProcessingDialog(CWnd::GetForegroundWindow()); };
  prompts.pumpWaiting = [] { PumpWaitingMessages(); };
  return prompts;
}

DocumentFilePrompts prompts = ToolkitPrompts();

}  // namespace

DocumentFilePrompts& GetDocumentFilePrompts() { return prompts; }

// Assigns into the same object, so references obtained earlier stay valid and see the restored
// functions.
void ResetDocumentFilePrompts() { prompts = ToolkitPrompts(); }
