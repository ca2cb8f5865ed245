// The menu bar of a top-level window: its room in the frame, hit testing,
// the keyboard (Alt, F10, Alt+letter, arrows, Enter, Escape) and the mouse,
// the messages the owner gets, and a picture of an open bar menu.
#include <cstdlib>
#include <filesystem>

#include "standin/InputInjector.h"
#include "user_fixture.h"
#include "win/user/Screen.h"

namespace {

using namespace usertest;
using win::user::InputInjector;

// WM_COMMAND from a menu carries the chosen id in the low word of wParam and 0 in the high word,
// so Commands() can be compared with these values directly.
constexpr UINT kOpen = 101, kSave = 102, kRecent1 = 111, kCut = 201, kCopy = 202, kGo = 301, kAbout = 401;
// A message private to the tests. A handler posts it to itself when a pop-up is about to open, and
// acts when it comes back through the queue.
constexpr UINT kAct = WM_APP + 11;

// File (Open, Save, Recent > 1), Edit (Cut, Copy), Go (a command on the
// bar), Locked (grayed), Help (About).
HMENU MakeBar()
{
  // The tests address bar items by position: 0 File, 1 Edit, 2 Go, 3 Locked, 4 Help. Adding or
  // moving an item shifts ItemCenter, GetSubMenu and the arrow-key cases with it.
  HMENU bar = CreateMenu();
  HMENU file = CreatePopupMenu();
  HMENU recent = CreatePopupMenu();
  AppendMenuW(recent, MF_STRING, kRecent1, u"&1 span.sor");
  AppendMenuW(file, MF_STRING, kOpen, u"&Open");
  AppendMenuW(file, MF_STRING, kSave, u"&Save");
  // Recent stays last in File, since one key case reaches it by pressing Up from Open and wrapping
  // round to the end.
  AppendMenuW(file, MF_POPUP, reinterpret_cast<UINT_PTR>(recent), u"&Recent");
  HMENU edit = CreatePopupMenu();
  AppendMenuW(edit, MF_STRING, kCut, u"Cu&t");
  AppendMenuW(edit, MF_STRING, kCopy, u"&Copy");
  HMENU locked = CreatePopupMenu();
  AppendMenuW(locked, MF_STRING, 501, u"Never");
  HMENU help = CreatePopupMenu();
  AppendMenuW(help, MF_STRING, kAbout, u"&About");
  AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), u"&File");
  // The Edit menu has a Cyrillic mnemonic, so that a letter outside the Latin keys is matched too.
  AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(edit), u"&Правка");
  AppendMenuW(bar, MF_STRING, kGo, u"&Go");
  // Locked sits between Go and Help so that the arrows must cross it. Its command 501 appears in
  // no expected result.
  AppendMenuW(bar, MF_POPUP | MF_GRAYED, reinterpret_cast<UINT_PTR>(locked), u"&Locked");
  AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(help), u"&Help");
  return bar;
}

