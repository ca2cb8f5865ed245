// A Yes/No question with a box that stops it from being asked again; the
// answer given with the box ticked stays in etc_gui/ref_user.ini
// [DontShowMeThisDialogAgain] under the question's key.
#pragma once

#include <vcl.h>

class TMsgBoxCheck : public TForm {
public:
  TMsgBoxCheck(TComponent* AOwner, const UnicodeString& caption, const UnicodeString& text);

  TImage* FIconImage;
  TLabel* FMessage;
  TButton* btnYes;
  TButton* btnNo;
  TCheckBox* FDontShowAgain;
};

// The answer (6 yes, 7 no). A stored answer shows nothing: the preset result
// when it is not 0, else the stored one. The buttons argument is not used.
int MessageBoxWithCheck(TForm* owner, const UnicodeString& text, const UnicodeString& caption, int buttons,
                        int presetResult, const UnicodeString& key);
// The stored answer of a question, 0 when it is asked.
int RememberedAnswer(const UnicodeString& key);
