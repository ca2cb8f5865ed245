// The dialog components over the window system's common dialogs, answered
// by its script: classic and new-style file dialogs with their events,
// the colour dialog's custom colours, the printer set-up kept between runs,
// and a picture of a shown open dialog.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "standin/CommonDialogScript.h"
#include "standin/MessageBoxScript.h"
#include "vcl/Dialogs.h"
#include "vcl/TBitmap.h"
#include "vcl/TCanvas.h"
#include "win/TempMachine.h"
#include "win/commdlg.h"
#include "win/user/Screen.h"

using namespace vcl;
using win::user::CommonDialogKind;
using win::user::CommonDialogScript;
using win::user::MessageBoxScript;

namespace {

// The scripts are static and so shared by the whole test program. They are emptied before and
// after each test, or a queued answer or a recorded question left by one test would show up in the
// next.
class DialogsTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    win::user::SetCrossProcessWindows(false);
    CommonDialogScript::Reset();
    MessageBoxScript::Reset();
    // These are the files that the scripted choices name. The drive is a directory of the
    // temporary machine, so C/traces/a.sor here is C:\traces\a.sor to the dialogs.
    machine.Write("C/traces/a.sor", "a");
    machine.Write("C/traces/b.sor", "b");
    machine.Write("C/traces/list.csv", "c");
  }
  void TearDown() override
  {
    CommonDialogScript::Reset();
    MessageBoxScript::Reset();
  }
  win::testing::TempMachine machine;
};

std::vector<std::u16string> Lines(TStrings* s)
{
  std::vector<std::u16string> out;
  for (int i = 0; i < s->Count(); ++i)
    out.push_back(s->Strings(i).u16());
  return out;
}

TEST_F(DialogsTest, OpenDialogReturnsFilesAndRaisesItsEvents)
{
  TOpenDialog dialog(nullptr);
  dialog.SetFilter(u"Traces (*.sor)|*.sor|Tables|*.csv");
  dialog.SetInitialDir(u"C:\\traces");
  dialog.SetOptions(dialog.Options() << ofAllowMultiSelect << ofFileMustExist);
  std::vector<std::u16string> events;
  HWND shownDialog = nullptr;
  dialog.OnShow = [&](TObject*) {
    events.push_back(u"show");
    // Handle is a child window inside the dialog, so the dialog itself is its parent. It is caught
    // here because Handle is null again once Execute has returned.
    shownDialog = GetParent(dialog.Handle());
  };
  dialog.OnTypeChange = [&](TObject*) { events.push_back(u"type " + std::u16string(1, u'0' + dialog.FilterIndex())); };
  dialog.OnSelectionChange = [&](TObject*) { events.push_back(u"select " + dialog.FileName().u16()); };
  dialog.OnCanClose = [&](TObject*, bool& canClose) {
    events.push_back(u"can close");
    canClose = true;
  };
  dialog.OnClose = [&](TObject*) { events.push_back(u"close"); };

  CommonDialogScript::QueueFiles({u"a.sor", u"b.sor"});
  ASSERT_TRUE(dialog.Execute());
  EXPECT_EQ(Lines(dialog.Files()), (std::vector<std::u16string>{u"C:\\traces\\a.sor", u"C:\\traces\\b.sor"}));
  EXPECT_EQ(dialog.FileName(), u"C:\\traces\\a.sor");
  EXPECT_EQ(dialog.Handle(), nullptr);
  ASSERT_GE(events.size(), 4u);
  // Just the two ends of the sequence have a fixed place. Selection events may come in between, so
  // the close question is looked up wherever it stands.
  EXPECT_EQ(events.front(), u"show");
  EXPECT_EQ(events.back(), u"close");
  EXPECT_NE(std::find(events.begin(), events.end(), u"can close"), events.end());
  EXPECT_NE(shownDialog, nullptr);
  auto asked = CommonDialogScript::Asked();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].filter, u"Traces (*.sor)|*.sor|Tables|*.csv");
  EXPECT_TRUE(asked[0].flags & OFN_ALLOWMULTISELECT);

  // Picking the second type first: the event sees the new index.
  events.clear();
  dialog.SetOptions(dialog.Options() >> ofAllowMultiSelect);
  // The second argument is the file type to pick, counted from 1, so 2 is Tables. The handlers are
  // still those of the first run.
  CommonDialogScript::QueueFiles({u"list.csv"}, 2);
  ASSERT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.FilterIndex(), 2);
  EXPECT_NE(std::find(events.begin(), events.end(), u"type 2"), events.end());
  EXPECT_NE(std::find(events.begin(), events.end(), u"select C:\\traces\\list.csv"), events.end());
}

