// Tree helpers and the file-system tree over a small temporary tree:
// items and paths, lazy reading, vanished folders and cards, bold paths,
// the file-selected notification and the sideways scroll.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <vector>

#include "ToolkitTestSupport.h"
#include "devui/BrantelFileSystemTreeCtrl.h"
#include "devui/FileSystemTreeCtrl.h"
#include "devui/TreeCtrlUtils.h"
#include "standin/InputInjector.h"
#include "win/TempMachine.h"

namespace {

namespace fs = std::filesystem;

// The tree's parent: records the notification codes it receives.
class CTreeHost : public CWnd {
public:
  // Codes are kept in order of arrival, and the two lists below grow together, so the same index
  // in both belongs to one file notification.
  std::vector<int> codes;
  std::vector<CString> selectedFiles;
  std::vector<CString> extensions;

protected:
  // Recorded once handled: a reflected notification is the parent's only
  // after the tree had it.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
  {
    const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
    if (message == WM_NOTIFY) {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      const int code = static_cast<int>(header->code);
      // The pointer is read as the larger structure only once the code has proved which
      // notification it is; for other codes just the NMHDR part may be read.
      if (code == FileSelectedNotify::kCode) {
        const auto* notify = reinterpret_cast<const FileSelectedNotify*>(lParam);
        selectedFiles.push_back(notify->path);
        extensions.push_back(notify->extension);
      }
      // Other tree notifications are left out, so a test can compare neighbouring codes without
      // drawing or tooltip traffic between them.
      if (code == FileSelectedNotify::kCode || header->code == TVN_SELCHANGED || header->code == TVN_ITEMEXPANDING)
        codes.push_back(code);
    }
    return result;
  }
};

// Gives a test a temporary machine, a host window and a tree inside it. The machine's root folder
// plays the device's "\", so File("Hard Disk/Data/a.sor") appears in the tree as "\Hard
// Disk\Data\a.sor".
class TreeTest : public ToolkitTest {
protected:
  void SetUp() override
  {
    ToolkitTest::SetUp();
    machine_.emplace(win::MachineKind::Instrument, "brantel_tree");
    ASSERT_TRUE(
        host_.CreateEx(0, u"Static", u"", WS_POPUP | WS_VISIBLE | SS_NOTIFY, CRect(0, 0, 300, 200), nullptr, 0));
    ASSERT_TRUE(tree_.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT,
                             CRect(0, 0, 300, 200), &host_, 77));
  }
  void TearDown() override
  {
    // Reverse order of SetUp: the child tree goes first, then its parent, and the folders behind
    // the items last, so no window is left over a machine that is already gone.
    tree_.DestroyWindow();
    host_.DestroyWindow();
    machine_.reset();
    ToolkitTest::TearDown();
  }
  void File(const std::string& relative) { machine_->Write(relative, "x"); }
  void Folder(const std::string& relative) { fs::create_directories(machine_->Root() / relative); }
  // Reads direct children in display order and does not expand anything, so a test sees what the
  // tree has loaded by itself. TopLevel passes TVI_ROOT to get the roots.
  std::vector<CString> Children(HTREEITEM item)
  {
    std::vector<CString> texts;
    for (HTREEITEM child = tree_.GetChildItem(item); child != nullptr; child = tree_.GetNextSiblingItem(child))
      texts.push_back(tree_.GetItemText(child));
    return texts;
  }
  std::vector<CString> TopLevel() { return Children(TVI_ROOT); }
  void StandardRoots()
  {
    // Each root carries the text shown below it while its folder is missing. The order of the
    // filters matters too: files of "*.sor" are listed before those of "*.sor.pdf".
    tree_.SetRoots({RootDescriptor(1, 1, u"\\Hard Disk", 3, u"missing"),
                    RootDescriptor(2, 2, u"\\Removable Disk", 3, u"Removable disk is not connected")});
    tree_.SetFilters({FileFilter{4, 4, u"*.sor"}, FileFilter{5, 5, u"*.sor.pdf"}});
  }

  // Optional so that SetUp can create it and TearDown can end it while the host and tree members
  // still exist.
  std::optional<win::testing::TempMachine> machine_;
  CTreeHost host_;
  CFileSystemTreeCtrl tree_;
};

// Turns literals into CStrings, so that a whole list of item texts can be compared at once.
std::vector<CString> Texts(std::initializer_list<const char16_t*> texts)
{
  std::vector<CString> out;
  for (const char16_t* t : texts)
    out.push_back(t);
  return out;
}