// Each test gets a focused frame that owns the bar. The menu goes to the window at creation and is
// destroyed with it, so there is no DestroyMenu here.
struct MenuBarTest : UserTest {
  HWND frame = nullptr;
  HMENU bar = nullptr;
  void SetUp() override
  {
    UserTest::SetUp();
    bar = MakeBar();
    frame = CreateWindowExW(0, kClass, u"frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 360, 220, nullptr, bar,
                            nullptr, nullptr);
    SetFocus(frame);
    Pump();
    // Creation and focus messages are pumped out first and then dropped, so the log starts with
    // what the test itself causes.
    ClearLog();
  }
  // The commands the frame got, in order.
  std::vector<WPARAM> Commands()
  {
    std::vector<WPARAM> out;
    for (const auto& e : Entries(WM_COMMAND))
      if (e.hwnd == frame)
        out.push_back(e.wParam);
    return out;
  }
  // The rectangle is in screen coordinates, so the result suits both injected mouse input and
  // WM_NCHITTEST. If the lookup fails, the test is marked failed and the point is (0, 0).
  POINT ItemCenter(UINT item)
  {
    RECT r{};
    EXPECT_TRUE(GetMenuItemRect(frame, bar, item, &r));
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
};

TEST_F(MenuBarTest, TheBarTakesARowOfTheFrameAndIsHitTested)
{
  EXPECT_EQ(GetMenu(frame), bar);  // given at creation
  // The rectangle gives 380 - 20 = 360 by 240 - 20 = 220, the frame's own size and style, so the
  // client areas can differ by the menu row alone.
  HWND plain = MakeTop(u"plain", WS_OVERLAPPEDWINDOW | WS_VISIBLE, {20, 20, 380, 240});
  RECT withBar, without;
  GetClientRect(frame, &withBar);
  GetClientRect(plain, &without);
  EXPECT_EQ(without.bottom - withBar.bottom, GetSystemMetrics(SM_CYMENU));
  EXPECT_EQ(withBar.right, without.right);

  POINT file = ItemCenter(0);
  // The client origin on the screen is the edge between the bar and the client area: the item's
  // centre must lie above it, and a point 5 pixels below it must be client.
  POINT clientTop{0, 0};
  ClientToScreen(frame, &clientTop);
  EXPECT_LT(file.y, clientTop.y);
  EXPECT_EQ(SendMessageW(frame, WM_NCHITTEST, 0, MAKELPARAM(file.x, file.y)), HTMENU);
  EXPECT_EQ(SendMessageW(frame, WM_NCHITTEST, 0, MAKELPARAM(file.x, clientTop.y + 5)), HTCLIENT);
  // Items lie left to right without overlapping.
  RECT a{}, b{};
  GetMenuItemRect(frame, bar, 0, &a);
  GetMenuItemRect(frame, bar, 1, &b);
  EXPECT_EQ(a.right, b.left);
  // The bar has five items, so position 9 fails; so does a valid position asked of a window that
  // does not have this menu.
  EXPECT_FALSE(GetMenuItemRect(frame, bar, 9, &a));
  EXPECT_FALSE(GetMenuItemRect(plain, bar, 0, &a));

  // Taking the menu away gives the row back; setting one takes it again.
  HMENU kept = GetMenu(frame);
  // SetMenu with null detaches the menu without destroying it, which is why the same handle can be
  // put back below.
  ASSERT_TRUE(SetMenu(frame, nullptr));
  RECT after;
  GetClientRect(frame, &after);
  EXPECT_EQ(after.bottom, without.bottom);
  EXPECT_EQ(SendMessageW(frame, WM_NCHITTEST, 0, MAKELPARAM(file.x, file.y)), HTCLIENT);
  ASSERT_TRUE(SetMenu(frame, kept));
  GetClientRect(frame, &after);
  EXPECT_EQ(after.bottom, withBar.bottom);
}

TEST_F(MenuBarTest, KeysDriveTheBarAndItsPopups)
{
  struct Case {
    const char* what;
    // An inner list of one entry is a plain key press; with two, the first is held while the
    // second is pressed. For the grayed case: Alt selects File, Left wraps to Help, Left again
    // reaches Locked, Enter opens nothing, Right returns to Help, and two Enters open it and
    // choose About.
    std::vector<std::vector<BYTE>> keys;  // a key, or modifiers then the key
    // An empty list means that the keys must produce no command at all.
    std::vector<WPARAM> expected;
  } cases[] = {
      {"Alt, Enter opens File with Open selected", {{VK_MENU}, {VK_RETURN}, {VK_RETURN}}, {kOpen}},
      {"F10 as Alt", {{VK_F10}, {VK_DOWN}, {VK_DOWN}, {VK_RETURN}}, {kSave}},
      {"Right moves along the bar", {{VK_MENU}, {VK_RIGHT}, {VK_DOWN}, {VK_DOWN}, {VK_RETURN}}, {kCopy}},
      {"Left wraps to the last item", {{VK_MENU}, {VK_LEFT}, {VK_RETURN}, {VK_RETURN}}, {kAbout}},
      {"Right in a pop-up opens the next one", {{VK_MENU}, {VK_RETURN}, {VK_RIGHT}, {VK_RETURN}}, {kCut}},
      {"Left in a pop-up opens the previous one",
       {{VK_MENU}, {VK_RIGHT}, {VK_RETURN}, {VK_LEFT}, {VK_RETURN}},
       {kOpen}},
      {"Right enters a sub-menu first", {{VK_MENU}, {VK_RETURN}, {VK_UP}, {VK_RIGHT}, {VK_RETURN}}, {kRecent1}},
      {"Escape steps back to the bar",
       {{VK_MENU}, {VK_RETURN}, {VK_ESCAPE}, {VK_RIGHT}, {VK_RETURN}, {VK_RETURN}},
       {kCut}},
      {"Escape twice leaves", {{VK_MENU}, {VK_RETURN}, {VK_ESCAPE}, {VK_ESCAPE}}, {}},
      {"Alt again leaves", {{VK_MENU}, {VK_MENU}}, {}},
      {"a command on the bar", {{VK_MENU}, {VK_RIGHT}, {VK_RIGHT}, {VK_RETURN}}, {kGo}},
      {"a grayed pop-up does not open",
       {{VK_MENU}, {VK_LEFT}, {VK_LEFT}, {VK_RETURN}, {VK_RIGHT}, {VK_RETURN}, {VK_RETURN}},
       {kAbout}},
      {"Alt+letter opens that item", {{VK_MENU, 'H'}, {VK_RETURN}}, {kAbout}},
      {"Alt+letter of a bar command", {{VK_MENU, 'G'}}, {kGo}},
      {"letters in the bar open items", {{VK_MENU}, {'H'}, {VK_RETURN}}, {kAbout}},
      {"an unknown Alt+letter does nothing", {{VK_MENU, 'Q'}, {VK_RETURN}}, {}},
  };
  InputInjector in;
  // The cases share one frame, so each must leave the menu closed or its successor's keys would go
  // to the wrong place.
  for (const Case& c : cases) {
    ClearLog();
    for (const auto& k : c.keys) {
      if (k.size() == 1)
        in.Key(k[0]);
      else
        in.Chord({k[0]}, k[1]);
    }
    // The whole key sequence is injected before pumping. The second pass gives messages posted
    // while the keys were handled a chance to arrive.
    Pump();
    Pump();
    EXPECT_EQ(Commands(), c.expected) << c.what;
    EXPECT_EQ(FindWindowW(WC_MENUW, nullptr), nullptr) << c.what;
  }
}

TEST_F(MenuBarTest, KeysInAChildReachTheFramesBar)
{
  // Focus is in the child, so the keys are addressed to it, yet the bar of its top-level window
  // must react.
  HWND child = MakeChild(frame, 9, {10, 10, 100, 40});
  SetFocus(child);
  Pump();
  ClearLog();
  InputInjector in;
  in.Chord({VK_MENU}, 'H');
  in.Key(VK_RETURN);
  // F10 selects File, the first Enter opens it with Open selected and the second chooses it, hence
  // kOpen after kAbout.
  in.Key(VK_F10);
  in.Key(VK_RETURN);
  in.Key(VK_RETURN);
  Pump();
  Pump();
  EXPECT_EQ(Commands(), (std::vector<WPARAM>{kAbout, kOpen}));
  // A window without a menu bar ignores the keys.
  HWND plain = MakeTop(u"plain");
  SetFocus(plain);
  Pump();
  ClearLog();
  in.Key(VK_MENU);
  in.Chord({VK_MENU}, 'F');
  Pump();
  EXPECT_TRUE(Messages(plain, {WM_ENTERMENULOOP}).empty());
}

TEST_F(MenuBarTest, CyrillicMnemonicsAndTheOwnersMessages)
{
  InputInjector in;
  in.Key(VK_MENU);
  // The lower-case letter must match the upper-case mnemonic. It opens the pop-up with Cut
  // selected, so Down lands on Copy.
  in.Char(u'п');  // Правка
  in.Key(VK_DOWN);
  in.Key(VK_RETURN);
  Pump();
  Pump();
  EXPECT_EQ(Commands(), std::vector<WPARAM>{kCopy});
  auto seq = Messages(frame, {WM_ENTERMENULOOP, WM_INITMENU, WM_INITMENUPOPUP, WM_EXITMENULOOP, WM_COMMAND});
  // The loop must be reported as ended before the command arrives, and with one pop-up opened
  // there is exactly one WM_INITMENUPOPUP.
  std::vector<UINT> want{WM_ENTERMENULOOP, WM_INITMENU, WM_INITMENUPOPUP, WM_EXITMENULOOP, WM_COMMAND};
  EXPECT_EQ(seq, want);
  // FALSE marks a menu of the window's bar; TRUE would mean a tracked shortcut menu.
  EXPECT_EQ(Entries(WM_ENTERMENULOOP)[0].wParam, static_cast<WPARAM>(FALSE));
  EXPECT_EQ(reinterpret_cast<HMENU>(Entries(WM_INITMENU)[0].wParam), bar);
  auto popup = Entries(WM_INITMENUPOPUP)[0];
  EXPECT_EQ(reinterpret_cast<HMENU>(popup.wParam), GetSubMenu(bar, 1));
  EXPECT_EQ(LOWORD(popup.lParam), 1);
  // Alt highlighted File, the letter moved to Правка, then the menu ended.
  std::vector<std::pair<WORD, bool>> bars;
  // Selections inside the pop-up carry its own handle in lParam and are skipped. For an item that
  // opens a pop-up, the low word is its position rather than a command id.
  for (const auto& e : Entries(WM_MENUSELECT))
    if (reinterpret_cast<HMENU>(e.lParam) == bar)
      bars.push_back({LOWORD(e.wParam), (HIWORD(e.wParam) & MF_POPUP) != 0});
  EXPECT_EQ(bars, (std::vector<std::pair<WORD, bool>>{{0, true}, {1, true}}));
  auto selects = Entries(WM_MENUSELECT);
  // Flags of 0xFFFF with a null menu handle are the standard sign that the menu has closed.
  EXPECT_EQ(HIWORD(selects.back().wParam), 0xFFFF);
  EXPECT_EQ(selects.back().lParam, 0);
}

TEST_F(MenuBarTest, TheMouseOpensSwitchesAndChooses)
{
  // Steps run as the menus open: each WM_INITMENUPOPUP posts the next step.
  std::vector<std::function<void()>> steps;
  size_t next = 0;
  // The step is posted, not run at once, because WM_INITMENUPOPUP comes before the pop-up is on
  // the screen. Returning false leaves the normal handling in place.
  SetHandler(frame, [&](HWND hwnd, UINT msg, WPARAM, LPARAM, LRESULT&) {
    if (msg == WM_INITMENUPOPUP)
      PostMessageW(hwnd, kAct, 0, 0);
    if (msg == kAct && next < steps.size())
      steps[next++]();
    return false;
  });
  // Looks for the menu window at the time of the call, so a step gets the pop-up that is open when
  // it runs.
  auto firstRowOfOpenMenu = [] {
    RECT wr{};
    GetWindowRect(FindWindowW(WC_MENUW, nullptr), &wr);
    return POINT{wr.left + 20, wr.top + 8};
  };
  // Press on Edit; the pop-up opens; move over File (its pop-up replaces
  // Edit's); click its first row.
  steps = {[&] { InputInjector().MouseMove(ItemCenter(0)); }, [&] { InputInjector().Click(firstRowOfOpenMenu()); }};
  // This click opens Edit, which triggers step 0; the move opens File, which triggers step 1; the
  // click there chooses Open.
  InputInjector().Click(ItemCenter(1));
  Pump();
  Pump();
  EXPECT_EQ(Commands(), std::vector<WPARAM>{kOpen});
  auto popups = Entries(WM_INITMENUPOPUP);
  ASSERT_EQ(popups.size(), 2u);
  EXPECT_EQ(reinterpret_cast<HMENU>(popups[0].wParam), GetSubMenu(bar, 1));
  EXPECT_EQ(reinterpret_cast<HMENU>(popups[1].wParam), GetSubMenu(bar, 0));

  // A second press on the item that opened the pop-up closes it.
  ClearLog();
  // The first part left the index at 2. Without the reset, the one new step would be passed over
  // and the second click would not come.
  next = 0;
  steps = {[&] { InputInjector().Click(ItemCenter(4)); }};
  InputInjector().Click(ItemCenter(4));
  Pump();
  Pump();
  EXPECT_TRUE(Commands().empty());
  EXPECT_EQ(FindWindowW(WC_MENUW, nullptr), nullptr);
  // One exit shows that the second click closed the menu and did not open it again.
  EXPECT_EQ(Messages(frame, {WM_EXITMENULOOP}).size(), 1u);

  // A press on a command of the bar sends it at once.
  ClearLog();
  InputInjector().Click(ItemCenter(2));
  Pump();
  Pump();
  EXPECT_EQ(Commands(), std::vector<WPARAM>{kGo});
}

TEST_F(MenuBarTest, APictureOfAnOpenBarMenu)
{
  SetHandler(frame, [&](HWND hwnd, UINT msg, WPARAM, LPARAM, LRESULT&) {
    if (msg == WM_INITMENUPOPUP)
      PostMessageW(hwnd, kAct, 0, 0);
    if (msg == kAct) {
      const char* binary = std::getenv("PROJECT_BINARY_DIR");
      std::filesystem::path dir = binary ? std::filesystem::path(binary) / "artifacts"
                                         : std::filesystem::temp_directory_path() / "platform_user_artifacts";
      std::filesystem::create_directories(dir);
      std::filesystem::path png = dir / "user_menubar.png";
      // Paints the pop-up now, so that the saved screen contains it.
      UpdateWindow(FindWindowW(WC_MENUW, nullptr));
      EXPECT_TRUE(win::user::SaveScreenToPng(png.string().c_str()));
      EXPECT_GT(std::filesystem::file_size(png), 500u);
      // The first Escape closes the pop-up and the second leaves the bar; otherwise the menu would
      // stay open, waiting for input.
      InputInjector().Key(VK_ESCAPE);
      InputInjector().Key(VK_ESCAPE);
    }
    return false;
  });
  InputInjector in;
  in.Key(VK_MENU);
  in.Key(VK_RIGHT);
  // Down on a bar item opens its pop-up, here Edit, which sets the handler above going.
  in.Key(VK_DOWN);
  Pump();
  Pump();
  EXPECT_TRUE(Commands().empty());
}

}  // namespace
