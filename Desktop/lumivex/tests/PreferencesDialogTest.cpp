// The preferences dialog on a program folder of its own: what OK stores,
// the two ini entries written at once, and Reset followed by Cancel.
#include <gtest/gtest.h>

#include <memory>

#include "FrameFixture.h"
#include "Sd_prefs/TRefPreferences.h"
#include "Sd_prefs/TfrmPreferences.h"
#include "Vcl_util/LumivexGlobals.h"
#include "Vcl_util/TStringResource.h"
#include "vcl/TApplication.h"
#include "win/registry.h"

using vcl::UnicodeString;

namespace {

// Drives the preferences dialog against ini files in a program folder made for each test. SetUp
// puts a registry hive, an application object and the built-in strings behind the globals the
// dialog runs under, and TearDown takes them away again. A test writes raw ini text, lets Open
// build and fill the dialog from it, works the controls and calls Ok, StorePreferences or Reset.
// The result is then read from disk, through Stored or as plain text, so it does not depend on
// what the dialog still holds in memory.
class PreferencesDialogTest : public ProgramFolderTest {
protected:
  void SetUp() override
  {
    ProgramFolderTest::SetUp();
    win::SetRegistryHive(root_ / "registry.hive");
    // Kept before the global is overwritten, because TearDown has to put the same pointer back.
    saved_ = vcl::Application;
    app_ = std::make_unique<vcl::TApplication>(nullptr);
    vcl::Application = app_.get();
    app_->Initialize();
    for (const TBuiltinStrings& table : BuiltinStringTables)
      strings_.AddArray(table.Pairs, table.Count);
    StringResource = &strings_;
  }
  void TearDown() override
  {
    // The dialog goes first, while the application and string table it was opened under still
    // exist.
    dialog_.reset();
    StringResource = nullptr;
    app_.reset();
    vcl::Application = saved_;
    win::SetRegistryHive({});
    ProgramFolderTest::TearDown();
  }
  // The dialog as the main window opens it: the stored preferences copied in.
  TfrmPreferences& Open()
  {
    // Assigning the new dialog destroys the previous one, so a reference from an earlier Open is
    // dead afterwards. FormShow is called by hand, after Read, so that the controls show the
    // values from the file.
    dialog_ = std::make_unique<TfrmPreferences>(nullptr, Folder());
    dialog_->Preferences().Read();
    dialog_->FormShow(dialog_.get());
    return *dialog_;
  }
  TRefPreferences Stored()
  {
    // A new object has to get its values from the file, which proves that they were really
    // written.
    TRefPreferences p(Folder());
    p.Read();
    return p;
  }