TEST_F(TreeTest, ItemsByIndexAndTheirPositionsAndDeletingChildren)
{
  // In an empty tree even index 0 is a fatal assertion, whereas an index past the end of a filled
  // level, 2 of 2 below, just gives null.
  EXPECT_EQ(ExpectFatal([&] { GetTreeItemByIndex(tree_, 0); }).expression, "resultItem");
  HTREEITEM a = tree_.InsertItem(u"a");
  HTREEITEM b = tree_.InsertItem(u"b");
  HTREEITEM child = tree_.InsertItem(u"c1", b);
  tree_.InsertItem(u"c2", b);
  EXPECT_EQ(GetTreeItemByIndex(tree_, 0), a);
  EXPECT_EQ(GetTreeItemByIndex(tree_, 1), b);
  EXPECT_EQ(GetTreeItemByIndex(tree_, 2), nullptr);
  // The index counts among siblings: "b" is second at the top level, and "c1" is first under "b"
  // although it was inserted third.
  EXPECT_EQ(GetTreeItemIndex(tree_, b), 1u);
  EXPECT_EQ(GetTreeItemIndex(tree_, child), 0u);
  EXPECT_EQ(ExpectFatal([&] { GetTreeItemIndex(tree_, nullptr); }).expression, "node");
  DeleteChildItems(tree_, a);
  // "a" has no children, so nothing goes and a, b, c1 and c2 remain. Doing the same to "b" removes
  // c1 and c2 but keeps "b" itself, which leaves 2.
  EXPECT_EQ(tree_.GetCount(), 4u);
  DeleteChildItems(tree_, b);
  EXPECT_EQ(tree_.GetCount(), 2u);
}

// Counts living objects in an outside int, so the test can see deletions without touching a
// deleted object. The int must outlive the objects.
struct Counted {
  explicit Counted(int& alive) : alive(alive) { ++alive; }
  ~Counted() { --alive; }
  int& alive;
};

TEST(OwnedPtrArrayTest, ResizeDeletesDroppedElementsOnlyWhenOwning)
{
  for (bool owns : {true, false}) {
    int alive = 0;
    // Declared outside the array's block and after the counter: the objects survive the array for
    // the last check, and their destructors still find the counter.
    std::vector<std::unique_ptr<Counted>> keep;
    {
      OwnedPtrArray<Counted> array(owns);
      array.Resize(3);
      for (int i = 0; i < 3; ++i)
        array[i] = new Counted(alive);
      // Just the non-owning array needs another owner for its elements; with the owning one they
      // would be deleted twice.
      if (!owns)
        for (int i = 0; i < 3; ++i)
          keep.emplace_back(array[i]);
      array.Resize(1);
      // Resize(1) drops elements 1 and 2. The owning array deletes them, so 3 becomes 1; the other
      // merely forgets the pointers.
      EXPECT_EQ(alive, owns ? 1 : 3);
      array.Resize(4);
      EXPECT_EQ(array.GetCount(), 4);
      // Growing from 1 to 4 fills the new places with null and keeps element 0.
      EXPECT_EQ(array[3], nullptr);
      EXPECT_NE(array[0], nullptr);
    }
    EXPECT_EQ(alive, owns ? 0 : 3);
  }
}

TEST_F(TreeTest, RootsShowTheirPathOrTheirUnavailableForm)
{
  Folder("Hard Disk/Data");
  StandardRoots();
  EXPECT_EQ(TopLevel(), Texts({u"\\Hard Disk", u"\\Removable Disk"}));
  HTREEITEM flash = GetTreeItemByIndex(tree_, 0);
  HTREEITEM card = GetTreeItemByIndex(tree_, 1);
  // A root whose folder exists but has not been read holds one placeholder child, which gives it
  // something to expand. The missing card has its message as the child instead.
  EXPECT_EQ(Children(flash), Texts({u"Dummy item"}));
  EXPECT_EQ(Children(card), Texts({u"Removable disk is not connected"}));
  // The card arrives: expanding its root reads it normally.
  Folder("Removable Disk/Photos");
  tree_.Expand(card, TVE_EXPAND);
  EXPECT_EQ(Children(card), Texts({u"Photos"}));
  EXPECT_EQ(ExpectFatal([] { RootDescriptor(0, 0, u"relative", 0, u""); }).expression,
            "CWindowsPathUtils::IsAbsolutePath(path)");
}

