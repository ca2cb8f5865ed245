/*
 * Runs the login dialog in-process and checks what it shows, what it hands back and what it leaves
 * in the registry. The fixture points the registry at a hive under a temporary machine and
 * installs its own application object and string table, then undoes these globals afterwards.
 * Execute blocks until the dialog closes, so a test that runs it to an end fills the fields in
 * OnShow and posts the closing click or WM_CLOSE from there. The test then compares the outputs
 * and the stored name with what was typed.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Vcl_util/LumivexGlobals.h"
#include "Vcl_util/TStringResource.h"
#include "cloud/Sd_authenticationdialog.h"
#include "vcl/AnsiString.h"
#include "vcl/Registry.h"
#include "vcl/TApplication.h"
#include "win/TempMachine.h"
#include "win/registry.h"
#include "win/user/Screen.h"

using namespace vcl;

namespace {

const char16_t kStateKey[] = u"\\Software\\Quendor\\Lumivex\\State";

class DialogTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    win::user::SetCrossProcessWindows(false);
    // The hive is redirected before the application or a dialog exists, so the dialog's own reads
    // and writes land in the temporary file too.
    win::SetRegistryHive(machine_.Root() / "registry.hive");
    saved_ = Application;
    app_ = std::make_unique<TApplication>(nullptr);
    Application = app_.get();
    app_->Initialize();
    for (const TBuiltinStrings& table : BuiltinStringTables)
      strings_.AddArray(table.Pairs, table.Count);
    // The code page is given as text. It reaches the controls as font charset 204, the Russian
    // one, which the captions test checks.
    strings_.SetCharset(u"1251");
    strings_.SetFontName(u"MS Sans Serif");
    StringResource = &strings_;
  }
  void TearDown() override
  {
    StringResource = nullptr;
    // The application is destroyed while the global still points at it; the earlier pointer comes
    // back only afterwards.
    app_.reset();
    Application = saved_;
    win::SetRegistryHive({});
  }

  // Posts the click instead of sending it: OnShow runs before the modal loop takes messages, so
  // the click waits in the queue until the handler has returned. The cast is unchecked, so the
  // control must be a windowed one.
  static void ClickLater(TControl* control)
  {
    HWND h = static_cast<TWinControl*>(control)->Handle();
    PostMessageW(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    PostMessageW(h, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  }

  // Creates the key when it is missing. A failed ASSERT here leaves only this helper, and the
  // calling test goes on.
  void StoreLastName(const char16_t* name)
  {
    TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    ASSERT_TRUE(registry.OpenKey(kStateKey, true));
    registry.WriteString(u"LastEnteredUsername", name);
  }

  // Opens the key without creating it. A missing key and an empty stored name both give an empty
  // string, so keyExists is what tells them apart.
  UnicodeString LastName(bool& keyExists)
  {
    TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    keyExists = registry.OpenKey(kStateKey, false);
    return keyExists ? registry.ReadString(u"LastEnteredUsername") : UnicodeString();
  }

  win::testing::TempMachine machine_{win::MachineKind::Desktop, "logindlg"};
  TStringResource strings_;
  TApplication* saved_ = nullptr;
  std::unique_ptr<TApplication> app_;
};

TEST_F(DialogTest, TheGenericModalShowAnswersNoAndShowsNothing)
{
  TAuthenticationDialog dialog(Application);
  bool shown = false;
  dialog.OnShow = [&](TObject*) { shown = true; };
  EXPECT_EQ(dialog.ShowModal(), mrNo);
  EXPECT_FALSE(shown);
  EXPECT_FALSE(dialog.Visible());
}

TEST_F(DialogTest, CaptionsComeFromTheStringTable)
{
  TAuthenticationDialog dialog(Application);
  EXPECT_EQ(dialog.Caption(), u"Authentication") << "the design caption before LoadCaptions";
  EXPECT_EQ(dialog.ClientWidth(), 327);
  EXPECT_EQ(dialog.ClientHeight(), 215);
  // Setting the address also loads the captions, even for an empty address, which leaves just the
  // brackets.
  dialog.SetServerAddress("");
  EXPECT_EQ(dialog.lblRequest->Caption(), u"<>");
  EXPECT_EQ(dialog.Caption(), u"Log in to Lumivex Cloud");
  EXPECT_EQ(dialog.lblUsername->Caption(), u"Email:");
  EXPECT_EQ(dialog.lblPassword->Caption(), u"Password:");
  EXPECT_EQ(dialog.cbxSave->Caption(), u"Remember me");
  EXPECT_EQ(dialog.btnOk->Caption(), u"&OK");
  EXPECT_EQ(dialog.btnCancel->Caption(), u"&Cancel");
  EXPECT_EQ(dialog.lblUsername->Font()->Name(), u"MS Sans Serif");
  EXPECT_EQ(dialog.lblUsername->Font()->Charset(), 204);
  // The string is replaced after the captions were first loaded. The new label text therefore
  // proves that SetPurpose reads the table again.
  strings_.SetString(60103, "E-mail address:");
  dialog.SetPurpose("Upload to Cloud");
  EXPECT_EQ(dialog.lblUsername->Caption(), u"E-mail address:");
  dialog.SetServerAddress("https://cloud.example.invalid");
  EXPECT_EQ(dialog.lblRequest->Caption(), u"<https://cloud.example.invalid>");
  EXPECT_EQ(dialog.PasswordEdit->PasswordChar(), u'*');
}

TEST_F(DialogTest, OkHandsOverAnsiTextsAndRemembersTheName)
{
  StoreLastName(u"old@example.invalid");
  TAuthenticationDialog dialog(Application);
  UnicodeString shownName;
  bool passwordEmpty = false, unchecked = false;
  dialog.OnShow = [&](TObject*) {
    shownName = dialog.UsernameEdit->Text();
    passwordEmpty = dialog.PasswordEdit->Text().IsEmpty();
    unchecked = !dialog.cbxSave->Checked();
    // A name with Cyrillic (in the ANSI page) and a snowman (not in it).
    dialog.UsernameEdit->SetText(u"\u0434\u0430\u0440\u044c\u044f\u2603@example.invalid");
    dialog.PasswordEdit->SetText(u"p\u00e4ss");
    dialog.cbxSave->SetChecked(true);
    ClickLater(dialog.btnOk);
  };
  std::string user = "before", password = "before";
  bool remember = false;
  EXPECT_EQ(dialog.Execute(user, password, remember), mrOk);
  EXPECT_EQ(shownName, u"old@example.invalid");
  EXPECT_TRUE(passwordEmpty);
  EXPECT_TRUE(unchecked);
  // The outputs are in code page 1251: the five Cyrillic letters become one byte each, and the
  // snowman, which the page lacks, becomes a question mark.
  EXPECT_EQ(user, "\xe4\xe0\xf0\xfc\xff?@example.invalid");
  EXPECT_TRUE(password == "pass") << "the code page's best fit for a letter it lacks";
  EXPECT_TRUE(remember);
  bool key = false;
  EXPECT_TRUE(LastName(key) == u"\u0434\u0430\u0440\u044c\u044f\u2603@example.invalid") << "the field's own text";
}

TEST_F(DialogTest, OkWithoutTheKeyStoresNothingAndRememberOffStillStoresTheName)
{
  {
    TAuthenticationDialog dialog(Application);
    dialog.OnShow = [&](TObject*) {
      EXPECT_TRUE(dialog.UsernameEdit->Text().IsEmpty());
      dialog.UsernameEdit->SetText(u"ada@example.invalid");
      ClickLater(dialog.btnOk);
    };
    std::string user, password;
    // Starts as true, so the false that comes back must have been written from the unticked box.
    bool remember = true;
    EXPECT_EQ(dialog.Execute(user, password, remember), mrOk);
    EXPECT_FALSE(remember);
    bool key = true;
    LastName(key);
    EXPECT_FALSE(key) << "the dialog does not make the key";
  }
  // An empty value is enough to make the key exist, and with the key there the same OK click
  // stores the name.
  StoreLastName(u"");
  TAuthenticationDialog dialog(Application);
  dialog.OnShow = [&](TObject*) {
    dialog.UsernameEdit->SetText(u"ada@example.invalid");
    ClickLater(dialog.btnOk);
  };
  std::string user, password;
  bool remember = false;
  EXPECT_EQ(dialog.Execute(user, password, remember), mrOk);
  bool key = false;
  EXPECT_EQ(LastName(key), u"ada@example.invalid");
}

TEST_F(DialogTest, CancelAndTheCloseBoxLeaveTheOutputsAlone)
{
  StoreLastName(u"old@example.invalid");
  for (bool closeBox : {false, true}) {
    TAuthenticationDialog dialog(Application);
    dialog.OnShow = [&](TObject*) {
      dialog.UsernameEdit->SetText(u"new@example.invalid");
      if (closeBox)
        PostMessageW(dialog.Handle(), WM_CLOSE, 0, 0);
      else
        ClickLater(dialog.btnCancel);
    };
    // Distinct starting values show that neither way of closing writes to the outputs, although
    // the name field was edited.
    std::string user = "kept", password = "kept";
    bool remember = true;
    EXPECT_EQ(dialog.Execute(user, password, remember), mrCancel);
    EXPECT_EQ(user, "kept");
    EXPECT_TRUE(password == "kept");
    EXPECT_TRUE(remember);
    bool key = false;
    EXPECT_EQ(LastName(key), u"old@example.invalid");
  }
}

TEST_F(DialogTest, AWrongTypedLastNameRaisesTheRegistryError)
{
  {
    // The inner scope closes this registry object before the dialog opens the same key. The
    // integer value makes the dialog's string read fail, and Execute lets that exception through
    // to its caller.
    TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    ASSERT_TRUE(registry.OpenKey(kStateKey, true));
    registry.WriteInteger(u"LastEnteredUsername", 5);
  }
  TAuthenticationDialog dialog(Application);
  std::string user, password;
  bool remember = false;
  EXPECT_THROW(dialog.Execute(user, password, remember), ERegistryException);
}

}  // namespace
