// Input: injected keys and mouse actions through the queue to focus and
// capture, key state, characters, activation, double clicks and the
// keyboard hook.
#include "standin/InputInjector.h"
#include "user_fixture.h"

using namespace usertest;
using win::user::InputInjector;

namespace {

// Tests inject input with `in`, let Pump retrieve and dispatch it, then compare the shared message
// log with what each window should have seen. The log is usually cleared after setup, so that
// creation and activation messages do not mix with the input under test.
class InputTest : public UserTest {
protected:
  // Copies one window's keyboard messages, in log order, while holding the log's lock, so callers
  // can examine the result without it. The range takes in key, character and system key messages.
  std::vector<Logged> Keys(HWND h)
  {
    std::vector<Logged> out;
    std::lock_guard g(LogLock());
    for (auto& l : Log())
      if (l.hwnd == h && l.msg >= WM_KEYFIRST && l.msg <= WM_KEYLAST)
        out.push_back(l);
    return out;
  }
  // Joins the WM_CHAR codes in order. WM_SYSCHAR is left out, so characters typed with Alt do not
  // appear.
  std::u16string Chars(HWND h)
  {
    std::u16string s;
    for (auto& l : Keys(h))
      if (l.msg == WM_CHAR)
        s += static_cast<char16_t>(l.wParam);
    return s;
  }
  InputInjector in;
};

TEST_F(InputTest, KeysReachTheFocusAsKeyAndCharacterMessages)
{
  HWND top = MakeTop();
  HWND a = MakeChild(top, 1, {0, 0, 50, 20});
  SetFocus(a);
  Pump();
  ClearLog();
  in.Key('A');
  in.Chord({VK_SHIFT}, 'B');
  in.Key('1');
  in.Text(u"Жё");
  Pump();
  EXPECT_EQ(Chars(a), u"aB1Жё");
  auto keys = Keys(a);
  // The first three entries belong to the first key: press, character, release.
  ASSERT_GE(keys.size(), 3u);
  EXPECT_EQ(keys[0].msg, static_cast<UINT>(WM_KEYDOWN));
  // A key message carries the virtual key, 'A', even though the character it produces without
  // Shift is 'a'.
  EXPECT_EQ(keys[0].wParam, static_cast<WPARAM>('A'));
  EXPECT_EQ(keys[1].msg, static_cast<UINT>(WM_CHAR));
  EXPECT_EQ(keys[2].msg, static_cast<UINT>(WM_KEYUP));
  EXPECT_TRUE(HIWORD(keys[2].lParam) & KF_UP);
  EXPECT_TRUE(Keys(top).empty());
}

TEST_F(InputTest, KeysTypedAfterAFocusChangeGoToTheNewFocus)
{
  HWND top = MakeTop();
  HWND a = MakeChild(top, 1, {0, 0, 50, 20});
  HWND b = MakeChild(top, 2, {0, 30, 50, 50});
  // Returning false after moving the focus leaves the message to its usual handling.
  SetHandler(a, [b](HWND, UINT msg, WPARAM w, LPARAM, LRESULT&) {
    if (msg == WM_KEYDOWN && w == VK_TAB)
      SetFocus(b);
    return false;
  });
  SetFocus(a);
  Pump();
  ClearLog();
  // Both keys are queued before anything runs.
  in.Key(VK_TAB);
  in.Key('X');
  Pump();
  // A key's target is chosen when it is retrieved, not when it is injected: X was queued while a
  // had the focus, yet b receives it.
  EXPECT_EQ(Chars(b), u"x");
  // Tab's character still goes to a, the window its key press was addressed to, although the focus
  // has moved on by then.
  EXPECT_EQ(Chars(a), u"\t");
  EXPECT_EQ(GetFocus(), b);
}

TEST_F(InputTest, FocusChangesAreAnnounced)
{
  HWND top = MakeTop();
  HWND a = MakeChild(top, 1, {0, 0, 50, 20});
  HWND b = MakeChild(top, 2, {0, 30, 50, 50});
  SetFocus(a);
  ClearLog();
  EXPECT_EQ(SetFocus(b), a);
  auto kill = Entries(WM_KILLFOCUS);
  auto set = Entries(WM_SETFOCUS);
  ASSERT_EQ(kill.size(), 1u);
  ASSERT_EQ(set.size(), 1u);
  EXPECT_EQ(kill[0].hwnd, a);
  // Each message names the other window: the one losing the focus learns who gets it, and the one
  // gaining it learns who had it.
  EXPECT_EQ(reinterpret_cast<HWND>(kill[0].wParam), b);
  EXPECT_EQ(set[0].hwnd, b);
  EXPECT_EQ(reinterpret_cast<HWND>(set[0].wParam), a);
  // Not into a disabled window; hiding the focus gives it to the parent.
  EnableWindow(a, FALSE);
  EXPECT_EQ(SetFocus(a), nullptr);
  EXPECT_EQ(GetFocus(), b);
  ShowWindow(b, SW_HIDE);
  EXPECT_EQ(GetFocus(), top);
  // Destroying the parent takes the focused window with it, so no window is left with the focus.
  DestroyWindow(top);
  EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(InputTest, KeyStateFollowsTheMessagesRetrieved)
{
  HWND top = MakeTop();
  SetFocus(top);
  Pump();
  in.KeyDown(VK_SHIFT);
  // The asynchronous state changes at injection, while GetKeyState changes only when the key
  // message is retrieved. Pumping before these two checks would hide the difference.
  EXPECT_LT(GetAsyncKeyState(VK_SHIFT), 0);
  EXPECT_GE(GetKeyState(VK_SHIFT), 0);  // not yet retrieved
  Pump();
  EXPECT_LT(GetKeyState(VK_SHIFT), 0);
  in.KeyUp(VK_SHIFT);
  Pump();
  EXPECT_GE(GetKeyState(VK_SHIFT), 0);
  // Caps Lock toggles.
  SHORT before = GetKeyState(VK_CAPITAL) & 1;
  in.Key(VK_CAPITAL);
  Pump();
  // The low bit is the toggle state; the sign bit tested above says whether the key is down.
  EXPECT_NE(GetKeyState(VK_CAPITAL) & 1, before);
  // A second press puts the toggle back, so later tests do not type in capitals.
  in.Key(VK_CAPITAL);
  Pump();
}

TEST_F(InputTest, AltMakesSystemKeys)
{
  HWND top = MakeTop();
  SetFocus(top);
  Pump();
  ClearLog();
  in.Chord({VK_MENU}, 'F');
  Pump();
  auto seq = Messages(top, {WM_KEYDOWN, WM_SYSKEYDOWN, WM_SYSCHAR, WM_CHAR});
  // Alt's own press comes first, then F's press and its character. With Alt held, no plain
  // WM_KEYDOWN or WM_CHAR appears.
  EXPECT_EQ(seq, (std::vector<UINT>{WM_SYSKEYDOWN, WM_SYSKEYDOWN, WM_SYSCHAR}));
  auto sys = Entries(WM_SYSKEYDOWN);
  ASSERT_EQ(sys.size(), 2u);
  EXPECT_TRUE(HIWORD(sys[1].lParam) & KF_ALTDOWN);
}

// A nonzero return stops the key from reaching the window. Everything else is passed along the
// hook chain.
LRESULT CALLBACK EatF9(int code, WPARAM vk, LPARAM l)
{
  if (code == HC_ACTION && vk == VK_F9)
    return 1;
  return CallNextHookEx(nullptr, code, vk, l);
}

TEST_F(InputTest, AKeyboardHookCanEatKeys)
{
  HWND top = MakeTop();
  SetFocus(top);
  Pump();
  HHOOK h = SetWindowsHookExW(WH_KEYBOARD, EatF9, nullptr, GetCurrentThreadId());
  ClearLog();
  in.Key(VK_F9);
  in.Key(VK_F1);
  Pump();
  // Removed before the checks, so a failed assertion cannot leave the hook installed for later
  // tests.
  UnhookWindowsHookEx(h);
  auto downs = Entries(WM_KEYDOWN);
  ASSERT_EQ(downs.size(), 1u);
  EXPECT_EQ(downs[0].wParam, static_cast<WPARAM>(VK_F1));
}

TEST_F(InputTest, ClicksGoToTheWindowUnderTheCursorOrToTheCapture)
{
  HWND top = MakeTop(u"t", WS_POPUP | WS_VISIBLE, {100, 100, 300, 300});
  HWND a = MakeChild(top, 1, {0, 0, 50, 50});
  HWND b = MakeChild(top, 2, {100, 100, 150, 150});
  Pump();
  ClearLog();
  in.KeyDown(VK_CONTROL);
  in.Click(InputInjector::ClientPoint(a, 10, 20));
  Pump();
  auto downs = Entries(WM_LBUTTONDOWN);
  ASSERT_EQ(downs.size(), 1u);
  EXPECT_EQ(downs[0].hwnd, a);
  EXPECT_EQ(GET_X_LPARAM(downs[0].lParam), 10);
  EXPECT_EQ(GET_Y_LPARAM(downs[0].lParam), 20);
  EXPECT_EQ(downs[0].wParam, static_cast<WPARAM>(MK_LBUTTON | MK_CONTROL));
  auto ups = Entries(WM_LBUTTONUP);
  ASSERT_EQ(ups.size(), 1u);
  // The mask describes the state after the event: the left button is already up, while Ctrl is
  // still held.
  EXPECT_EQ(ups[0].wParam, static_cast<WPARAM>(MK_CONTROL));
  in.KeyUp(VK_CONTROL);
  // With the capture, b's area still goes to a, in a's coordinates.
  SetCapture(a);
  ClearLog();
  in.MouseMove(InputInjector::ClientPoint(b, 5, 5));
  in.MouseDown();
  Pump();
  auto moves = Entries(WM_MOUSEMOVE);
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0].hwnd, a);
  // b starts 100 pixels to the right of a, so x = 5 in b is x = 105 in a.
  EXPECT_EQ(GET_X_LPARAM(moves[0].lParam), 105);
  EXPECT_TRUE(Messages(b).empty());
  ReleaseCapture();
  auto changed = Entries(WM_CAPTURECHANGED);
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0].hwnd, a);
  ClearLog();
  // The button has been down since before the capture was released. With the capture gone, the
  // release goes to the window under the cursor, which is b.
  in.MouseUp();
  Pump();
  EXPECT_EQ(Messages(b, {WM_LBUTTONUP}).size(), 1u);
}

