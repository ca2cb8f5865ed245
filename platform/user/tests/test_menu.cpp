// Menus: the item calls, menu resources, a window's menu and pop-up menus
// tracked by keyboard and mouse, with owner-drawn items.
#include <cstdlib>
#include <filesystem>

#include "data/menu_sample.h"
#include "standin/InputInjector.h"
#include "user_fixture.h"
#include "win/user/Screen.h"

namespace {

using namespace usertest;
using win::user::InputInjector;

// Adds nothing to UserTest but gives these tests a suite name of their own.
class MenuTest : public UserTest {};

// The call returns the length without the NUL, so a result of 0 gives an empty string. The flags
// decide whether item is a position or a command id.
std::u16string Text(HMENU menu, UINT item, UINT flags)
{
  WCHAR buf[64] = {};
  int n = GetMenuStringW(menu, item, buf, 64, flags);
  return std::u16string(buf, static_cast<size_t>(n));
}

// A File-like pop-up: Open, Save (grayed), separator, Recent >, Exit.
HMENU MakeFileMenu(HMENU& recent)
{
  // The sub-menu is handed back through the reference so that tests can look at it directly. Once
  // appended it belongs to the File menu, and destroying that menu destroys both.
  HMENU file = CreatePopupMenu();
  recent = CreatePopupMenu();
  AppendMenuW(recent, MF_STRING, 2001, u"&1 span.sor");
  AppendMenuW(recent, MF_STRING, 2002, u"&2 link.sor");
  AppendMenuW(file, MF_STRING, IDM_OPEN, u"&Open\tCtrl+O");
  AppendMenuW(file, MF_STRING | MF_GRAYED, IDM_SAVE, u"&Save");
  AppendMenuW(file, MF_SEPARATOR, 0, nullptr);
  // With MF_POPUP the id argument carries the sub-menu's handle instead of a command.
  AppendMenuW(file, MF_POPUP, reinterpret_cast<UINT_PTR>(recent), u"&Recent");
  AppendMenuW(file, MF_STRING, IDM_EXIT, u"E&xit");
  return file;
}

TEST_F(MenuTest, ItemsAreFoundByPositionAndByCommandThroughSubMenus)
{
  HMENU recent;
  HMENU file = MakeFileMenu(recent);
  // A separator takes up a position too: Open 0, Save 1, separator 2, Recent 3, Exit 4.
  EXPECT_EQ(GetMenuItemCount(file), 5);
  EXPECT_EQ(GetMenuItemID(file, 0), static_cast<UINT>(IDM_OPEN));
  EXPECT_EQ(GetMenuItemID(file, 3), static_cast<UINT>(-1));  // a sub-menu
  EXPECT_EQ(GetSubMenu(file, 3), recent);
  EXPECT_EQ(GetSubMenu(file, 0), nullptr);
  EXPECT_EQ(Text(file, 0, MF_BYPOSITION), u"&Open\tCtrl+O");
  EXPECT_EQ(Text(file, 2002, MF_BYCOMMAND), u"&2 link.sor");  // found inside Recent
  // Without a buffer the call answers the full length. The ampersand counts, so "E&xit" gives 5.
  EXPECT_EQ(GetMenuStringW(file, IDM_EXIT, nullptr, 0, MF_BYCOMMAND), 5);

  // A short buffer gets what fits and the NUL.
  WCHAR small[4];
  EXPECT_EQ(GetMenuStringW(file, IDM_EXIT, small, 4, MF_BYCOMMAND), 3);
  EXPECT_EQ(std::u16string(small), u"E&x");

  // InsertMenuItem before a position; the info comes back.
  WCHAR label[] = u"&New";
  MENUITEMINFOW mii{};
  // The size must be set before each use of the structure, because the calls check it.
  mii.cbSize = sizeof(mii);
  mii.fMask = MIIM_ID | MIIM_STRING | MIIM_DATA | MIIM_STATE;
  mii.wID = 999;
  mii.dwTypeData = label;
  mii.dwItemData = 0xABCD;
  mii.fState = MFS_CHECKED;
  // TRUE makes the second argument a position, so the new item goes in front of Open and the
  // others move down by one.
  ASSERT_TRUE(InsertMenuItemW(file, 0, TRUE, &mii));
  MENUITEMINFOW got{};
  WCHAR buf[16];
  got.cbSize = sizeof(got);
  got.fMask = MIIM_ID | MIIM_STRING | MIIM_DATA | MIIM_STATE | MIIM_SUBMENU;
  got.dwTypeData = buf;
  // On input this is the buffer's size in characters, on output the length of the text, 4 for
  // "&New".
  got.cch = 16;
  ASSERT_TRUE(GetMenuItemInfoW(file, 0, TRUE, &got));
  EXPECT_EQ(got.wID, 999u);
  EXPECT_EQ(std::u16string(buf), u"&New");
  EXPECT_EQ(got.cch, 4u);
  EXPECT_EQ(got.dwItemData, 0xABCDu);
  EXPECT_EQ(got.fState, static_cast<UINT>(MFS_CHECKED));
  EXPECT_EQ(got.hSubMenu, nullptr);

  // SetMenuItemInfo changes only what the mask names.
  MENUITEMINFOW change{};
  change.cbSize = sizeof(change);
  change.fMask = MIIM_ID;
  change.wID = 1000;
  // FALSE makes 999 a command id. After the change the item answers to 1000 only, and its text
  // must be untouched.
  ASSERT_TRUE(SetMenuItemInfoW(file, 999, FALSE, &change));
  EXPECT_EQ(GetMenuItemID(file, 0), 1000u);
  EXPECT_EQ(Text(file, 1000, MF_BYCOMMAND), u"&New");
  EXPECT_TRUE(DestroyMenu(file));
}

TEST_F(MenuTest, CountingByPositionStopsWithTheErrorsCallersTest)
{
  HMENU recent;
  HMENU file = MakeFileMenu(recent);
  // Counting items by asking for each position until the call fails.
  int count = 0;
  MENUITEMINFOW mii{};
  mii.cbSize = sizeof(mii);
  mii.fMask = MIIM_ID;
  // Positions 0 to 4 succeed and 5 fails, so the counter stops at the number of items.
  while (GetMenuItemInfoW(file, static_cast<UINT>(count), TRUE, &mii))
    ++count;
  EXPECT_EQ(count, 5);
  // The failing call that ended the loop left this error, and callers use it to tell the end of
  // the menu from a real failure.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MENU_ITEM_NOT_FOUND));

  HMENU bogus = reinterpret_cast<HMENU>(static_cast<uintptr_t>(0x77));
  // Cleared first, so the error checked below can only come from the call in between.
  SetLastError(0);
  EXPECT_FALSE(GetMenuItemInfoW(bogus, 0, TRUE, &mii));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_MENU_HANDLE));
  EXPECT_EQ(GetMenuItemCount(bogus), -1);

  mii.cbSize = 3;  // not a known size
  SetLastError(0);
  EXPECT_FALSE(GetMenuItemInfoW(file, 0, TRUE, &mii));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  DestroyMenu(file);
}

