// The boxes and dialogs through which opening and saving traces talk to the
// user: yes/no questions, messages, the file-name keyboard and the template
// name dialog. They run the toolkit's modal windows; tests put their own
// answers in place.
#pragma once

#include <afxwin.h>

#include <functional>
#include <memory>

#include "devui/FileNameParameters.h"

class CCEMorvikReflectDoc;

struct TemplateNameAnswer {
  bool accepted = false;
  bool typeByHand = false;
};

struct DocumentFilePrompts {
  // A question box with the default button texts; true for yes.
  std::function<bool(const CString& question)> askYesNo;
  // The same with its own button texts.
  std::function<bool(const CString& question, const CString& yesText, const CString& noText)> askWithButtons;
  // A CMessage over the window with the focus.
  std::function<void(const CString& text)> showText;
  std::function<FileNameKeyboardResult(const FileNameParameters& parameters, const CString& title, const CString& text,
                                       CWnd* parent)>
      fileNameKeyboard;
  // The file-name template dialog in its save mode over parent.
  std::function<TemplateNameAnswer(CCEMorvikReflectDoc& document, CWnd* parent)> templateName;
  // The waiting box over the foreground window while long work runs on
  // this thread; it closes when the handle is reset or goes.
  std::function<std::shared_ptr<void>()> showWaiting;
  // Lets the waiting box and the screens paint between long steps.
  std::function<void()> pumpWaiting;
};

DocumentFilePrompts& GetDocumentFilePrompts();
// Back to the toolkit's windows.
void ResetDocumentFilePrompts();