TEST_F(TreeTest, AFolderListsSubfoldersThenEachPatternsFiles)
{
  File("Hard Disk/Data/b.sor.pdf");
  File("Hard Disk/Data/a.sor");
  File("Hard Disk/Data/notes.txt");
  Folder("Hard Disk/Data/2024/inner");
  File("Hard Disk/Data/2024/c.sor");
  StandardRoots();
  HTREEITEM flash = GetTreeItemByIndex(tree_, 0);
  tree_.Expand(flash, TVE_EXPAND);
  HTREEITEM data = tree_.GetNodeForPath(u"\\Hard Disk\\Data");
  // Expanding the root was enough to create this item, since reading replaces the placeholder with
  // the real folders.
  ASSERT_NE(data, nullptr);
  // One level of look-ahead: Data's children are there before it is opened.
  EXPECT_EQ(Children(data), Texts({u"2024", u"a.sor", u"b.sor.pdf"}));
  // The search covers items already in the tree and does not read the disk: "2024" has not had its
  // children read while "Data" is still closed.
  EXPECT_EQ(tree_.GetNodeForPath(u"\\Hard Disk\\Data\\2024\\c.sor"), nullptr) << "never read";
  tree_.Expand(data, TVE_EXPAND);
  HTREEITEM year = tree_.GetNodeForPath(u"\\Hard Disk\\Data\\2024");
  EXPECT_EQ(Children(year), Texts({u"inner", u"c.sor"}));
  HTREEITEM file = tree_.GetNodeForPath(u"\\Hard Disk\\Data\\2024\\c.sor");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(tree_.GetPathForNode(file), CString(u"\\Hard Disk\\Data\\2024\\c.sor"));
  EXPECT_EQ(tree_.GetNodeForPath(u"\\Hard Disk"), flash);
  // A trailing backslash makes no difference, but letter case does, and a path outside all roots
  // has no node.
  EXPECT_EQ(tree_.GetNodeForPath(u"\\Hard Disk\\"), flash);
  EXPECT_EQ(tree_.GetNodeForPath(u"\\Hard Disk\\data"), nullptr) << "case matters";
  EXPECT_EQ(tree_.GetNodeForPath(u"\\Elsewhere\\x"), nullptr);
  EXPECT_EQ(tree_.GetPathForNode(nullptr), CString());
}

TEST_F(TreeTest, VanishedFoldersAndCardsAreShownAsTheyAreNow)
{
  Folder("Hard Disk/Data/old/sub");
  Folder("Removable Disk/Card");
  StandardRoots();
  HTREEITEM flash = GetTreeItemByIndex(tree_, 0);
  tree_.Expand(flash, TVE_EXPAND);
  tree_.Expand(tree_.GetNodeForPath(u"\\Hard Disk\\Data"), TVE_EXPAND);
  ASSERT_NE(tree_.GetNodeForPath(u"\\Hard Disk\\Data\\old"), nullptr);
  // The disk changes behind the tree's back: the item is still there and disappears when expanding
  // it finds no folder.
  fs::remove_all(machine_->Root() / "Hard Disk" / "Data" / "old");
  tree_.Expand(tree_.GetNodeForPath(u"\\Hard Disk\\Data\\old"), TVE_EXPAND);
  EXPECT_EQ(tree_.GetNodeForPath(u"\\Hard Disk\\Data\\old"), nullptr) << "its item is gone";
  // The card is taken out: its root moves to the end in its unavailable form.
  fs::remove_all(machine_->Root() / "Removable Disk");
  tree_.SetRoots(
      {RootDescriptor(2, 2, u"\\Removable Disk", 3, u"no card"), RootDescriptor(1, 1, u"\\Hard Disk", 3, u"")});
  Folder("Removable Disk");
  // Builds the roots again from the tree's own list while the card's folder exists. The folder is
  // removed right afterwards, so the tree has to find out about the loss later.
  tree_.SetRoots(tree_.GetRoots());
  fs::remove_all(machine_->Root() / "Removable Disk");
  tree_.Expand(GetTreeItemByIndex(tree_, 0), TVE_EXPAND);
  EXPECT_EQ(TopLevel(), Texts({u"\\Hard Disk", u"\\Removable Disk"}));
  HTREEITEM card = GetTreeItemByIndex(tree_, 1);
  EXPECT_EQ(Children(card), Texts({u"no card"}));
  // The selection ends on the card's root in its new place, not on a neighbour.
  EXPECT_EQ(tree_.GetSelectedItem(), card);
}

