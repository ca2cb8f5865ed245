// A single-line text field over the system's edit control. The settings
// made before the window exists are kept and given to it when it is made.
// OnChange follows every change of the text (typed or set by the program).
#pragma once

#include "vcl/TAlignment.h"
#include "vcl/TBorderStyle.h"
#include "vcl/TWinControl.h"

namespace vcl {

class TCustomEdit : public TWinControl {
public:
  explicit TCustomEdit(TComponent* AOwner);

  // 0: no limit.
  int MaxLength() const { return maxLength_; }
  void SetMaxLength(int Value);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool Value);
  // 0: the text is shown.
  WCHAR PasswordChar() const { return passwordChar_; }
  void SetPasswordChar(WCHAR Value);
  // Only the digits can be typed.
  bool NumbersOnly() const { return numbersOnly_; }
  void SetNumbersOnly(bool Value);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment Value);
  // bsSingle: a sunken frame (the default); bsNone: none.
  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle Value);
  // Entering the field selects its whole text.
  bool AutoSelect = true;
  // The grey hint shown while the field is empty and has no focus.
  UnicodeString TextHint() const { return textHint_; }
  void SetTextHint(const UnicodeString& Value);

  // Selection in characters from 0.
  int SelStart();
  void SetSelStart(int Value);
  int SelLength();
  void SetSelLength(int Value);
  UnicodeString SelText();
  void SetSelText(const UnicodeString& Value);
  void SelectAll();
  void ClearSelection() { SetSelText(u""); }
  void Clear() { SetText(u""); }
  bool Modified();
  void SetModified(bool Value);

  TNotifyEvent OnChange;

  void WndProc(TMessage& Message) override;

protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  void TextChanged() override;
  void DoEnter() override;
  // OnChange.
  virtual void Change();

private:
  int maxLength_ = 0;
  bool readOnly_ = false;
  WCHAR passwordChar_ = 0;
  bool numbersOnly_ = false;
  TAlignment alignment_ = taLeftJustify;
  TBorderStyle borderStyle_ = bsSingle;
  UnicodeString textHint_;
  // The selection and modified flag kept while there is no window.
  int selStart_ = 0;
  int selLength_ = 0;
  bool modified_ = false;
};

}  // namespace vcl