TEST_F(DialogsTest, RefusedCloseKeepsTheDialogAndCancelReturnsFalse)
{
  TOpenDialog dialog(nullptr);
  dialog.SetInitialDir(u"C:\\traces");
  int asked = 0;
  // A refusal leaves the dialog open and Execute waiting, so the handler itself arranges the way
  // out. The click is posted, not sent, so it is handled after this refusal has been returned. The
  // count of 1 shows that cancelling does not ask again.
  dialog.OnCanClose = [&](TObject*, bool& canClose) {
    ++asked;
    canClose = false;
    // The person gives up after the refusal.
    PostMessageW(GetDlgItem(GetParent(dialog.Handle()), IDCANCEL), BM_CLICK, 0, 0);
  };
  dialog.SetFileName(u"kept.sor");
  CommonDialogScript::QueueFiles({u"a.sor"});
  EXPECT_FALSE(dialog.Execute());
  EXPECT_EQ(asked, 1);

  CommonDialogScript::QueueCancel();
  TSaveDialog save(nullptr);
  save.SetFileName(u"C:\\traces\\draft.sor");
  // Cancelling leaves the component's full path alone, although the dialog itself was given just
  // the name part, draft.sor.
  EXPECT_FALSE(save.Execute());
  EXPECT_EQ(save.FileName(), u"C:\\traces\\draft.sor");
  EXPECT_EQ(CommonDialogScript::Asked().back().kind, CommonDialogKind::Save);
  EXPECT_EQ(CommonDialogScript::Asked().back().fileName, u"draft.sor");
}

// A name shorter than the one the dialog started with: the buffer still
// holds the old name's tail after the chosen one, which is no second file.
TEST_F(DialogsTest, ShorterChosenNameIsOneFileWhateverFollowsInTheBuffer)
{
  // With multi-select the names stand one after another in the buffer, parted by nulls. After a
  // short choice the tail of the longer start name can look like a further name, so each case
  // expects exactly one file.
  struct Case {
    const char* what;
    bool save;
    bool multi;
    std::u16string start;
    std::u16string chosen;
    std::u16string expected;
  };
  const Case cases[] = {
      {"save, old name longer", true, false, u"C:\\traces\\example3-long-trace-name.sor", u"short.sor",
       u"C:\\traces\\short.sor"},
      {"save, old name with digits", true, false, u"C:\\traces\\trace-0085.sor", u"copy.sor", u"C:\\traces\\copy.sor"},
      {"open, multi-select, one file", false, true, u"C:\\traces\\a-much-longer-start-name.sor", u"a.sor",
       u"C:\\traces\\a.sor"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<TOpenDialog> dialog =
        c.save ? std::make_unique<TSaveDialog>(nullptr) : std::make_unique<TOpenDialog>(nullptr);
    dialog->SetInitialDir(u"C:\\traces");
    if (c.multi)
      dialog->SetOptions(dialog->Options() << ofAllowMultiSelect);
    dialog->SetFileName(c.start);
    CommonDialogScript::QueueFiles({c.chosen});
    ASSERT_TRUE(dialog->Execute());
    EXPECT_EQ(dialog->FileName(), c.expected);
    EXPECT_EQ(Lines(dialog->Files()), std::vector<std::u16string>{c.expected});
  }
}

TEST_F(DialogsTest, NewStyleSaveDialogUsesFileTypesAndAsksBeforeReplacing)
{
  TFileSaveDialog dialog(nullptr);
  TFileTypeItem* sor = dialog.FileTypes()->Add();
  sor->DisplayName = u"Traces";
  sor->FileMask = u"*.sor";
  TFileTypeItem* csv = dialog.FileTypes()->Add();
  csv->DisplayName = u"Tables";
  csv->FileMask = u"*.csv";
  dialog.SetDefaultFolder(u"C:\\traces");
  dialog.SetDefaultExtension(u"sor");
  int typeChanges = 0;
  dialog.OnTypeChange = [&](TObject*) { ++typeChanges; };

  // The name comes without an extension. The chosen type 2 supplies .csv from its mask, ahead of
  // the default extension sor.
  CommonDialogScript::QueueFiles({u"summary"}, 2);
  ASSERT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.FileName(), u"C:\\traces\\summary.csv");
  EXPECT_EQ(dialog.FileTypeIndex(), 2);
  EXPECT_EQ(typeChanges, 1);

  // An existing file: the replace question comes, No keeps the dialog open.
  CommonDialogScript::QueueFiles({u"a.sor"}, 1);
  MessageBoxScript::QueueAnswer(IDNO);
  // The replace question comes before OnFileOkClick, so a No ends the attempt there and this
  // handler must not run.
  dialog.OnFileOkClick = [](TObject*, bool&) { ADD_FAILURE() << "refused names must not reach OnFileOkClick"; };
  // After No the dialog is still open with no scripted choice left, so a 30 ms timer clicks Cancel
  // once the box has been recorded. Cancelling earlier would end the dialog before the question.
  // The timer callback captures nothing because SetTimer takes a plain function pointer.
  dialog.OnShow = [&](TObject*) {
    // After the box, cancel.
    SetTimer(GetParent(dialog.Handle()), 7, 30, [](HWND hwnd, UINT, UINT_PTR, DWORD) {
      if (!MessageBoxScript::Asked().empty())
        PostMessageW(GetDlgItem(hwnd, IDCANCEL), BM_CLICK, 0, 0);
    });
  };
  EXPECT_FALSE(dialog.Execute());
  ASSERT_EQ(MessageBoxScript::Asked().size(), 1u);
  EXPECT_NE(MessageBoxScript::Asked()[0].text.find(u"already exists"), std::u16string::npos);

  // Items counts from 0, unlike FileTypeIndex, so with two types 2 is already past the end.
  EXPECT_THROW(dialog.FileTypes()->Items(2), EListError);
}