TEST_F(MenuTest, CheckEnableAndStateAnswerThePreviousState)
{
  HMENU recent;
  HMENU file = MakeFileMenu(recent);
  // The return value is the state before the change, so each call reports what the one before it
  // set. An unknown id gives -1 instead.
  EXPECT_EQ(CheckMenuItem(file, IDM_OPEN, MF_BYCOMMAND | MF_CHECKED), static_cast<DWORD>(MF_UNCHECKED));
  EXPECT_EQ(CheckMenuItem(file, IDM_OPEN, MF_BYCOMMAND | MF_UNCHECKED), static_cast<DWORD>(MF_CHECKED));
  EXPECT_EQ(CheckMenuItem(file, 4242, MF_BYCOMMAND), static_cast<DWORD>(-1));
  EXPECT_EQ(EnableMenuItem(file, IDM_SAVE, MF_BYCOMMAND | MF_ENABLED), static_cast<BOOL>(MF_GRAYED | MF_DISABLED));
  // Position 1 is Save again, which the line above enabled, hence the previous state MF_ENABLED.
  EXPECT_EQ(EnableMenuItem(file, 1, MF_BYPOSITION | MF_GRAYED), static_cast<BOOL>(MF_ENABLED));
  EXPECT_EQ(GetMenuState(file, IDM_SAVE, MF_BYCOMMAND) & MF_GRAYED, static_cast<UINT>(MF_GRAYED));
  EXPECT_EQ(GetMenuState(file, 2, MF_BYPOSITION) & MF_SEPARATOR, static_cast<UINT>(MF_SEPARATOR));
  // A sub-menu's state carries its item count in the high byte.
  UINT popup = GetMenuState(file, 3, MF_BYPOSITION);
  EXPECT_EQ(popup & MF_POPUP, static_cast<UINT>(MF_POPUP));
  // Recent has two items, so the high byte is 2 and the flags stay in the low byte.
  EXPECT_EQ(popup >> 8, 2u);
  // 2001 is checked beforehand so that the radio call has a mark to clear when it moves the mark
  // to 2002.
  CheckMenuItem(recent, 2001, MF_CHECKED);
  ASSERT_TRUE(CheckMenuRadioItem(recent, 2001, 2002, 2002, MF_BYCOMMAND));
  EXPECT_EQ(GetMenuState(recent, 2001, MF_BYCOMMAND) & MF_CHECKED, 0u);
  EXPECT_NE(GetMenuState(recent, 2002, MF_BYCOMMAND) & MF_CHECKED, 0u);

  // Delete destroys a sub-menu, Remove leaves it; DestroyMenu takes the tree.
  HMENU other = CreatePopupMenu();
  AppendMenuW(file, MF_POPUP, reinterpret_cast<UINT_PTR>(other), u"Other");
  // The appended pop-up landed after Exit, at position 5. Removing it only detaches it, so the
  // test has to destroy it separately at the end.
  ASSERT_TRUE(RemoveMenu(file, 5, MF_BYPOSITION));
  EXPECT_TRUE(IsMenu(other));
  // Position 3 is Recent, and deleting the item destroys that menu as well, leaving four of the
  // five items.
  ASSERT_TRUE(DeleteMenu(file, 3, MF_BYPOSITION));
  EXPECT_FALSE(IsMenu(recent));
  EXPECT_EQ(GetMenuItemCount(file), 4);
  EXPECT_TRUE(DestroyMenu(file));
  EXPECT_FALSE(IsMenu(file));
  // The handle is no longer valid, so a second destroy fails and sets the error.
  EXPECT_FALSE(DestroyMenu(file));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_MENU_HANDLE));
  DestroyMenu(other);
}

