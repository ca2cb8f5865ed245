// The file-system dialog's flows over a small temporary tree: ticked versus
// selected items, one question per kind, copy and paste (onto a file, into
// its own folder, over an existing file, without the card), the storage
// roots never deleted, the memory indicator and the preview timer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "ScriptedDialog.h"
#include "ToolkitTestSupport.h"
#include "devui/AppConfig.h"
#include "devui/FileSystem.h"
#include "devui/FileSystemDialog.h"
#include "devui/ToolkitResources.h"
#include "standin/InputInjector.h"
#include "win/TempMachine.h"
#include "win/registry.h"
#include "win/volumespace.h"

namespace {

namespace fs = std::filesystem;

// Puts a log in place of the dialog's actions: opening and previewing note the selected path, so a
// test can check when they happen and for which file without an application behind them.
class CTestFileDialog : public CFileSystemDialog {
public:
  using CFileSystemDialog::CFileSystemDialog;
  void ClearPreview() override { ++clears; }
  void OpenSelected() override { opened.push_back(GetSelectedPath()); }
  void SaveAtSelection() override {}
  void ShowPreview() override
  {
    // A window timer repeats until it is killed; without this line one selection would be
    // previewed again at every interval.
    KillTimer(kPreviewTimerId);
    previews.push_back(GetSelectedPath());
  }
  bool IsPreviewable(const CString& path) override { return path.Right(4) == u".sor"; }
  int Indicator() { return static_cast<int>(GetDlgItem(IDC_FS_MEMORY)->SendMessage(PBM_GETPOS, 0, 0)); }