TEST_F(InputTest, DoubleClicksNeedTheClassStyle)
{
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  // No CS_DBLCLKS style is set. The shared recording procedure still logs this window's messages,
  // so both windows can be compared.
  wc.lpfnWndProc = RecordingProc;
  wc.lpszClassName = u"NoDoubleClicks";
  RegisterClassExW(&wc);
  HWND top = MakeTop(u"t", WS_POPUP | WS_VISIBLE, {0, 0, 200, 100});
  // Starts at x = 100, clear of the point (10, 10) that is clicked in the parent.
  HWND plain = CreateWindowExW(0, u"NoDoubleClicks", u"", WS_CHILD | WS_VISIBLE, 100, 0, 100, 100, top, nullptr,
                               nullptr, nullptr);
  Pump();
  ClearLog();
  in.DoubleClick(InputInjector::ClientPoint(top, 10, 10));
  in.DoubleClick(InputInjector::ClientPoint(plain, 10, 10));
  Pump();
  EXPECT_EQ(Messages(top, {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}), (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}));
  // Without the style the second press arrives as another ordinary button press.
  EXPECT_EQ(Messages(plain, {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}), (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONDOWN}));
}

TEST_F(InputTest, AClickActivatesAndADisabledOwnerTakesNone)
{
  HWND first = MakeTop(u"first", WS_OVERLAPPEDWINDOW | WS_VISIBLE, {0, 0, 200, 200});
  HWND second = MakeTop(u"second", WS_OVERLAPPEDWINDOW | WS_VISIBLE, {300, 0, 500, 200});
  Pump();
  EXPECT_EQ(GetActiveWindow(), second);
  ClearLog();
  in.Click(InputInjector::ClientCenter(first));
  Pump();
  EXPECT_EQ(GetActiveWindow(), first);
  EXPECT_EQ(GetFocus(), first);
  auto act = Entries(WM_ACTIVATE);
  // The window losing activation is told first, then the one gaining it.
  ASSERT_EQ(act.size(), 2u);
  EXPECT_EQ(act[0].hwnd, second);
  EXPECT_EQ(LOWORD(act[0].wParam), WA_INACTIVE);
  EXPECT_EQ(act[1].hwnd, first);
  EXPECT_EQ(LOWORD(act[1].wParam), WA_CLICKACTIVE);
  EXPECT_EQ(Messages(first, {WM_MOUSEACTIVATE, WM_LBUTTONDOWN}), (std::vector<UINT>{WM_MOUSEACTIVATE, WM_LBUTTONDOWN}));
  // An owned popup over a disabled owner, as a modal dialog has it.
  HWND popup = MakeTop(u"modal", WS_POPUP | WS_VISIBLE, {250, 250, 350, 350}, first);
  EnableWindow(first, FALSE);
  Pump();
  ClearLog();
  in.Click(InputInjector::ClientPoint(first, 5, 5));
  Pump();
  EXPECT_TRUE(Messages(first, {WM_LBUTTONDOWN, WM_LBUTTONUP}).empty());
  EXPECT_EQ(GetActiveWindow(), popup);
  // The owner stays under its popup when activated.
  EnableWindow(first, TRUE);
  SetActiveWindow(first);
  // GW_HWNDNEXT is the window just below in the stacking order, so the popup is still directly
  // above its owner.
  EXPECT_EQ(GetWindow(popup, GW_HWNDNEXT), first);
}