TEST_F(TreeTest, BoldPathsSurviveRebuildsAndMatchExactly)
{
  Folder("Hard Disk/Data");
  File("Hard Disk/Data/a.sor");
  StandardRoots();
  // The file has no item yet; its path is remembered and applied when reading "Data" creates the
  // item. The root already exists and turns bold at once.
  tree_.AddBoldPath(u"\\Hard Disk\\Data\\a.sor");
  tree_.AddBoldPath(u"\\Hard Disk\\data");
  tree_.AddBoldPath(u"\\Hard Disk");
  HTREEITEM flash = GetTreeItemByIndex(tree_, 0);
  EXPECT_EQ(tree_.GetItemState(flash, TVIS_BOLD), static_cast<UINT>(TVIS_BOLD));
  tree_.Expand(flash, TVE_EXPAND);
  HTREEITEM data = tree_.GetNodeForPath(u"\\Hard Disk\\Data");
  EXPECT_EQ(tree_.GetItemState(data, TVIS_BOLD), 0u) << "case differs";
  tree_.Expand(data, TVE_EXPAND);
  HTREEITEM file = tree_.GetNodeForPath(u"\\Hard Disk\\Data\\a.sor");
  EXPECT_EQ(tree_.GetItemState(file, TVIS_BOLD), static_cast<UINT>(TVIS_BOLD));
  // Other state bits stay as they are.
  tree_.SetItemBold(data, true);
  tree_.SetItemBold(data, false);
  // "Data" was expanded above, so that bit must remain when bold is set and taken away again.
  EXPECT_EQ(tree_.GetItemState(data, TVIS_EXPANDED | TVIS_BOLD), static_cast<UINT>(TVIS_EXPANDED));
  tree_.SetItemBold(file, true);
  tree_.ClearBoldPaths();
  // Clearing the paths also takes the bold off existing items, including one set by hand through
  // SetItemBold.
  EXPECT_EQ(tree_.GetItemState(file, TVIS_BOLD), 0u);
  EXPECT_EQ(tree_.GetItemState(flash, TVIS_BOLD), 0u);
}

TEST_F(TreeTest, SelectingAFileTellsTheParentFirst)
{
  Folder("Hard Disk/Data");
  File("Hard Disk/Data/a.sor.pdf");
  StandardRoots();
  // Nothing has been expanded yet: the call opens the folders on the way down to the file by
  // itself.
  tree_.SelectNearestExistingPath(u"\\Hard Disk\\Data\\a.sor.pdf");
  EXPECT_EQ(tree_.GetSelectedPath(), CString(u"\\Hard Disk\\Data\\a.sor.pdf"));
  ASSERT_EQ(host_.selectedFiles.size(), 1u);
  // The extension is what follows the last dot, so "a.sor.pdf" gives "pdf" and not "sor.pdf".
  EXPECT_EQ(host_.extensions[0], CString(u"pdf"));
  // The last two notifications: the file's own first, then the selection.
  const std::vector<int> tail(host_.codes.end() - 2, host_.codes.end());
  EXPECT_EQ(tail, (std::vector<int>{FileSelectedNotify::kCode, static_cast<int>(TVN_SELCHANGED)}));
  // A missing file selects its folder, and a folder sends nothing of its own.
  host_.selectedFiles.clear();
  // Neither "gone" nor the file in it exists, so the search climbs two levels and stops at "Data".
  tree_.SelectNearestExistingPath(u"\\Hard Disk\\Data\\gone\\b.sor");
  EXPECT_EQ(tree_.GetSelectedPath(), CString(u"\\Hard Disk\\Data"));
  EXPECT_TRUE(host_.selectedFiles.empty());
}

