// The question a trace window asks before it closes with unsaved traces:
// Yes, No, No to all, Cancel. One instance serves every window.
#pragma once

#include <vcl.h>

class TfrmCloseConfirm : public TForm {
public:
  explicit TfrmCloseConfirm(TComponent* AOwner);

  void SetText(const UnicodeString& caption, const UnicodeString& text);
  void LoadStrings();

  TImage* Image;
  TLabel* lblText;
  TButton* btnYes;
  TButton* btnNo;
  TButton* btnNoToAll;
  TButton* btnCancel;
};