TEST_F(MenuTest, ResourcesLoadInBothTemplateForms)
{
  HMENU main = LoadMenuW(nullptr, MAKEINTRESOURCEW(IDM_MAIN));
  ASSERT_NE(main, nullptr) << GetLastError();
  ASSERT_EQ(GetMenuItemCount(main), 2);
  EXPECT_EQ(Text(main, 0, MF_BYPOSITION), u"&File");
  HMENU file = GetSubMenu(main, 0);
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(GetMenuItemCount(file), 4);
  EXPECT_EQ(Text(file, IDM_OPEN, MF_BYCOMMAND), u"&Open\tCtrl+O");
  // MFS_GRAYED is made of the grayed and the disabled bit, so comparing with the whole mask
  // requires both.
  EXPECT_EQ(GetMenuState(file, IDM_SAVE, MF_BYCOMMAND) & MFS_GRAYED, static_cast<UINT>(MFS_GRAYED));
  EXPECT_NE(GetMenuState(file, 2, MF_BYPOSITION) & MF_SEPARATOR, 0u);
  // The search by command starts at the bar and goes down through its sub-menus.
  EXPECT_NE(GetMenuState(main, IDM_GRID, MF_BYCOMMAND) & MF_CHECKED, 0u);

  HMENU classic = LoadMenuW(nullptr, MAKEINTRESOURCEW(IDM_CLASSIC));
  ASSERT_NE(classic, nullptr) << GetLastError();
  // Cyrillic text shows that the strings are kept as UTF-16 and not narrowed on the way.
  EXPECT_EQ(Text(classic, 0, MF_BYPOSITION), u"&Трасса");
  HMENU trace = GetSubMenu(classic, 0);
  ASSERT_EQ(GetMenuItemCount(trace), 3);
  EXPECT_EQ(Text(trace, IDM_OPEN, MF_BYCOMMAND), u"&Открыть");
  EXPECT_NE(GetMenuState(trace, 1, MF_BYPOSITION) & MF_SEPARATOR, 0u);
  EXPECT_NE(GetMenuState(trace, IDM_EXIT, MF_BYCOMMAND) & MF_GRAYED, 0u);

  SetLastError(0);
  EXPECT_EQ(LoadMenuW(nullptr, MAKEINTRESOURCEW(4711)), nullptr);
  // Only a nonzero error is required, so the test does not depend on which code a missing resource
  // gives.
  EXPECT_NE(GetLastError(), 0u);
  DestroyMenu(main);
  DestroyMenu(classic);
}