TEST_F(TreeTest, LeftAndRightScrollSidewaysOnItemsWithoutChildren)
{
  Folder("Hard Disk/Data");
  File("Hard Disk/Data/a_very_long_file_name_that_runs_far_beyond_the_edge_of_the_tree_window_0001.sor");
  StandardRoots();
  tree_.SelectNearestExistingPath(
      u"\\Hard Disk\\Data\\a_very_long_file_name_that_runs_far_beyond_the_edge_of_the_tree_window_0001.sor");
  // The messages are handed straight to PreTranslateMessage. TRUE means the tree used the key for
  // scrolling, FALSE that it goes on to the normal key handling.
  MSG left{tree_.m_hWnd, WM_KEYDOWN, VK_LEFT, 0, 0, {}};
  MSG right{tree_.m_hWnd, WM_KEYDOWN, VK_RIGHT, 0, 0, {}};
  EXPECT_FALSE(tree_.PreTranslateMessage(&left)) << "at position 0: the tree's own";
  EXPECT_TRUE(tree_.PreTranslateMessage(&right));
  EXPECT_GT(tree_.GetScrollPos(SB_HORZ), 0);
  EXPECT_TRUE(tree_.PreTranslateMessage(&left));
  EXPECT_EQ(tree_.GetScrollPos(SB_HORZ), 0);
  // Presses Right until the position falls, 40 times at most. The width of the text depends on the
  // font, so the number of steps to the limit is not fixed.
  for (int i = 0; i < 40 && tree_.GetScrollPos(SB_HORZ) >= 0; ++i) {
    const int before = tree_.GetScrollPos(SB_HORZ);
    tree_.PreTranslateMessage(&right);
    if (tree_.GetScrollPos(SB_HORZ) < before) {
      EXPECT_EQ(tree_.GetScrollPos(SB_HORZ), 0) << "at the limit Right goes back to 0";
      break;
    }
  }
  // On a folder with children, Left and Right are the tree's.
  tree_.SelectItem(GetTreeItemByIndex(tree_, 0));
  EXPECT_FALSE(tree_.PreTranslateMessage(&right));
}

// --- the instrument's trees ---