TEST_F(InputTest, TheWheelGoesToTheFocusAndUpToItsParent)
{
  HWND top = MakeTop();
  HWND a = MakeChild(top, 1, {0, 0, 50, 20});
  SetFocus(a);
  Pump();
  ClearLog();
  in.Wheel(-WHEEL_DELTA);
  Pump();
  auto wheels = Entries(WM_MOUSEWHEEL);
  ASSERT_EQ(wheels.size(), 2u);  // the child passes it on
  // The focused child is asked first; its default handling then hands the message to the parent.
  EXPECT_EQ(wheels[0].hwnd, a);
  EXPECT_EQ(wheels[1].hwnd, top);
  EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheels[0].wParam), -WHEEL_DELTA);
}

}  // namespace

namespace {

TEST_F(InputTest, RightClickAndTheMenuKeysAskForTheContextMenuUpTheParents)
{
  HWND top = MakeTop(u"top", WS_OVERLAPPEDWINDOW | WS_VISIBLE, {20, 20, 320, 240});
  HWND child = MakeChild(top, 5, {10, 10, 110, 90});
  Pump();
  // The menu keys pressed later go to the focused window, so the child needs the focus for that
  // half of the test.
  SetFocus(child);
  Pump();
  ClearLog();
  POINT at{0, 0};
  ClientToScreen(child, &at);
  // The point (30, 20) lies well inside the 100 by 80 child. It is kept in screen coordinates
  // because WM_CONTEXTMENU reports those.
  at.x += 30;
  at.y += 20;
  in.Click(at, InputInjector::Button::Right);
  Pump();
  // The child's default handling asks it, then its parent; both with the
  // child as the window and the click's screen point.
  auto asked = Entries(WM_CONTEXTMENU);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].hwnd, child);
  EXPECT_EQ(asked[1].hwnd, top);
  for (const Logged& l : asked) {
    EXPECT_EQ(reinterpret_cast<HWND>(l.wParam), child);
    EXPECT_EQ(GET_X_LPARAM(l.lParam), at.x);
    EXPECT_EQ(GET_Y_LPARAM(l.lParam), at.y);
  }
  // A window that shows its own menu stops the message.
  SetHandler(child, [](HWND, UINT msg, WPARAM, LPARAM, LRESULT& r) {
    if (msg != WM_CONTEXTMENU)
      return false;
    r = 0;
    return true;
  });
  ClearLog();
  in.Key(VK_APPS);
  in.Chord({VK_SHIFT}, VK_F10);
  Pump();
  asked = Entries(WM_CONTEXTMENU);
  // Again two messages, but now one for each key: the child's handler ends the message, so the
  // parent is not asked.
  ASSERT_EQ(asked.size(), 2u);
  for (const Logged& l : asked) {
    EXPECT_EQ(l.hwnd, child);
    // A request from the keyboard has no mouse position, and (-1, -1) marks that.
    EXPECT_EQ(l.lParam, MAKELPARAM(-1, -1));
  }
  // F10 alone still opens the menu bar, not a context menu.
  ClearLog();
  in.Key(VK_F10);
  Pump();
  EXPECT_TRUE(Entries(WM_CONTEXTMENU).empty());
}

}  // namespace
