// The about box: the product logo, the version, copyright and support
// address read from the program's version record, and the maker's logo;
// the web link and the address open in the user's browser and mail
// program.
#pragma once

#include <memory>

#include <vcl.h>

class TfrmAbout : public TForm {
public:
  explicit TfrmAbout(TComponent* AOwner);
  ~TfrmAbout() override;

  void LoadStrings();
  // Event handlers, public for the tests that act as the user.
  void FormPaint(TObject* Sender);
  void lblLumivexLinkClick(TObject* Sender);
  void EmailClick(TObject* Sender);

  TImage* ProgramIcon;
  TLabel* Version;
  TLabel* Copyright;
  TLabel* Email;
  TLabel* lblLumivexLink;
  TPaintBox* imgLumivexLogo;
  TPaintBox* imgQuendorLogo;
  TButton* btnOk;

private:
  void ReadVersionRecord();

  std::unique_ptr<TPngImage> productLogo_;
  std::unique_ptr<TPngImage> makerLogo_;
  int major_ = -1;
  int minor_ = -1;
};

// "major.minor" of a file version such as "10.9.1813.3979"; false when it
// does not start with two numbers.
bool ReadMajorMinor(const UnicodeString& fileVersion, int& major, int& minor);