class InstrumentTreeTest : public TreeTest {
protected:
  // A plain tree window of the host, bound to the control as a dialog binds it.
  template <typename Tree>
  void Bind(Tree& tree)
  {
    // Created without TVS_CHECKBOXES, so a tree that has the style after binding got it from its
    // own class.
    HWND window = ::CreateWindowExW(0, WC_TREEVIEWW, u"", WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS, 0, 0, 300, 200,
                                    host_.m_hWnd, reinterpret_cast<HMENU>(78), nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    // The root paths are given before the window is attached; the tests then find both roots
    // without calling SetRoots.
    tree.SetFlashRootPath(u"\\Hard Disk\\Data");
    tree.SetRemovableRootPath(u"\\Removable Disk");
    ASSERT_TRUE(tree.SubclassWindow(window));
  }
};

TEST_F(InstrumentTreeTest, TheTwoStorageRootsWithTheirImagesAndCheckBoxesOnlyOnTheMultiTree)
{
  Folder("Hard Disk/Data/2024");
  File("Hard Disk/Data/a.sor");
  File("Hard Disk/Data/b.sor.pdf");
  File("Hard Disk/Data/c.txt");
  CBrantelFileSystemTreeCtrl plain;
  Bind(plain);
  EXPECT_EQ(plain.GetStyle() & TVS_CHECKBOXES, 0u);
  plain.SetFileExtensions({u"sor.pdf", u"sor"});
  HTREEITEM data = GetTreeItemByIndex(plain, 0);
  HTREEITEM card = GetTreeItemByIndex(plain, 1);
  EXPECT_EQ(plain.GetItemText(data), CString(u"\\Hard Disk\\Data"));
  int image = -1;
  int selected = -1;
  plain.GetItemImage(card, image, selected);
  // The card's folder does not exist here: its root shows image 2 and the message below it image
  // 4, the last of the five in the list.
  EXPECT_EQ(image, 2);
  plain.GetItemImage(plain.GetChildItem(card), image, selected);
  EXPECT_EQ(image, 4);
  EXPECT_EQ(plain.GetItemText(plain.GetChildItem(card)), CString(u"Removable disk is not connected"));
  EXPECT_EQ(plain.GetImageList(TVSIL_NORMAL)->GetImageCount(), 5);
  plain.Expand(data, TVE_EXPAND);
  std::vector<CString> names;
  for (HTREEITEM child = plain.GetChildItem(data); child != nullptr; child = plain.GetNextSiblingItem(child))
    names.push_back(plain.GetItemText(child));
  // The patterns' order: "*.sor.pdf" first here, then "*.sor".
  EXPECT_EQ(names, Texts({u"2024", u"b.sor.pdf", u"a.sor"}));
  plain.GetItemImage(plain.GetNodeForPath(u"\\Hard Disk\\Data\\a.sor"), image, selected);
  EXPECT_EQ(image, 3);
  SaveWindowPicture(host_.m_hWnd, "tree-instrument.png");
  // The tree object is local, so its window goes before the object does, and before the second
  // tree is bound to the same host with the same control id.
  plain.DestroyWindow();

  CMultiFileSystemTreeCtrl multi;
  Bind(multi);
  EXPECT_NE(multi.GetStyle() & TVS_CHECKBOXES, 0u);
  multi.DestroyWindow();
}

TEST_F(InstrumentTreeTest, TicksAreFoundAndClearedInCollapsedFoldersToo)
{
  Folder("Hard Disk/Data/2024");
  File("Hard Disk/Data/2024/deep.sor");
  File("Hard Disk/Data/a.sor");
  CMultiFileSystemTreeCtrl multi;
  Bind(multi);
  multi.SetFileExtensions({u"sor"});
  multi.SelectNearestExistingPath(u"\\Hard Disk\\Data\\2024\\deep.sor");
  // Space inverts the selected item's box once per press.
  MSG space{multi.m_hWnd, WM_KEYDOWN, VK_SPACE, 0, 0, {}};
  // Three presses in all give on, off, on, so "deep.sor" is ticked when its folder is collapsed.
  multi.PreTranslateMessage(&space);
  EXPECT_TRUE(multi.GetCheck(multi.GetSelectedItem()));
  multi.PreTranslateMessage(&space);
  EXPECT_FALSE(multi.GetCheck(multi.GetSelectedItem()));
  multi.PreTranslateMessage(&space);
  multi.SetCheck(multi.GetNodeForPath(u"\\Hard Disk\\Data\\a.sor"), TRUE);
  // The folder holding the first tick is collapsed: its tick still counts.
  multi.Expand(multi.GetNodeForPath(u"\\Hard Disk\\Data\\2024"), TVE_COLLAPSE);
  std::vector<CString> paths;
  multi.GetCheckedPaths(paths);
  EXPECT_EQ(paths, Texts({u"\\Hard Disk\\Data\\2024\\deep.sor", u"\\Hard Disk\\Data\\a.sor"}));
  multi.UncheckAll();
  // Emptied first, so that what the next call delivers is judged alone.
  paths.clear();
  multi.GetCheckedPaths(paths);
  EXPECT_TRUE(paths.empty());
  multi.DestroyWindow();
}

// The keyboard that asks for the name runs inside CreateNewFolder: a timer
// answers it (and a message box after it) from within its modal loop.
int newFolderPhase;
// Kept outside the test because a timer callback has no access to a test's locals. The test sets
// both before its first timer.
bool newFolderMessage;
// A waiting message box is answered first and does not advance the phase. Otherwise the first tick
// presses F3, the next three let time pass (phase 1 to 4), and the fifth stops the timer. The id
// comes from the parameter, since a timer without a window gets its own.
void CALLBACK AnswerNewFolder(HWND, UINT, UINT_PTR timer, DWORD)
{
  win::user::InputInjector keys;
  if (HWND box = ::FindWindowW(nullptr, u"!")) {
    ::PostMessageW(box, WM_COMMAND, IDOK, 0);
    newFolderMessage = true;
    return;
  }
  if (newFolderPhase == 0) {
    keys.Key(VK_F3);  // Apply: the initial "New Folder"
    ++newFolderPhase;
  } else if (newFolderPhase > 3) {
    ::KillTimer(nullptr, timer);
  } else {
    ++newFolderPhase;
  }
}

TEST_F(InstrumentTreeTest, ANewFolderGoesNextToTheSelectionAndAnExistingNameIsRefused)
{
  Folder("Hard Disk/Data/2024");
  File("Hard Disk/Data/2024/a.sor");
  CMultiFileSystemTreeCtrl multi;
  Bind(multi);
  multi.SetFileExtensions({u"sor"});
  multi.SelectNearestExistingPath(u"\\Hard Disk\\Data\\2024\\a.sor");
  newFolderPhase = 0;
  newFolderMessage = false;
  ::SetTimer(nullptr, 0, 30, &AnswerNewFolder);
  multi.CreateNewFolder();
  EXPECT_FALSE(newFolderMessage);
  // The selection is a file, so the new folder is made in that file's folder, "2024", and not
  // below the root.
  EXPECT_TRUE(fs::is_directory(machine_->Root() / "Hard Disk" / "Data" / "2024" / "New Folder"));
  EXPECT_NE(multi.GetNodeForPath(u"\\Hard Disk\\Data\\2024\\New Folder"), nullptr) << "the folder was read again";
  // Once more: the name exists; the message comes and goes.
  newFolderPhase = 0;
  ::SetTimer(nullptr, 0, 30, &AnswerNewFolder);
  multi.CreateNewFolder();
  EXPECT_TRUE(newFolderMessage) << "the name exists: the message was shown";
  multi.DestroyWindow();
}

}  // namespace