  int clears = 0;
  std::vector<CString> opened;
  std::vector<CString> previews;
};

using CScriptedFileDialog = ScriptedDialog<CTestFileDialog>;

// Answers the questions and closes the messages that the dialog shows, from
// within their own modal loops.
struct BoxAnswers {
  // Questions beyond the end of this list are answered with no, so an unexpected one deletes and
  // replaces nothing, and the count of questions gives it away.
  std::vector<bool> answers;  // for the questions, in order; then no
  std::vector<CString> questions;
  std::vector<CString> messages;
};
// Global because the timer and enumeration callbacks have no access to the fixture. Null means
// that no test is waiting for boxes.
BoxAnswers* answering = nullptr;

// Returning TRUE lets the enumeration go on to the next window; FALSE ends it once a box has been
// answered, so one tick handles at most one box.
BOOL CALLBACK AnswerBox(HWND window, LPARAM)
{
  if (!::IsWindowVisible(window))
    return TRUE;
  char16_t text[512] = {};
  // A question is told from a plain message by its cancel hint, and this is tested first.
  if (::GetDlgItem(window, IDC_QUESTION_CANCEL_HINT) != nullptr) {
    ::GetDlgItemTextW(window, IDC_MESSAGE_TEXT, text, 512);
    // Taken before the question is added, so it is this question's own index: with the answers no
    // and yes, the first gets 0 and no, the second 1 and yes, a third 2 and no.
    const size_t asked = answering->questions.size();
    answering->questions.push_back(text);
    const bool yes = asked < answering->answers.size() && answering->answers[asked];
    ::PostMessageW(window, WM_COMMAND, yes ? IDOK : IDCANCEL, 0);
    return FALSE;
  }
  ::GetWindowTextW(window, text, 512);
  if (CString(text) == u"!") {
    ::GetDlgItemTextW(window, IDC_MESSAGE_TEXT, text, 512);
    answering->messages.push_back(text);
    ::PostMessageW(window, WM_COMMAND, IDOK, 0);
    return FALSE;
  }
  return TRUE;
}

// A timer without a window is dispatched by whichever modal loop is running, so it also fires
// while a question holds up the dialog's script.
void CALLBACK WatchBoxes(HWND, UINT, UINT_PTR, DWORD)
{
  if (answering != nullptr)
    ::EnumThreadWindows(::GetCurrentThreadId(), &AnswerBox, 0);
}

// Each test gets a temporary machine with its own files and registry, and a timer that answers
// boxes from boxes_. A test sets the answers, calls Run with its steps, then checks the files and
// the recorded texts.
class FileDialogTest : public ToolkitTest {
protected:
  void SetUp() override
  {
    ToolkitTest::SetUp();
    machine_.emplace(win::MachineKind::Instrument, "brantel_fsdialog");
    // The hive file lies inside the temporary machine, so the machine has to exist first.
    win::SetRegistryHive(machine_->Root() / "instrument.hive");
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\ZRV", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    RegCloseKey(key);
    store_.emplace(u"Software\\ZRV");
    // Each file holds its own letter, which lets a test tell from the content which file was
    // copied.
    File("Hard Disk/Data/a.sor", "a");
    File("Hard Disk/Data/b.sor", "b");
    File("Hard Disk/Data/c.sor", "c");
    File("Hard Disk/Data/sub/d.sor", "d");
    roots_.emplace(*store_);
    // Set before the timer starts, so the first tick already finds somewhere to record.
    answering = &boxes_;
    watch_ = ::SetTimer(nullptr, 0, 25, &WatchBoxes);
  }
  void TearDown() override
  {
    ::KillTimer(nullptr, watch_);
    // The timer and this pointer go first, so no late tick can write into the fixture. The rest is
    // undone in reverse order: roots_ before the store_ it was built on, and the hive released
    // before the machine that holds its file.
    answering = nullptr;
    roots_.reset();
    store_.reset();
    win::ClearVolumeSpace();
    win::SetRegistryHive({});
    machine_.reset();
    ToolkitTest::TearDown();
  }
  void File(const std::string& relative, const std::string& bytes) { machine_->Write(relative, bytes); }
  bool Exists(const std::string& relative) { return fs::exists(machine_->Root() / relative); }
  std::string Read(const std::string& relative)
  {
    std::ifstream in(machine_->Root() / relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Runs the dialog through the steps and leaves it.
  void Run(std::vector<std::function<void(CTestFileDialog&)>> steps)
  {
    // A new dialog for each run: ticks and an armed paste do not carry over into the next one,
    // while the files, the settings and boxes_ do.
    CScriptedFileDialog dialog(*roots_, *store_);
    dialog.fileExtensions = {CString(u"sor")};
    for (auto& step : steps)
      dialog.steps.push_back([&dialog, step] { step(dialog); });
    // Ends the modal loop after the last step, so that DoModal returns.
    dialog.steps.push_back([&dialog] { dialog.EndDialog(IDCANCEL); });
    dialog.DoModal();
  }
  // Opens the tree down to the path and selects it (every folder on the way
  // is read again, so ticks there go).
  static void Select(CTestFileDialog& d, const CString& path) { d.GetTree().SelectNearestExistingPath(path); }
  // Ticks an item shown now.
  static void Tick(CTestFileDialog& d, const CString& path)
  {
    HTREEITEM item = d.GetTree().GetNodeForPath(path);
    // On failure this leaves just the helper, not the calling step, which goes on without the
    // tick.
    ASSERT_NE(item, nullptr);
    d.GetTree().SetCheck(item, TRUE);
  }
  // Selects an item shown now without reading anything.
  static void Pick(CTestFileDialog& d, const CString& path)
  {
    HTREEITEM item = d.GetTree().GetNodeForPath(path);
    ASSERT_NE(item, nullptr);
    d.GetTree().SelectItem(item);
  }

  std::optional<win::testing::TempMachine> machine_;
  std::optional<CAppConfig> store_;
  std::optional<CFileSystem> roots_;
  BoxAnswers boxes_;
  UINT_PTR watch_ = 0;
};

TEST_F(FileDialogTest, TickedFilesGoAfterOneQuestionWhenTheFirstAnswerIsYes)
{
  // With a single yes listed, a second question would get a no and leave files behind; all three
  // being gone shows that one yes covered the rest.
  boxes_.answers = {true};
  Run({[](CTestFileDialog& d) {
         // The deepest file comes first because this opens both folders; a later Select would read
         // them again and drop the ticks.
         Select(d, u"\\Hard Disk\\Data\\sub\\d.sor");
         Tick(d, u"\\Hard Disk\\Data\\a.sor");
         Tick(d, u"\\Hard Disk\\Data\\b.sor");
         Tick(d, u"\\Hard Disk\\Data\\sub\\d.sor");
         // Pick instead of Select, so the three ticks survive the move of the selection.
         Pick(d, u"\\Hard Disk\\Data\\c.sor");
       },
       [](CTestFileDialog& d) { d.DeleteSelection(); }});
  EXPECT_EQ(boxes_.questions.size(), 1u);
  EXPECT_FALSE(Exists("Hard Disk/Data/a.sor"));
  EXPECT_FALSE(Exists("Hard Disk/Data/b.sor"));
  EXPECT_FALSE(Exists("Hard Disk/Data/sub/d.sor")) << "ticked in another folder";
  EXPECT_TRUE(Exists("Hard Disk/Data/c.sor")) << "the selection is not deleted while items are ticked";
}

TEST_F(FileDialogTest, ANoSkipsOneFileAndTheNextFileAsksAgain)
{
  // a.sor gets the no and b.sor the yes, which then covers c.sor: three ticked files, but two
  // questions.
  boxes_.answers = {false, true};
  Run({[](CTestFileDialog& d) {
         Select(d, u"\\Hard Disk\\Data\\c.sor");
         Tick(d, u"\\Hard Disk\\Data\\a.sor");
         Tick(d, u"\\Hard Disk\\Data\\b.sor");
         Tick(d, u"\\Hard Disk\\Data\\c.sor");
       },
       [](CTestFileDialog& d) { d.DeleteSelection(); }});
  ASSERT_EQ(boxes_.questions.size(), 2u);
  EXPECT_EQ(boxes_.questions[0], CString(u"Delete the file a.sor?"));
  EXPECT_EQ(boxes_.questions[1], CString(u"Delete the file b.sor?"));
  EXPECT_TRUE(Exists("Hard Disk/Data/a.sor"));
  EXPECT_FALSE(Exists("Hard Disk/Data/b.sor"));
  EXPECT_FALSE(Exists("Hard Disk/Data/c.sor"));
}

TEST_F(FileDialogTest, WithNothingTickedTheSelectionGoesAndFoldersAskTheirOwnQuestion)
{
  boxes_.answers = {true};
  std::vector<CString> children;
  Run({[](CTestFileDialog& d) { Select(d, u"\\Hard Disk\\Data\\sub"); },
       [](CTestFileDialog& d) { d.DeleteSelection(); },
       [&](CTestFileDialog& d) {
         // The folder was read again: the item is gone with the folder.
         EXPECT_EQ(d.GetTree().GetNodeForPath(u"\\Hard Disk\\Data\\sub"), nullptr);
       }});
  ASSERT_EQ(boxes_.questions.size(), 1u);
  // Folders have their own wording, which also warns about their contents.
  EXPECT_EQ(boxes_.questions[0], CString(u"Delete the folder sub and all it holds?"));
  EXPECT_FALSE(Exists("Hard Disk/Data/sub"));
}

TEST_F(FileDialogTest, TheStorageRootsAreNeverDeleted)
{
  // Both answers are yes, so if a root stays, it is the dialog that spares it and not a refusal.
  boxes_.answers = {true, true};
  // A root selected: nothing at all, the ticks neither.
  Run({[](CTestFileDialog& d) {
         Select(d, u"\\Hard Disk\\Data\\a.sor");
         Tick(d, u"\\Hard Disk\\Data\\a.sor");
         Pick(d, u"\\Hard Disk\\Data");
       },
       [](CTestFileDialog& d) { d.DeleteSelection(); }});
  EXPECT_TRUE(boxes_.questions.empty());
  EXPECT_TRUE(Exists("Hard Disk/Data/a.sor"));
  // A ticked root beside a ticked file: the file goes, the root stays.
  Run({[](CTestFileDialog& d) {
         Select(d, u"\\Hard Disk\\Data\\b.sor");
         // Ticks the first root, the very item whose selection blocked the whole deletion in the
         // run above.
         d.GetTree().SetCheck(d.GetTree().GetRootItem(), TRUE);
         Tick(d, u"\\Hard Disk\\Data\\b.sor");
       },
       [](CTestFileDialog& d) { d.DeleteSelection(); }});
  // a.sor remains although it was ticked before: that tick belonged to the first run's dialog.
  EXPECT_FALSE(Exists("Hard Disk/Data/b.sor"));
  EXPECT_TRUE(Exists("Hard Disk/Data/a.sor"));
  EXPECT_TRUE(fs::is_directory(machine_->Root() / "Hard Disk" / "Data"));
}

TEST_F(FileDialogTest, PastingOntoAFileCopiesIntoItsFolderAndIntoItsOwnFolderDoesNothing)
{
  Run({[](CTestFileDialog& d) {
         Select(d, u"\\Hard Disk\\Data\\a.sor");
         d.CopySelection();
         EXPECT_TRUE(d.IsPasteArmed());
         // Moves the selection to the target after the copy: the source is remembered by
         // CopySelection, and the target is whatever is selected when PasteSelection runs.
         Select(d, u"\\Hard Disk\\Data\\sub\\d.sor");
       },
       [](CTestFileDialog& d) {
         d.PasteSelection();
         EXPECT_FALSE(d.IsPasteArmed()) << "a new Copy before the next Paste";
         EXPECT_NE(d.GetTree().GetNodeForPath(u"\\Hard Disk\\Data\\sub\\a.sor"), nullptr);
         Select(d, u"\\Hard Disk\\Data\\b.sor");
         d.CopySelection();
         // The selection has not moved since the copy, so source and target folder are the same.
         d.PasteSelection();
       }});
  EXPECT_EQ(Read("Hard Disk/Data/sub/a.sor"), "a");
  EXPECT_TRUE(boxes_.questions.empty()) << "into its own folder: nothing asked";
  EXPECT_TRUE(boxes_.messages.empty());
}

TEST_F(FileDialogTest, AnExistingFileIsReplacedOnlyAfterYes)
{
  File("Hard Disk/Data/sub/a.sor", "old");
  // The no comes first: it leaves the old content in place for the second round, whereas after a
  // yes there would be nothing old left to keep.
  for (bool yes : {false, true}) {
    SCOPED_TRACE(yes);
    // Assigning a whole new object clears the recorded texts as well; answering still points to
    // the same member.
    boxes_ = BoxAnswers{{yes}, {}, {}};
    Run({[](CTestFileDialog& d) {
           Select(d, u"\\Hard Disk\\Data\\a.sor");
           d.CopySelection();
           Select(d, u"\\Hard Disk\\Data\\sub");
         },
         [](CTestFileDialog& d) { d.PasteSelection(); }});
    ASSERT_EQ(boxes_.questions.size(), 1u);
    EXPECT_EQ(boxes_.questions[0],
              CString(u"The folder holds the file a.sor already.\nReplace it and go on copying?\n"));
    EXPECT_EQ(Read("Hard Disk/Data/sub/a.sor"), yes ? "a" : "old");
    EXPECT_TRUE(boxes_.messages.empty());
  }
}

TEST_F(FileDialogTest, PastingFromACardThatWasTakenOutIsRefused)
{
  File("Removable Disk/card.sor", "card");
  Run({[](CTestFileDialog& d) {
         d.GetTree().SetRoots(d.GetTree().GetRoots());
         Select(d, u"\\Removable Disk\\card.sor");
         d.CopySelection();
         Select(d, u"\\Hard Disk\\Data\\sub");
       },
       [&](CTestFileDialog& d) {
         // Removing the card's folder between copy and paste plays the part of taking the card
         // out.
         fs::remove_all(machine_->Root() / "Removable Disk");
         d.PasteSelection();
       }});
  ASSERT_EQ(boxes_.messages.size(), 1u);
  EXPECT_EQ(boxes_.messages[0], CString(u"Not possible!!! The removable disk is missing!!!"));
  EXPECT_FALSE(Exists("Hard Disk/Data/sub/card.sor"));
}

TEST_F(FileDialogTest, TheMemoryIndicatorShowsTheDataFolderOrTheCard)
{
  // Flash: the data folder takes 5 units of 2048 bytes (three files, the
  // folder sub and its file) of those units and the free room.
  win::SetVolumeSpace(u"\\Hard Disk", 1 << 20, 3 * 10240);
  fs::create_directories(machine_->Root() / "Removable Disk" / "empty");
  // A card with no room and nothing on it: used and free add up to 0, and the indicator has to
  // show 0 for it.
  win::SetVolumeSpace(u"\\Removable Disk", 0, 0);
  std::vector<int> positions;
  Run({[&](CTestFileDialog& d) {
    Select(d, u"\\Hard Disk\\Data\\a.sor");
    d.UpdateMemoryIndicator();
    positions.push_back(d.Indicator());
    d.GetTree().SetRoots(d.GetTree().GetRoots());
    Select(d, u"\\Removable Disk\\empty");
    d.UpdateMemoryIndicator();
    positions.push_back(d.Indicator());
  }});
  ASSERT_EQ(positions.size(), 2u);
  EXPECT_EQ(positions[0], 25) << "10240 / (10240 + 30720)";
  EXPECT_EQ(positions[1], 0) << "an empty card";
}

TEST_F(FileDialogTest, ThePreviewFollowsTheSelectionAfterItStops)
{
  std::vector<CString> previews;
  Run({[](CTestFileDialog& d) { Select(d, u"\\Hard Disk\\Data\\a.sor"); },
       [](CTestFileDialog& d) { Select(d, u"\\Hard Disk\\Data\\b.sor"); },
       [&](CTestFileDialog& d) {
         ::Sleep(700);
         MSG msg;
         while (::PeekMessageW(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE))
           ::DispatchMessageW(&msg);
         // Copied out because the dialog exists only inside Run.
         previews = d.previews;
         EXPECT_EQ(d.GetSelectedPath(), CString(u"\\Hard Disk\\Data\\b.sor"));
       }});
  ASSERT_FALSE(previews.empty());
  // Just the last preview counts: one of a.sor may have come before it if the delay ran out
  // between the two steps.
  EXPECT_EQ(previews.back(), CString(u"\\Hard Disk\\Data\\b.sor"));
}

TEST_F(FileDialogTest, EnterOpensAndUpMovesTheFocusBackToTheTree)
{
  win::user::InputInjector input;
  std::vector<CString> opened;
  Run({[](CTestFileDialog& d) { Select(d, u"\\Hard Disk\\Data\\c.sor"); },
       [&](CTestFileDialog& d) {
         // The focus is put on the menu first, so that Up has somewhere to return from; its effect
         // is checked in the next step, once the key has been handled.
         d.GetDlgItem(IDC_MENU_CTRL_PLACEHOLDER)->SetFocus();
         input.Key(VK_UP);
       },
       [&](CTestFileDialog& d) {
         EXPECT_EQ(::GetFocus(), d.GetTree().m_hWnd);
         EXPECT_EQ(d.GetSelectedPath(), CString(u"\\Hard Disk\\Data\\c.sor")) << "the selection stays";
         input.Key(VK_RETURN);
       },
       [&](CTestFileDialog& d) { opened = d.opened; }});
  // Exactly one entry: Enter opens the file once, and the earlier Up has opened nothing.
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], CString(u"\\Hard Disk\\Data\\c.sor"));
}

}  // namespace
