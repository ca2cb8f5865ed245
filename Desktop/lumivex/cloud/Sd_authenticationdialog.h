// The modal dialog in which the user enters the e-mail address and password
// of the cloud account. It talks to no service; it remembers the last
// entered user name under the credentials key.
#pragma once

#include <memory>
#include <string>

#include "vcl/TButton.h"
#include "vcl/TCheckBox.h"
#include "vcl/TEdit.h"
#include "vcl/TForm.h"
#include "vcl/TLabel.h"
#include "vcl/TPaintBox.h"
#include "vcl/TPngImage.h"

class TAuthenticationDialog : public vcl::TForm {
public:
  explicit TAuthenticationDialog(vcl::TComponent* Owner);
  ~TAuthenticationDialog() override;

  // The generic modal show answers "No" and shows nothing: the dialog is
  // shown only through Execute.
  int ShowModal() override;

  void SetServerAddress(const std::string& text);
  void SetPurpose(const std::string& text);
  // The modal result; user name, password and remember are filled only on OK.
  int Execute(std::string& userName, std::string& password, bool& remember);
  void LoadCaptions();
  void FormPaint(vcl::TObject* Sender);

  vcl::TEdit* PasswordEdit;
  vcl::TEdit* UsernameEdit;
  vcl::TCheckBox* cbxSave;
  vcl::TLabel* lblUsername;
  vcl::TLabel* lblPassword;
  vcl::TButton* btnOk;
  vcl::TButton* btnCancel;
  vcl::TPaintBox* Logo;
  vcl::TLabel* lblRequest;

private:
  std::unique_ptr<vcl::TPngImage> LogoImage;
  std::string ServerAddress;
  std::string Purpose;
};