TEST_F(MenuTest, MalformedTemplatesLoadNothing)
{
  // A classic template with one item (MF_END, id 7, "Go").
  const uint8_t good[] = {0, 0, 0, 0, 0x80, 0, 0x07, 0, 'G', 0, 'o', 0, 0, 0};
  // The same parser is reached here from a block of memory, so no resource is needed to feed it a
  // template.
  HMENU menu = LoadMenuIndirectW(good);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(GetMenuItemID(menu, 0), 7u);
  EXPECT_EQ(Text(menu, 0, MF_BYPOSITION), u"Go");
  DestroyMenu(menu);
  const uint8_t badVersion[] = {5, 0, 0, 0, 0x80, 0, 1, 0, 0, 0};
  // Cleared so that the error checked afterwards must have been set by the refused load.
  SetLastError(0);
  EXPECT_EQ(LoadMenuIndirectW(badVersion), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
}

TEST_F(MenuTest, AWindowKeepsItsMenuAndChildrenHaveNone)
{
  HWND top = MakeTop();
  HMENU bar = CreateMenu();
  AppendMenuW(bar, MF_STRING, 1, u"&Go");
  EXPECT_EQ(GetMenu(top), nullptr);
  ASSERT_TRUE(SetMenu(top, bar));
  EXPECT_EQ(GetMenu(top), bar);
  EXPECT_TRUE(DrawMenuBar(top));
  HWND child = MakeChild(top, 5, {0, 0, 10, 10});
  // A child window uses its menu slot for its control id, so it cannot be given a menu.
  EXPECT_FALSE(SetMenu(child, bar));
  // A null menu detaches the bar without destroying it, so the bar can be attached again below.
  ASSERT_TRUE(SetMenu(top, nullptr));
  EXPECT_TRUE(IsMenu(bar));  // the caller still owns it
  SetMenu(top, bar);
  // Destroying a window destroys the menu attached to it at that moment, so the test must not
  // destroy the bar itself.
  DestroyWindow(top);
  EXPECT_EQ(GetMenu(top), nullptr);
  EXPECT_FALSE(IsMenu(bar));  // gone with its window
}

// ----------------------------------------------------------- pop-up menus

struct PopupFixture : MenuTest {
  // The owner gets the messages of the tracked menu. Only the File menu is destroyed in TearDown,
  // because Recent belongs to it.
  HWND owner = nullptr;
  HMENU recent = nullptr;
  HMENU file = nullptr;
  void SetUp() override
  {
    MenuTest::SetUp();
    owner = MakeTop(u"owner");
    SetFocus(owner);
    // Messages from creation and focus are drained before the log is cleared, so they cannot turn
    // up in a test's entries.
    Pump();
    file = MakeFileMenu(recent);
    ClearLog();
  }
  void TearDown() override
  {
    DestroyMenu(file);
    MenuTest::TearDown();
  }
  // Blocks until the menu closes, so input must be queued beforehand or injected from the owner's
  // handler. With TPM_RETURNCMD the result is the chosen id, or 0 if nothing was chosen; without
  // it, only success or failure.
  UINT Track(UINT flags = TPM_RETURNCMD)
  {
    return static_cast<UINT>(TrackPopupMenu(file, flags, 40, 40, 0, owner, nullptr));
  }
};

TEST_F(PopupFixture, KeysWalkTheItemsSkippingSeparatorsAndEnterChooses)
{
  // Four Downs go Open, Save, Recent, Exit, as the separator is skipped. Enter on the grayed Save
  // chooses nothing and leaves the menu open, so that case needs an Escape to end. Right opens
  // Recent on its first item, and one Down then reaches 2002.
  struct Case {
    std::vector<BYTE> keys;
    UINT expected;
  } cases[] = {
      {{VK_DOWN, VK_RETURN}, IDM_OPEN},
      {{VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}, IDM_EXIT},  // past the separator
      {{VK_UP, VK_RETURN}, IDM_EXIT},                               // wraps to the last
      {{VK_DOWN, VK_DOWN, VK_RETURN, VK_ESCAPE}, 0},                // Save is grayed
      {{VK_DOWN, VK_ESCAPE}, 0},
      {{VK_UP, VK_UP, VK_RIGHT, VK_DOWN, VK_RETURN}, 2002},               // into Recent
      {{VK_UP, VK_UP, VK_RIGHT, VK_LEFT, VK_DOWN, VK_RETURN}, IDM_EXIT},  // back out
  };
  InputInjector in;
  // The keys are queued before the menu opens, and the menu's own loop picks them up.
  for (const Case& c : cases) {
    for (BYTE k : c.keys)
      in.Key(k);
    EXPECT_EQ(Track(), c.expected) << "case ending " << c.expected;
    Pump();
  }
  // With TPM_RETURNCMD nothing is posted.
  EXPECT_TRUE(Entries(WM_COMMAND).empty());
}

TEST_F(PopupFixture, TheChoiceIsPostedAsCommandAndTheOwnerIsTold)
{
  InputInjector in;
  in.Key(VK_DOWN);
  in.Key(VK_RETURN);
  // Without TPM_RETURNCMD the choice arrives as a posted message, so the queue must be pumped
  // before the log is read.
  EXPECT_TRUE(Track(0));
  Pump();
  auto commands = Entries(WM_COMMAND);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].wParam, static_cast<WPARAM>(IDM_OPEN));
  // A zero lParam marks a command that did not come from a control.
  EXPECT_EQ(commands[0].lParam, 0);
  auto seq =
      Messages(owner, {WM_ENTERMENULOOP, WM_INITMENU, WM_INITMENUPOPUP, WM_MENUSELECT, WM_EXITMENULOOP, WM_COMMAND});
  // WM_COMMAND comes last because it is posted, and so is handled only after the menu loop has
  // ended.
  std::vector<UINT> want{WM_ENTERMENULOOP, WM_INITMENU, WM_INITMENUPOPUP, WM_MENUSELECT, WM_EXITMENULOOP, WM_COMMAND};
  EXPECT_EQ(seq, want);
  auto popups = Entries(WM_INITMENUPOPUP);
  EXPECT_EQ(reinterpret_cast<HMENU>(popups[0].wParam), file);

  // TPM_NONOTIFY: nothing at all reaches the owner.
  ClearLog();
  in.Key(VK_DOWN);
  in.Key(VK_RETURN);
  EXPECT_TRUE(Track(TPM_NONOTIFY));
  Pump();
  EXPECT_TRUE(Messages(owner, {WM_INITMENUPOPUP, WM_COMMAND, WM_MENUSELECT}).empty());
}

