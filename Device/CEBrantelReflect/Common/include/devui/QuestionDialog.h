// A yes/no question in a box sized to it: Left and Right move between the
// two buttons, Enter always answers yes, Escape answers no.
#pragma once

#include "devui/KeyboardControlledDialog.h"

class CQuestionDialog : public CKeyboardControlledDialog {
public:
  // Empty button texts take the library's defaults ("ОК", "Отмена = C").
  CQuestionDialog(const CString& question, const CString& caption, const CString& okText, const CString& cancelText,
                  CWnd* parent);
  // 0 for the question gives an empty one, 0 for a button its default; the
  // second id is not used.
  CQuestionDialog(UINT questionId, UINT secondId, UINT okTextId, UINT cancelTextId, CWnd* parent);
  ~CQuestionDialog() override;

  BOOL PreTranslateMessage(MSG* pMsg) override;
  BOOL OnArrowKey(ArrowDirection direction) override;

protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;

private:
  void LayOut();

  CString question;
  CString caption;
  CString okText;
  CString cancelText;
  // Lives with the box and is deleted with it.
  CFont font;
};

// Over the foreground window; true exactly when the answer is yes (IDOK).
bool AskQuestion(const CString& question, const CString& caption, const CString& okText, const CString& cancelText);
bool AskQuestionById(UINT questionId, UINT secondId, UINT okTextId, UINT cancelTextId);
