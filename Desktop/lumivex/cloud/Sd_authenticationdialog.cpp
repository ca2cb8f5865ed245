/*
 * Builds a modal sign-in form in code and hands the typed user name, password and save choice back
 * to the caller. The constructor places the controls with built-in captions, and LoadCaptions
 * later replaces these with resource texts and the server address. Execute is the way in: it
 * prefills the last user name from the registry, runs the form, and on OK fills the caller's
 * variables and stores the name again. The password goes only to the caller and is not written
 * here.
 */
#include "Sd_authenticationdialog.h"

#include <thread>

#include "Vcl_util/ControlCaptions.h"
#include "Vcl_util/LumivexGlobals.h"
#include "Vcl_util/TStringResource.h"
#include "vcl/AnsiString.h"
#include "vcl/Registry.h"
#include "vcl/TApplication.h"
#include "win/module.h"

using namespace vcl;

namespace {

// The credentials key of the provider, where the last user name is kept too.
const char16_t kCredentialsKey[] = u"\\Software\\Quendor\\Lumivex\\State";
const char16_t kLastEnteredUsername[] = u"LastEnteredUsername";

constexpr int kLogoResource = 308;

// The form is passed as owner, so it frees the control and the members hold plain pointers that
// must not be deleted. The parent is set as well, because a control without one is not displayed.
template <typename T>
T* Place(TAuthenticationDialog* form, int left, int top, int width, int height)
{
  auto* control = new T(form);
  control->SetParent(form);
  control->SetBounds(left, top, width, height);
  return control;
}

TLabel* PlaceLabel(TAuthenticationDialog* form, int left, int top, int width, int height, const char16_t* caption)
{
  auto* label = Place<TLabel>(form, left, top, width, height);
  // With automatic sizing off, the given bounds stay in force when LoadCaptions puts in a text of
  // another length.
  label->SetAutoSize(false);
  label->SetCaption(caption);
  return label;
}

TButton* PlaceButton(TAuthenticationDialog* form, int left, const char16_t* caption, TModalResult result)
{
  auto* button = Place<TButton>(form, left, 172, 71, 21);
  button->SetCaption(caption);
  // A click closes the modal form with this result, so the buttons need no click handlers.
  button->SetModalResult(result);
  button->SetAnchors(TAnchors{akRight, akBottom});
  return button;
}

}  // namespace

TAuthenticationDialog::TAuthenticationDialog(TComponent* Owner) : TForm(Owner)
{
  SetCaption(u"Authentication");
  SetBorderStyle(bsDialog);
  SetBorderIcons(TBorderIcons{biSystemMenu});
  Font()->SetName(u"Tahoma");
  Font()->SetSize(8);
  SetClientWidth(327);
  SetClientHeight(215);
  SetPosition(poMainFormCenter);
  OnPaint = [this](TObject* sender) { FormPaint(sender); };

  PasswordEdit = Place<TEdit>(this, 132, 116, 173, 21);
  PasswordEdit->SetPasswordChar(u'*');
  PasswordEdit->SetAnchors(TAnchors{akRight, akBottom});
  UsernameEdit = Place<TEdit>(this, 132, 84, 173, 21);
  UsernameEdit->SetAnchors(TAnchors{akRight, akBottom});
  cbxSave = Place<TCheckBox>(this, 10, 149, 303, 17);
  cbxSave->SetCaption(u"Save authentication");
  lblUsername = PlaceLabel(this, 10, 87, 79, 13, u"Username:");
  lblPassword = PlaceLabel(this, 10, 119, 79, 13, u"Password:");
  btnOk = PlaceButton(this, 150, u"OK", mrOk);
  btnCancel = PlaceButton(this, 234, u"Cancel", mrCancel);
  Logo = Place<TPaintBox>(this, 0, 1, 325, 61);
  lblRequest = PlaceLabel(this, 10, 64, 303, 13, u"Please enter a username and a password");
  lblRequest->SetAlignment(taCenter);
  // Tab order: the name first, as a person fills the form in.
  UsernameEdit->SetTabOrder(0);
  PasswordEdit->SetTabOrder(1);
  cbxSave->SetTabOrder(2);
  btnOk->SetTabOrder(3);
  btnCancel->SetTabOrder(4);
  SetActiveControl(UsernameEdit);

  LogoImage = std::make_unique<TPngImage>();
  LogoImage->LoadFromResourceID(GetModuleHandleW(nullptr), kLogoResource);

  // Without a visible main form there is nothing to centre on, so the screen is used instead.
  if (!Application->ShowMainForm || !Application->MainForm())
    SetPosition(poScreenCenter);
}

TAuthenticationDialog::~TAuthenticationDialog() = default;

int TAuthenticationDialog::ShowModal()
{
  std::this_thread::yield();
  return mrNo;
}

void TAuthenticationDialog::SetServerAddress(const std::string& text)
{
  ServerAddress = text;
  LoadCaptions();
}

void TAuthenticationDialog::SetPurpose(const std::string& text)
{
  Purpose = text;
  LoadCaptions();
}

void TAuthenticationDialog::LoadCaptions()
{
  // This replaces the request text from the constructor: an address of "host:8080" shows as
  // "<host:8080>".
  lblRequest->SetCaption(AnsiString("<" + ServerAddress + ">").ToUnicode());
  SetControlCaptionFromResource(this, StringResource, 60101);
  SetControlCaptionFromResource(lblUsername, StringResource, 60103);
  SetControlCaptionFromResource(lblPassword, StringResource, 60104);
  SetControlCaptionFromResource(cbxSave, StringResource, 60105);
  SetControlCaptionFromResource(btnOk, StringResource, 1000);
  SetControlCaptionFromResource(btnCancel, StringResource, 1001);
}

int TAuthenticationDialog::Execute(std::string& userName, std::string& password, bool& remember)
{
  TRegistry registry(KEY_ALL_ACCESS);
  registry.SetRootKey(HKEY_CURRENT_USER);
  // False means the key is not created when absent; the name field then keeps its present text.
  if (registry.OpenKey(kCredentialsKey, false)) {
    UsernameEdit->SetText(registry.ReadString(kLastEnteredUsername));
    registry.CloseKey();
  }
  LoadCaptions();
  // The base class is named explicitly because this class's own ShowModal returns mrNo without
  // showing the form.
  int result = TForm::ShowModal();
  if (result == mrOk) {
    userName = AnsiString(UsernameEdit->Text()).str();
    password = AnsiString(PasswordEdit->Text()).str();
    remember = cbxSave->Checked();
    // The name is stored after each OK, whether or not the save box is checked.
    if (registry.OpenKey(kCredentialsKey, false)) {
      registry.WriteString(kLastEnteredUsername, UsernameEdit->Text());
      registry.CloseKey();
    }
  }
  return result;
}

void TAuthenticationDialog::FormPaint(TObject*)
{
  if (!LogoImage || LogoImage->Empty())
    return;
  // Half the spare space on each side centres the image: in the 325 by 61 box, one of 201 by 41 is
  // drawn at 62, 10.
  Canvas()->Draw((Logo->Width() - LogoImage->Width()) / 2, (Logo->Height() - LogoImage->Height()) / 2, LogoImage.get());
}