TEST_F(PopupFixture, MnemonicsChooseAndWmMenuCharIsAskedForUnknownLetters)
{
  InputInjector in;
  // The mnemonic is the letter after the ampersand, so "E&xit" answers to x and not to E.
  in.Char(u'x');
  EXPECT_EQ(Track(), static_cast<UINT>(IDM_EXIT));
  in.Char(u'R');  // opens Recent
  in.Char(u'2');
  EXPECT_EQ(Track(), 2002u);
  // No item has q: the owner answers MNC_CLOSE.
  SetHandler(owner, [](HWND, UINT msg, WPARAM, LPARAM, LRESULT& r) {
    if (msg != WM_MENUCHAR)
      return false;
    // The high word of the result is the action and the low word an item position, unused when
    // closing. The menu then ends without a choice, so Track gives 0.
    r = MAKELRESULT(0, MNC_CLOSE);
    return true;
  });
  in.Char(u'q');
  EXPECT_EQ(Track(), 0u);
  // The log covers the whole test, so one entry also shows that x, R and 2 were matched without
  // asking the owner.
  EXPECT_EQ(Entries(WM_MENUCHAR).size(), 1u);
}

// Lies in the WM_APP range, which is free for a program's own messages. The value after it is used
// as well, by the snapshot test.
constexpr UINT kClickNow = WM_APP + 7;