  TStringResource strings_;
  vcl::TApplication* saved_ = nullptr;
  std::unique_ptr<vcl::TApplication> app_;
  std::unique_ptr<TfrmPreferences> dialog_;
};

TEST_F(PreferencesDialogTest, EnglishIsStoredAsAnEmptyLanguageFile)
{
  Write("etc_gui/ru.lng", "charset=1251\r\n");
  Write("etc_gui/ref_user.ini", "[preferences]\r\nLanguageFile=ru\r\n");
  TfrmPreferences& dialog = Open();
  EXPECT_EQ(dialog.Caption(), u"Preferences");
  EXPECT_EQ(dialog.tbsStartExit->Caption(), u"Start && Exit");
  // One .lng file gives two entries: english at index 0 and ru at index 1.
  ASSERT_EQ(dialog.cbxLanguageFile->Items()->Count(), 2);
  EXPECT_EQ(dialog.cbxLanguageFile->Items()->Strings(0), u"english");
  EXPECT_EQ(dialog.cbxLanguageFile->ItemIndex(), 1) << "the stored language is chosen";
  // OK with nothing changed must keep ru; only choosing index 0 empties the entry.
  dialog.Ok(nullptr);
  EXPECT_EQ(Stored().LanguageFile, u"ru");
  dialog.cbxLanguageFile->SetItemIndex(0);
  dialog.Ok(nullptr);
  EXPECT_EQ(Stored().LanguageFile, u"");
  EXPECT_NE(Read("etc_gui/ref_user.ini").find("LanguageFile=\r\n"), std::string::npos);
}

TEST_F(PreferencesDialogTest, WithoutAnOptionFileTheExtendedSaveAsCannotBeOn)
{
  // No file gone._sa is created, so the stored 1 cannot stand: the controls are disabled and OK
  // writes 0.
  Write("etc_gui/ref_user.ini", "[preferences]\r\nSaveAsEx=1\r\nSaveAsExSetupFile=gone._sa\r\n");
  TfrmPreferences& dialog = Open();
  EXPECT_FALSE(dialog.cbxSaveAsEx->Enabled());
  EXPECT_FALSE(dialog.cbxSaveAsExNewOnly->Enabled());
  EXPECT_FALSE(dialog.cbxSaveAsExSetupFile->Enabled());
  dialog.Ok(nullptr);
  EXPECT_EQ(Stored().SaveAsEx, 0);

  // An empty option file is enough to enable the controls, and the same stored 1 now survives OK.
  Write("etc_gui/route._sa", "");
  Write("etc_gui/ref_user.ini", "[preferences]\r\nSaveAsEx=1\r\nSaveAsExSetupFile=route._sa\r\n");
  TfrmPreferences& again = Open();
  EXPECT_TRUE(again.cbxSaveAsEx->Enabled());
  EXPECT_TRUE(again.cbxSaveAsEx->Checked());
  EXPECT_TRUE(again.cbxSaveAsExNewOnly->Enabled());
  again.Ok(nullptr);
  EXPECT_EQ(Stored().SaveAsEx, 1);
  EXPECT_EQ(Stored().SaveAsExSetupFile, u"route._sa");
}

TEST_F(PreferencesDialogTest, TheLinkedTracesQuestionKeepsAStoredAnswer)
{
  struct Case {
    const char* stored;  // the [DontShowMeThisDialogAgain] line, or ""
    bool shownChecked;
    bool check;
    const char* after;  // expected line, or "" for none
  };
  // A checked box goes with no stored answer. Unchecking it with nothing stored writes 6, but a
  // stored 7 stays 7 and is not turned into 6. Checking it removes the entry.
  const Case cases[] = {
      {"", true, false, "OpenLinkedSor=6"},
      {"OpenLinkedSor=7", false, false, "OpenLinkedSor=7"},
      {"OpenLinkedSor=6", false, true, ""},
      {"", true, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.stored) + (c.check ? " checked" : " unchecked"));
    Write("etc_gui/ref_user.ini", std::string("[DontShowMeThisDialogAgain]\r\n") + c.stored + "\r\n");
    TfrmPreferences& dialog = Open();
    EXPECT_EQ(dialog.cbxNotifyLinkedSorOpening->Checked(), c.shownChecked);
    dialog.cbxNotifyLinkedSorOpening->SetChecked(c.check);
    dialog.StorePreferences();
    std::string text = Read("etc_gui/ref_user.ini");
    // An empty expected string would be found in any text, so that case checks that the key is
    // absent.
    if (*c.after)
      EXPECT_NE(text.find(c.after), std::string::npos) << text;
    else
      EXPECT_EQ(text.find("OpenLinkedSor"), std::string::npos) << text;
  }
}

TEST_F(PreferencesDialogTest, ResetThenCancelLeavesTheFilesAlone)
{
  Write("etc_gui/ref_user.ini", "[preferences]\r\nShowGrid=0\r\nShowGridMarks=0\r\nLumivexServerPort=8443\r\n");
  Write("etc_gui/Thermo.ini", "[MAIN]\r\nAS2EL=1\r\n");
  // Both texts are taken before the dialog opens, so a write at any later point would show.
  const std::string user = Read("etc_gui/ref_user.ini"), thermo = Read("etc_gui/Thermo.ini");
  TfrmPreferences& dialog = Open();
  EXPECT_FALSE(dialog.cbxShowGrid->Checked());
  EXPECT_EQ(dialog.ServerPortEdit->Text(), u"8443");
  EXPECT_TRUE(dialog.cbxThermoAutoFlat->Checked());
  dialog.Reset(nullptr);
  EXPECT_TRUE(dialog.cbxShowGrid->Checked()) << "the defaults are shown";
  EXPECT_EQ(dialog.ServerPortEdit->Text(), u"443");
  // Destroying the dialog without calling Ok plays the part of Cancel. The reference taken from
  // Open must not be used after this.
  dialog_.reset();  // Cancel: nothing stored
  EXPECT_EQ(Read("etc_gui/ref_user.ini"), user);
  EXPECT_EQ(Read("etc_gui/Thermo.ini"), thermo);
}

TEST_F(PreferencesDialogTest, GridMarksFollowTheGridAndABadPortIsIgnored)
{
  Write("etc_gui/ref_user.ini", "[preferences]\r\nLumivexServerPort=8443\r\n");
  TfrmPreferences& dialog = Open();
  dialog.cbxShowGrid->SetChecked(false);
  // The handler is called directly, so the test does not rely on SetChecked raising a click.
  dialog.cbxShowGridClick(nullptr);
  EXPECT_FALSE(dialog.cbxShowGridMarks->Checked());
  EXPECT_FALSE(dialog.cbxShowGridMarks->Enabled());
  // Text that is no number leaves the port at the stored 8443, while the grid settings from the
  // same OK are still saved.
  dialog.ServerPortEdit->SetText(u"https");
  dialog.Ok(nullptr);
  TRefPreferences p = Stored();
  EXPECT_EQ(p.ShowGrid, 0);
  EXPECT_EQ(p.ShowGridMarks, 0);
  EXPECT_EQ(p.LumivexServerPort, 8443);
}

}  // namespace
