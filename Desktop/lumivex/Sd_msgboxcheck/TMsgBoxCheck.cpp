/*
 * Asks a Yes/No question unless an answer to it is already stored in the user's ini file.
 * MessageBoxWithCheck looks the key up first, and without a stored answer it shows the
 * TMsgBoxCheck form and may save the result under that key. RememberedAnswer reads the same
 * section without showing anything. Both treat 0 as "no answer", which works because the modal
 * results of the two buttons are not 0.
 */
#include "TMsgBoxCheck.h"

#include "Vcl_util/LumivexGlobals.h"
#include "Vcl_util/ProgramFolder.h"
#include "Vcl_util/TStringResource.h"
#include "Vcl_util/UserIniFile.h"
#include "utility/TIni.h"

namespace {

constexpr char Section[] = "DontShowMeThisDialogAgain";

UnicodeString UserIniPath() { return ProgramFolderPath() + u"etc_gui\\ref_user.ini"; }

}  // namespace

TMsgBoxCheck::TMsgBoxCheck(TComponent* AOwner, const UnicodeString& caption, const UnicodeString& text) : TForm(AOwner)
{
  SetBorderStyle(bsDialog);
  SetPosition(poMainFormCenter);
  SetClientWidth(454);
  SetClientHeight(87);
  SetCaption(caption);
  FIconImage = new TImage(this);
  FIconImage->SetParent(this);
  FIconImage->SetBounds(12, 12, 32, 32);
  // The window system offers no icon drawing: the question mark is drawn.
  TCanvas* icon = FIconImage->Canvas();
  icon->Brush()->SetColor(clBtnFace);
  icon->FillRect(Rect(0, 0, 32, 32));
  icon->Brush()->SetColor(TColor(0xC06020));
  icon->Pen()->SetColor(TColor(0x804010));
  icon->Ellipse(1, 1, 31, 31);
  icon->Font()->SetColor(clWhite);
  icon->Font()->SetSize(16);
  icon->Font()->SetStyle(TFontStyles() << fsBold);
  icon->Brush()->SetStyle(bsClear);
  icon->TextOut(16 - icon->TextWidth(u"?") / 2, 16 - icon->TextHeight(u"?") / 2, u"?");
  FMessage = new TLabel(this);
  FMessage->SetParent(this);
  FMessage->SetBounds(60, 12, 350, 13);
  FMessage->SetWordWrap(true);
  FMessage->SetAutoSize(true);
  // The height is taken before and after the text is set, and the difference moves everything
  // below the label. If wrapping makes the label 26 pixels taller, the buttons go from 52 to 78
  // and the client height from 87 to 113.
  const int before = FMessage->Height();
  FMessage->SetCaption(text);
  const int growth = FMessage->Height() - before;
  btnYes = new TButton(this);
  btnYes->SetParent(this);
  btnYes->SetCaption(u"&Yes");
  btnYes->SetModalResult(mrYes);
  btnYes->SetBounds(284, 52 + growth, 75, 25);
  btnYes->SetDefault(true);
  btnNo = new TButton(this);
  btnNo->SetParent(this);
  btnNo->SetCaption(u"&No");
  btnNo->SetModalResult(mrNo);
  btnNo->SetBounds(367, 52 + growth, 75, 25);
  btnNo->SetCancel(true);
  FDontShowAgain = new TCheckBox(this);
  FDontShowAgain->SetParent(this);
  FDontShowAgain->SetBounds(12, 56 + growth, 260, 17);
  FDontShowAgain->SetCaption(u"Don't show me this dialog again");
  SetClientHeight(87 + growth);
  // The English captions above remain in place when no string resource is loaded.
  if (StringResource != nullptr) {
    btnYes->SetCaption(StringResource->GetString(1004));
    btnNo->SetCaption(StringResource->GetString(1006));
    FDontShowAgain->SetCaption(StringResource->GetString(1015));
  }
}

int RememberedAnswer(const UnicodeString& key)
{
  TIni ini;
  LoadUserIni(ini, UserIniPath());
  return ini.AddSection(Section)->GetInt(AnsiString(key).c_str(), 0);
}

int MessageBoxWithCheck(TForm* owner, const UnicodeString& text, const UnicodeString& caption, int, int presetResult,
                        const UnicodeString& key)
{
  TIni ini;
  const TUserIniState state = LoadUserIni(ini, UserIniPath());
  const int stored = ini.AddSection(Section)->GetInt(AnsiString(key).c_str(), 0);
  // A preset replaces the stored answer but does not trigger the skip itself: stored 6 with preset
  // 7 returns 7, while nothing stored with preset 7 still asks.
  if (stored != 0)
    return presetResult != 0 ? presetResult : stored;
  TMsgBoxCheck box(owner != nullptr ? static_cast<TComponent*>(owner) : Application, caption, text);
  const int result = box.ShowModal();
  // An unreadable file is left as it is: the answer is not kept then.
  if (box.FDontShowAgain->Checked() && state != TUserIniState::Unreadable) {
    // The answer goes into the ini loaded above, so the other stored answers are written back with
    // it.
    ini.AddSection(Section)->SetInt(AnsiString(key).c_str(), result);
    SaveUserIni(ini, UserIniPath());
  }
  return result;
}