TEST_F(PopupFixture, AClickChoosesAnItemAndAClickOutsideDismisses)
{
  // The click is injected once the menu is up: the owner posts itself a
  // message when the menu opens and injects on it.
  POINT target{};
  bool outside = false;
  SetHandler(owner, [&](HWND hwnd, UINT msg, WPARAM, LPARAM, LRESULT&) {
    if (msg == WM_INITMENUPOPUP)
      PostMessageW(hwnd, kClickNow, 0, 0);
    if (msg == kClickNow) {
      HWND menuWnd = FindWindowW(WC_MENUW, nullptr);
      EXPECT_NE(menuWnd, nullptr);
      RECT wr{};
      GetWindowRect(menuWnd, &wr);
      // Row 0 is at the top, below a 2-pixel frame.
      target = outside ? POINT{wr.right + 20, wr.bottom + 20} : POINT{wr.left + 20, wr.top + 6};
      InputInjector().Click(target);
    }
    return false;
  });
  EXPECT_EQ(Track(), static_cast<UINT>(IDM_OPEN));
  // The handler holds this variable by reference, so the next menu gets the outside click without
  // a new handler.
  outside = true;
  EXPECT_EQ(Track(), 0u);
  EXPECT_EQ(FindWindowW(WC_MENUW, nullptr), nullptr);  // the menu window is gone
}