TEST_F(DialogsTest, ColorDialogKeepsColourAndCustomColours)
{
  TColorDialog dialog(nullptr);
  dialog.SetColor(clRed);
  dialog.CustomColors()->Add(u"ColorA=102030");
  dialog.CustomColors()->Add(u"ColorC=bad");
  CommonDialogScript::QueueColor(RGB(10, 20, 30));
  ASSERT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.Color(), static_cast<TColor>(RGB(10, 20, 30)));
  // The list is filled up to the 16 slots of the colour dialog, ColorA to ColorP. Slots that were
  // not set, and the one holding "bad", come back as FFFFFF.
  ASSERT_EQ(dialog.CustomColors()->Count(), 16);
  EXPECT_EQ(dialog.CustomColors()->Values(u"ColorA"), u"102030");
  EXPECT_EQ(dialog.CustomColors()->Values(u"ColorC"), u"FFFFFF");
  EXPECT_EQ(dialog.CustomColors()->Strings(15), u"ColorP=FFFFFF");

  CommonDialogScript::QueueCancel();
  EXPECT_FALSE(dialog.Execute());
  EXPECT_EQ(dialog.Color(), static_cast<TColor>(RGB(10, 20, 30)));
}

TEST_F(DialogsTest, PrinterSetupIsKeptForTheNextDialog)
{
  TPrinterSetupDialog dialog(nullptr);
  CommonDialogScript::QueuePrinter(DMORIENT_LANDSCAPE, DMPAPER_A3);
  ASSERT_TRUE(dialog.Execute());
  // The settings are read through the class and not through the dialog object, so they do not
  // depend on one dialog. The cancelled run below must leave A3 in place.
  TPrinterSettings s = TPrinterSetupDialog::CurrentSettings();
  EXPECT_EQ(s.Orientation, DMORIENT_LANDSCAPE);
  EXPECT_EQ(s.PaperSize, DMPAPER_A3);
  EXPECT_EQ(s.Device, SimulatedPrinterName);

  CommonDialogScript::QueueCancel();
  EXPECT_FALSE(dialog.Execute());
  EXPECT_EQ(TPrinterSetupDialog::CurrentSettings().PaperSize, DMPAPER_A3);
  EXPECT_EQ(CommonDialogScript::Asked().back().kind, CommonDialogKind::PrinterSetup);
}

// A descendant sees its child window's messages and can take a picture of
// the dialog while it is shown.
class PictureOpenDialog : public TOpenDialog {
public:
  using TOpenDialog::TOpenDialog;
  std::vector<UINT> seen;
  std::filesystem::path picture;

protected:
  void DoShow() override
  {
    TOpenDialog::DoShow();
    // The message is posted, so it is handled by the message loop after DoShow has returned, and
    // not in the middle of showing the dialog.
    PostMessageW(Handle(), WM_APP + 3, 0, 0);
  }
  // Returns true for a message it has dealt with, with the answer in Result, and false to leave it
  // to the usual handling. The picture is taken on the message that DoShow posts, and the OK click
  // posted afterwards ends the dialog.
  bool DialogWndProc(TMessage& m) override
  {
    seen.push_back(m.Msg);
    if (m.Msg != WM_APP + 3)
      return false;
    HWND dialog = GetParent(Handle());
    RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    std::filesystem::create_directories(picture.parent_path());
    win::user::SaveWindowToPng(dialog, picture.string().c_str());
    PostMessageW(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
    m.Result = 0;
    return true;
  }
};

TEST_F(DialogsTest, DescendantHandlesChildMessagesAndTheDialogCanBeSeen)
{
  PictureOpenDialog dialog(nullptr);
  const char* bin = std::getenv("PROJECT_BINARY_DIR");
  dialog.picture = std::filesystem::path(bin ? bin : ".") / "artifacts" / "vcl_open_dialog.png";
  dialog.SetTitle(u"Open trace");
  dialog.SetFilter(u"Traces (*.sor)|*.sor");
  dialog.SetInitialDir(u"C:\\traces");
  dialog.SetFileName(u"b.sor");
  // No answer is queued: the OK click from DialogWndProc ends the dialog, with the preset name
  // b.sor as the choice.
  ASSERT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.FileName(), u"C:\\traces\\b.sor");
  EXPECT_NE(std::find(dialog.seen.begin(), dialog.seen.end(), static_cast<UINT>(WM_APP + 3)), dialog.seen.end());
  EXPECT_TRUE(std::filesystem::exists(dialog.picture));
  EXPECT_GT(std::filesystem::file_size(dialog.picture), 1000u);
}

}  // namespace