TEST_F(PopupFixture, OwnerDrawnItemsAreMeasuredAndDrawnByTheOwner)
{
  HMENU menu = CreatePopupMenu();
  // For an owner-drawn item the last argument is a value of the caller's and not text. It comes
  // back as itemData, and two different values tell the items apart.
  AppendMenuW(menu, MF_OWNERDRAW, 71, reinterpret_cast<LPCWSTR>(static_cast<uintptr_t>(0x5151)));
  AppendMenuW(menu, MF_OWNERDRAW, 72, reinterpret_cast<LPCWSTR>(static_cast<uintptr_t>(0x5252)));
  std::vector<DRAWITEMSTRUCT> drawn;
  std::vector<UINT_PTR> measured;
  RECT menuRect{};
  SetHandler(owner, [&](HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& r) {
    if (msg == WM_MEASUREITEM) {
      auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      // For menus wParam is 0, as there is no control id to pass.
      EXPECT_EQ(wParam, 0u);
      EXPECT_EQ(mis->CtlType, static_cast<UINT>(ODT_MENU));
      measured.push_back(mis->itemData);
      // These sizes decide the window size checked after tracking.
      mis->itemWidth = 90;
      mis->itemHeight = 30;
      r = TRUE;
      return true;
    }
    if (msg == WM_DRAWITEM) {
      auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
      // Copied because the structure belongs to the sender and is good only during the message.
      // The device context in the copy must not be used later.
      drawn.push_back(*dis);
      FillRect(dis->hDC, &dis->rcItem,
               GetSysColorBrush((dis->itemState & ODS_SELECTED) ? COLOR_HIGHLIGHT : COLOR_WINDOW));
      r = TRUE;
      return true;
    }
    if (msg == WM_INITMENUPOPUP)
      PostMessageW(hwnd, kClickNow, 0, 0);
    if (msg == kClickNow) {
      // Measured here while the menu is open, because the window is gone once TrackPopupMenu
      // returns.
      GetWindowRect(FindWindowW(WC_MENUW, nullptr), &menuRect);
      InputInjector in;
      // The first Down selects item 71, the second 72, and Enter chooses it.
      in.Key(VK_DOWN);
      in.Key(VK_DOWN);
      in.Key(VK_RETURN);
    }
    return false;
  });
  EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 30, 30, 0, owner, nullptr), 72);
  // Each item is measured once, in menu order.
  EXPECT_EQ(measured, (std::vector<UINT_PTR>{0x5151, 0x5252}));
  // Two rows of 30 plus a 2-pixel frame above and below make 64.
  EXPECT_EQ(menuRect.bottom - menuRect.top, 2 * 30 + 4);
  // Only a lower bound, as the menu may add room beside the width the owner asked for.
  EXPECT_GE(menuRect.right - menuRect.left, 90);
  ASSERT_FALSE(drawn.empty());
  EXPECT_EQ(drawn[0].CtlType, static_cast<UINT>(ODT_MENU));
  // For menus this field carries the menu's handle, although its type is a window handle.
  EXPECT_EQ(drawn[0].hwndItem, reinterpret_cast<HWND>(menu));
  // An item is drawn again whenever its highlight changes, so it is enough that one of the draws
  // shows 72 selected with its own data.
  bool selectedSecond = false;
  for (const auto& d : drawn)
    if (d.itemID == 72 && (d.itemState & ODS_SELECTED) && d.itemData == 0x5252)
      selectedSecond = true;
  EXPECT_TRUE(selectedSecond);
  DestroyMenu(menu);
}

TEST_F(PopupFixture, ASnapshotOfAnOpenMenu)
{
  // The picture is taken once the highlight has moved to the first item.
  SetHandler(owner, [&](HWND hwnd, UINT msg, WPARAM, LPARAM, LRESULT&) {
    if (msg == WM_MENUSELECT)
      PostMessageW(hwnd, kClickNow + 1, 0, 0);
    if (msg == kClickNow + 1) {
      // Without the build directory in the environment, the picture goes below the system's
      // temporary directory.
      const char* binary = std::getenv("PROJECT_BINARY_DIR");
      std::filesystem::path dir = binary ? std::filesystem::path(binary) / "artifacts"
                                         : std::filesystem::temp_directory_path() / "platform_user_artifacts";
      std::filesystem::create_directories(dir);
      std::filesystem::path png = dir / "user_popup_menu.png";
      // Forces any pending paint of the menu, so the saved screen shows its current state.
      UpdateWindow(FindWindowW(WC_MENUW, nullptr));
      EXPECT_TRUE(win::user::SaveScreenToPng(png.string().c_str()));
      // A low bound that catches an empty or cut-off file without tying the test to exact pixels.
      EXPECT_GT(std::filesystem::file_size(png), 500u);
      // Tracking would not end by itself, so the handler closes the menu once the picture is
      // saved.
      InputInjector().Key(VK_ESCAPE);
    }
    return false;
  });
  // This Down moves the highlight, which sends WM_MENUSELECT and sets off the chain above. The
  // menu ends by Escape, so Track returns 0.
  InputInjector().Key(VK_DOWN);
  EXPECT_EQ(Track(), 0u);
}

}  // namespace
