// Keyboard and mouse: focus, activation, capture, key state, the system's
// input queue (SendInput and the test injector) and delivery to windows.
#include <algorithm>
#include <cstdlib>

#include "standin/InputInjector.h"
#include "user_internal.h"
#include "win/thread.h"

namespace win::user::detail {

// Input goes in two steps: the Inject functions update the shared state returned here and put a
// RawInput on the target thread's queue, then DeliverInput turns it into a message when that
// thread takes it. The functions here hold WindowLock while they touch the state, but drop it
// before they send focus, activation or capture messages, whose handlers may call back in. The
// object is created on first use and not deleted, so it stays usable while the process shuts down.
InputState& Input()
{
  static auto* state = new InputState;
  return *state;
}

namespace {

// True only while DeliverInput activates a window because of a click; SetActiveWindow reads it to
// choose WA_CLICKACTIVE over WA_ACTIVE. It is per thread, so an activation made by another thread
// meanwhile is not reported as a click.
thread_local bool clickActivation = false;

// Focus and activation news for a window of another thread must not block
// on that thread: it gets them when it pumps.
LRESULT Tell(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  auto w = Find(hwnd);
  if (!w)
    return 0;
  // On the same thread the handler runs before Tell returns and may destroy windows or move the
  // focus. That is why callers test IsWindow or read the state again after a Tell.
  if (w->thread == GetCurrentThreadId())
    return SendMessageW(hwnd, msg, wParam, lParam);
  SendNotifyMessageW(hwnd, msg, wParam, lParam);
  return 0;
}

// True when h is the window going away or lies inside it. A null h gives false, so an unset focus,
// capture or caret window needs no test of its own.
bool Going(HWND going, HWND h) { return h && (h == going || IsDescendant(going, h)); }

bool Activatable(const Window& w)
{
  return (w.style & WS_VISIBLE) && !(w.style & WS_DISABLED) && !w.destroying && !w.destroyed &&
         !(w.exStyle & WS_EX_NOACTIVATE);
}

// Builds the MK_ flags from asyncKeys, so the caller must hold WindowLock. Left button and Shift
// held together give 0x0001 | 0x0004 = 0x0005.
WORD MouseKeys()
{
  auto& in = Input();
  WORD k = 0;
  if (in.asyncKeys[VK_LBUTTON] & 0x80)
    k |= MK_LBUTTON;
  if (in.asyncKeys[VK_RBUTTON] & 0x80)
    k |= MK_RBUTTON;
  if (in.asyncKeys[VK_MBUTTON] & 0x80)
    k |= MK_MBUTTON;
  if (in.asyncKeys[VK_SHIFT] & 0x80)
    k |= MK_SHIFT;
  if (in.asyncKeys[VK_CONTROL] & 0x80)
    k |= MK_CONTROL;
  return k;
}

// Sets a key's state in a table (down bit, toggle on press), with the
// side-neutral key of VK_LSHIFT and the like.
void SetKey(BYTE* table, BYTE vk, bool down)
{
  auto set = [&](BYTE k) {
    if (down) {
      // The toggle bit flips only on the change from up to down, so auto-repeat leaves it alone:
      // 0x00 becomes 0x81 on the press, stays 0x81 on repeats and is 0x01 after the release. The
      // next press gives 0x80.
      if (!(table[k] & 0x80))
        table[k] ^= 0x01;
      table[k] |= 0x80;
    } else {
      table[k] &= static_cast<BYTE>(~0x80);
    }
  };
  set(vk);
  static constexpr BYTE kSides[][3] = {
      {VK_LSHIFT, VK_RSHIFT, VK_SHIFT}, {VK_LCONTROL, VK_RCONTROL, VK_CONTROL}, {VK_LMENU, VK_RMENU, VK_MENU}};
  for (const auto& s : kSides) {
    if (vk == s[0] || vk == s[1]) {
      // The neutral key goes down with either side but comes up only when both sides are up. With
      // both Shift keys held, releasing VK_LSHIFT leaves VK_SHIFT down until VK_RSHIFT is released
      // too.
      if (down)
        set(s[2]);
      else if (!(table[s[0]] & 0x80) && !(table[s[1]] & 0x80))
        set(s[2]);
    }
  }
}

DWORD ThreadOfWindow(HWND h)
{
  auto w = Find(h);
  return w ? w->thread : 0;
}

// Appends the input under the queue's own mutex. A thread without a queue loses the input, and no
// error is reported.
void Queue(DWORD thread, const RawInput& raw)
{
  auto q = QueueOf(thread);
  if (!q)
    return;
  std::lock_guard lock(q->mutex);
  q->input.push_back(raw);
  q->Touch();
}

// The top-level window under a point by geometry alone (input routing).
HWND TopLevelAt(POINT pt)
{
  Guard g(WindowLock());
  // The first match wins, so this relies on the desktop's children being listed topmost first.
  for (HWND h : Find(Desktop())->children) {
    auto w = Find(h);
    if (!w || !(w->style & WS_VISIBLE))
      continue;
    POINT o = WindowOrigin(*w);
    // The window's size is laid out from its screen origin. PtInRect leaves out the right and
    // bottom edges, so a window at 100 that is 50 wide covers x from 100 to 149.
    RECT r{o.x, o.y, o.x + (w->rect.right - w->rect.left), o.y + (w->rect.bottom - w->rect.top)};
    if (PtInRect(&r, pt) && InShape(*w, pt))
      return h;
  }
  return nullptr;
}

// Updates the asynchronous key table at once, then queues the key for the thread of the focus
// window, or of the active window if nothing has the focus. With neither, the key still changes
// the table but is not queued. The unit argument matters only for VK_PACKET, where it is the
// UTF-16 character being typed.
void InjectKey(BYTE vk, WORD scan, bool up, bool extended, char16_t unit)
{
  RawInput raw;
  DWORD thread = 0;
  {
    Guard g(WindowLock());
    auto& in = Input();
    // Read before SetKey changes the table, because a press of a key that was already down must be
    // marked as a repeat.
    bool wasDown = (in.asyncKeys[vk] & 0x80) != 0;
    // VK_PACKET stands for a character and not a physical key, so it leaves no down or toggle
    // state behind.
    if (vk != VK_PACKET)
      SetKey(in.asyncKeys, vk, !up);
    bool alt = (in.asyncKeys[VK_MENU] & 0x80) != 0;
    bool ctrl = (in.asyncKeys[VK_CONTROL] & 0x80) != 0;
    // Alt without Ctrl makes a system key, and so do F10 and the Alt key itself. Ctrl+Alt
    // combinations stay ordinary WM_KEYDOWN and WM_KEYUP messages.
    bool sys = (alt && !ctrl) || vk == VK_F10 || ((vk == VK_MENU || vk == VK_LMENU || vk == VK_RMENU) && !ctrl);
    if (up && (vk == VK_MENU || vk == VK_LMENU || vk == VK_RMENU))
      sys = !ctrl;
    raw.mouse = false;
    raw.message = up ? (sys ? WM_SYSKEYUP : WM_KEYUP) : (sys ? WM_SYSKEYDOWN : WM_KEYDOWN);
    raw.vk = vk;
    raw.scan = vk == VK_PACKET ? unit : scan;
    // The flags form the high word of the message's lParam. Scan code 0x41 gives 0x0041 on a first
    // press and 0xC041 on release, where KF_UP and KF_REPEAT are both set; DeliverInput turns
    // these into 0x00410001 and 0xC0410001.
    DWORD flags = scan & 0xFF;
    if (extended)
      flags |= KF_EXTENDED;
    if (alt && !(up && vk == VK_MENU))
      flags |= KF_ALTDOWN;
    if (!up && wasDown)
      flags |= KF_REPEAT;
    if (up)
      flags |= KF_UP | KF_REPEAT;
    raw.keyFlags = flags;
    raw.pt = in.cursor;
    raw.time = Now();
    HWND target = in.focus ? in.focus : in.active;
    thread = target ? ThreadOfWindow(target) : 0;
  }
  if (thread)
    Queue(thread, raw);
}

// Records the button, takes the cursor position as it stands, and queues the event for the thread
// of the target window. Callers therefore move the cursor first. The exact window and the hit test
// are worked out later, in DeliverInput.
void InjectMouse(UINT message, int wheel)
{
  RawInput raw;
  DWORD thread = 0;
  {
    Guard g(WindowLock());
    auto& in = Input();
    switch (message) {
    case WM_LBUTTONDOWN:
      SetKey(in.asyncKeys, VK_LBUTTON, true);
      break;
    case WM_LBUTTONUP:
      SetKey(in.asyncKeys, VK_LBUTTON, false);
      break;
    case WM_RBUTTONDOWN:
      SetKey(in.asyncKeys, VK_RBUTTON, true);
      break;
    case WM_RBUTTONUP:
      SetKey(in.asyncKeys, VK_RBUTTON, false);
      break;
    case WM_MBUTTONDOWN:
      SetKey(in.asyncKeys, VK_MBUTTON, true);
      break;
    case WM_MBUTTONUP:
      SetKey(in.asyncKeys, VK_MBUTTON, false);
      break;
    default:
      break;
    }
    raw.mouse = true;
    raw.message = message;
    raw.wheel = wheel;
    raw.pt = in.cursor;
    raw.time = Now();
    // Taken after SetKey, so a button-down event includes its own button and a button-up event no
    // longer does.
    raw.buttons = MouseKeys();
  }
  HWND target;
  {
    Guard g(WindowLock());
    auto& in = Input();
    // The wheel follows the keyboard focus, while moves and buttons follow the capture. If that
    // yields no window, the top-level window under the cursor decides the thread.
    target = message == WM_MOUSEWHEEL ? (in.focus ? in.focus : in.active) : in.capture;
  }
  if (!target)
    target = TopLevelAt(raw.pt);
  thread = target ? ThreadOfWindow(target) : 0;
  if (thread)
    Queue(thread, raw);
}

void SetCursorPosition(int x, int y)
{
  Guard g(WindowLock());
  int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  // Keeps the cursor on the screen: on a 1920 pixel wide screen x = 5000 becomes 1919. The inner
  // max keeps the upper bound from dropping below 0 when a metric is 0, since std::clamp needs its
  // bounds in order.
  Input().cursor = POINT{std::clamp(x, 0, std::max(0, w - 1)), std::clamp(y, 0, std::max(0, h - 1))};
}

}  // namespace

// Turns one queued input into a message for a window of q's thread and returns false when there is
// nothing to deliver. Focus, active window and capture are read again here because they may have
// changed since the input was queued. With remove false it only builds the message: key state,
// click history, cursor and activation stay as they are, although keyboard hooks still run.
bool DeliverInput(ThreadQueue& q, const RawInput& raw, MSG* msg, bool remove)
{
  HWND focus, active, capture;
  {
    Guard g(WindowLock());
    focus = Input().focus;
    active = Input().active;
    capture = Input().capture;
  }
  auto mine = [&](HWND h) { return h && ThreadOfWindow(h) == q.thread; };
  if (!raw.mouse) {
    HWND hwnd = mine(focus) ? focus : mine(active) ? active : nullptr;
    if (!hwnd)
      return false;
    // A VK_PACKET press carries its character in the high word over a repeat count of 1, so U+00E9
    // gives 0x00E90001. Its release and all other keys carry the key flags there.
    LPARAM lParam = raw.vk == VK_PACKET && !(raw.keyFlags & KF_UP)
                        ? static_cast<LPARAM>(1 | (static_cast<DWORD>(raw.scan) << 16))
                        : static_cast<LPARAM>(1 | (raw.keyFlags << 16));
    *msg = MSG{hwnd, raw.message, raw.vk, lParam, raw.time, raw.pt};
    if (HasHooks(WH_KEYBOARD) && CallHooks(WH_KEYBOARD, remove ? HC_ACTION : HC_NOREMOVE, raw.vk, lParam))
      return false;
    // The synchronous table advances only when the message is taken, so GetKeyState matches the
    // message being handled and not the latest physical state. A key the hook refused has already
    // returned and does not change it.
    if (remove && raw.vk != VK_PACKET) {
      Guard g(WindowLock());
      SetKey(Input().syncKeys, raw.vk, !(raw.keyFlags & KF_UP));
    }
    return true;
  }
  if (raw.message == WM_MOUSEWHEEL) {
    HWND hwnd = mine(focus) ? focus : mine(active) ? active : nullptr;
    if (!hwnd)
      return false;
    *msg = MSG{
        hwnd,     WM_MOUSEWHEEL, MAKEWPARAM(raw.buttons, static_cast<WORD>(raw.wheel)), MAKELPARAM(raw.pt.x, raw.pt.y),
        raw.time, raw.pt};
    return true;
  }
  HWND hwnd;
  LRESULT hit = HTCLIENT;
  // Captured input goes to the capture window wherever the cursor is, without a hit test. It
  // counts as a client hit, so the client coordinates below can be negative or beyond the window's
  // size.
  if (mine(capture)) {
    hwnd = capture;
  } else {
    hwnd = WindowAt(raw.pt, &hit);
    if (!hwnd || !mine(hwnd))
      return false;
    // A disabled window (the owner of a modal dialog) takes no clicks.
    auto w = Find(hwnd);
    if (!w || (w->style & WS_DISABLED))
      return false;
  }
  auto w = Find(hwnd);
  if (!w)
    return false;
  bool client = hit == HTCLIENT;
  UINT m = raw.message;
  bool down = m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN || m == WM_MBUTTONDOWN;
  if (down) {
    int cx = GetSystemMetrics(SM_CXDOUBLECLK), cy = GetSystemMetrics(SM_CYDOUBLECLK);
    if (cx <= 0)
      cx = 4;
    if (cy <= 0)
      cy = 4;
    UINT dblTime;
    {
      Guard g(WindowLock());
      dblTime = Input().doubleClickTime;
    }
    // A double click needs the same window and button, a short enough delay and a small distance
    // from the last press: with a metric of 4 the cursor may stray 2 pixels each way.
    // lastWasDouble makes a third quick press a single click again. The class needs CS_DBLCLKS for
    // the client area only; a caption reports double clicks regardless.
    bool dbl = q.lastDownWindow == hwnd && q.lastDownMessage == m && !q.lastWasDouble &&
               raw.time - q.lastDownTime <= dblTime && std::abs(raw.pt.x - q.lastDownPt.x) <= cx / 2 &&
               std::abs(raw.pt.y - q.lastDownPt.y) <= cy / 2 && (!client || (w->cls->style & CS_DBLCLKS));
    // Only a removed press enters the history. If a peek recorded it, the later removal of the
    // same press would compare it with itself and report a double click.
    if (remove) {
      q.lastDownWindow = hwnd;
      q.lastDownMessage = m;
      q.lastDownTime = raw.time;
      q.lastDownPt = raw.pt;
      q.lastWasDouble = dbl;
    }
    if (dbl)
      m += 2;  // WM_xBUTTONDOWN -> WM_xBUTTONDBLCLK
  }
  if (client) {
    // Client messages carry coordinates relative to the client area, cut to 16 bits: 3 pixels left
    // of it gives 0xFFFD, which a signed read turns back into -3. The non-client message below
    // keeps screen coordinates and puts the hit code in wParam; WM_LBUTTONDOWN 0x0201 becomes
    // 0x0201 - 0x0200 + 0x00A0 = 0x00A1.
    POINT o = ClientOrigin(*w);
    *msg = MSG{hwnd,        m,
               raw.buttons, MAKELPARAM(static_cast<WORD>(raw.pt.x - o.x), static_cast<WORD>(raw.pt.y - o.y)),
               raw.time,    raw.pt};
  } else {
    *msg = MSG{
        hwnd,  m - WM_MOUSEFIRST + WM_NCMOUSEMOVE, static_cast<WPARAM>(hit), MAKELPARAM(raw.pt.x, raw.pt.y), raw.time,
        raw.pt};
  }
  if (!remove)
    return true;
  // The cursor and activation messages are sent only for input taken from the queue and not while
  // this thread holds the capture.
  if (!mine(capture)) {
    SendMessageW(hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(hit, raw.message));
    if (down) {
      HWND top = RootOf(hwnd);
      HWND nowActive;
      {
        Guard g(WindowLock());
        nowActive = Input().active;
      }
      if (top && top != nowActive) {
        // The window under the cursor decides whether the click activates its top-level window,
        // and separately whether the click is eaten. MA_ACTIVATEANDEAT does both: the window is
        // activated and the click is not delivered.
        LRESULT r = SendMessageW(hwnd, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top), MAKELPARAM(hit, raw.message));
        if (r == MA_ACTIVATE || r == MA_ACTIVATEANDEAT) {
          clickActivation = true;
          SetActiveWindow(top);
          clickActivation = false;
        }
        if (r == MA_ACTIVATEANDEAT || r == MA_NOACTIVATEANDEAT)
          return false;
      }
    }
  }
  // The handlers called above may have destroyed the window, in which case there is no one left to
  // receive the message.
  return IsWindow(hwnd) != FALSE;
}

// Chooses who becomes active when a window goes: its owner if that can be activated and is not
// going too, else the first other top-level window that can. With no candidate the active window
// becomes null. The lock is released before SetActiveWindow, which sends messages.
void ActivateOther(HWND going)
{
  HWND next = nullptr;
  {
    Guard g(WindowLock());
    auto w = Find(going);
    if (w && w->owner && !Going(going, w->owner)) {
      auto o = Find(w->owner);
      if (o && Activatable(*o))
        next = w->owner;
    }
    if (!next)
      for (HWND h : Find(Desktop())->children) {
        auto c = Find(h);
        if (c && h != going && Activatable(*c)) {
          next = h;
          break;
        }
      }
  }
  SetActiveWindow(next);
}

// Moves capture, focus, activation and caret off a window that is going away, including when a
// descendant holds them. The handles are copied under the lock and acted on after it, since most
// of the steps send messages.
void WindowGoing(HWND hwnd, bool destroyed)
{
  HWND focus, active, capture, parent = nullptr;
  bool child = false;
  {
    Guard g(WindowLock());
    focus = Input().focus;
    active = Input().active;
    capture = Input().capture;
    if (auto w = Find(hwnd)) {
      child = (w->style & WS_CHILD) != 0;
      parent = w->parent;
    }
  }
  if (Going(hwnd, capture)) {
    // A destroyed window loses the capture without a message; otherwise ReleaseCapture sends
    // WM_CAPTURECHANGED.
    if (destroyed) {
      Guard g(WindowLock());
      Input().capture = nullptr;
    } else {
      ReleaseCapture();
    }
  }
  if (Going(hwnd, focus)) {
    // A child passes the focus to its visible parent. In other cases the focus is cleared, and for
    // a top-level window activation is settled next.
    if (child && parent && IsWindowVisible(parent))
      SetFocus(parent);
    else
      SetFocus(nullptr);
  }
  if (!child && Going(hwnd, active))
    ActivateOther(hwnd);
  auto q = CurrentQueue();
  if (Going(hwnd, q->caretWindow))
    DestroyCaret();
}

// Clears the shared handles without sending messages or calling hooks, and without choosing a
// successor. The caret is left alone.
void WindowGoingSilently(HWND hwnd)
{
  Guard g(WindowLock());
  auto& in = Input();
  if (Going(hwnd, in.capture))
    in.capture = nullptr;
  if (Going(hwnd, in.focus))
    in.focus = nullptr;
  if (Going(hwnd, in.active))
    in.active = nullptr;
}

}  // namespace win::user::detail

using namespace win::user::detail;

extern "C" HWND WINAPI GetFocus()
{
  Guard g(WindowLock());
  return Input().focus;
}

extern "C" HWND WINAPI GetActiveWindow()
{
  Guard g(WindowLock());
  return Input().active;
}

// There is one active window for all threads, so the foreground window is the same one.
extern "C" HWND WINAPI GetForegroundWindow() { return GetActiveWindow(); }

extern "C" HWND WINAPI GetCapture()
{
  Guard g(WindowLock());
  return Input().capture;
}

// Makes the root of hwnd active and returns the window that was active before. Null is returned
// for an invalid handle and a hook's refusal, but also when nothing was active. Null as the
// argument deactivates the current window.
extern "C" HWND WINAPI SetActiveWindow(HWND hwnd)
{
  if (hwnd) {
    if (!FindOrFail(hwnd))
      return nullptr;
    hwnd = RootOf(hwnd);
  }
  HWND old;
  {
    Guard g(WindowLock());
    old = Input().active;
  }
  if (old == hwnd)
    return old;
  if (hwnd && HasHooks(WH_CBT)) {
    CBTACTIVATESTRUCT cbt{clickActivation ? TRUE : FALSE, old};
    if (CallHooks(WH_CBT, HCBT_ACTIVATE, reinterpret_cast<WPARAM>(hwnd), reinterpret_cast<LPARAM>(&cbt)))
      return nullptr;
  }
  // Copied before any message goes out, because a handler that pumps messages can run another
  // click through DeliverInput and leave the flag false.
  bool click = clickActivation;
  {
    Guard g(WindowLock());
    // The new value is stored before the messages, so a handler of WM_ACTIVATE that calls
    // GetActiveWindow sees the new window.
    Input().active = hwnd;
  }
  if (old && IsWindow(old)) {
    Tell(old, WM_NCACTIVATE, FALSE, 0);
    Tell(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, IsIconic(old) ? 1 : 0), reinterpret_cast<LPARAM>(hwnd));
  }
  // The focus leaves with the old active window.
  HWND focus = GetFocus();
  // The focus stays if it is already inside the new active window. Otherwise it is only taken away
  // here; this function gives it to no other window.
  if (focus && (!hwnd || (focus != hwnd && !IsDescendant(hwnd, focus)))) {
    {
      Guard g(WindowLock());
      Input().focus = nullptr;
    }
    if (IsWindow(focus))
      Tell(focus, WM_KILLFOCUS, 0, 0);
  }
  if (hwnd && IsWindow(hwnd)) {
    RaiseTopLevel(hwnd);
    Tell(hwnd, WM_NCACTIVATE, TRUE, 0);
    Tell(hwnd, WM_ACTIVATE, MAKEWPARAM(click ? WA_CLICKACTIVE : WA_ACTIVE, IsIconic(hwnd) ? 1 : 0),
         reinterpret_cast<LPARAM>(old));
  }
  return old;
}

extern "C" BOOL WINAPI SetForegroundWindow(HWND hwnd)
{
  if (IsRemote(hwnd)) {
    bool ok = false;
    SendRemote(hwnd, WM_NULL, 0, 0, &ok);  // the other process brings it forward
    return ok;
  }
  if (!FindOrFail(hwnd))
    return FALSE;
  SetActiveWindow(hwnd);
  return TRUE;
}

// Checks the target, asks the hook, activates the target's top-level window if needed, and only
// then moves the focus. Each of these can run foreign code, so the state is read again after them.
// Null just takes the focus away.
extern "C" HWND WINAPI SetFocus(HWND hwnd)
{
  HWND old = GetFocus();
  if (!hwnd) {
    if (old) {
      {
        Guard g(WindowLock());
        Input().focus = nullptr;
      }
      if (IsWindow(old))
        Tell(old, WM_KILLFOCUS, 0, 0);
    }
    return old;
  }
  auto w = FindOrFail(hwnd);
  if (!w)
    return nullptr;
  {
    // Not into a disabled or minimised window or one inside such a window.
    Guard g(WindowLock());
    // The climb stops after the top-level window, so a disabled owner does not keep the focus out
    // of a dialog it owns.
    for (auto a = w; a; a = Find(a->parent)) {
      if (a->style & (WS_MINIMIZE | WS_DISABLED))
        return nullptr;
      if (IsTopLevel(*a))
        break;
    }
  }
  if (old == hwnd)
    return old;
  if (HasHooks(WH_CBT) &&
      CallHooks(WH_CBT, HCBT_SETFOCUS, reinterpret_cast<WPARAM>(hwnd), reinterpret_cast<LPARAM>(old)))
    return nullptr;
  HWND root = RootOf(hwnd);
  if (root != GetActiveWindow()) {
    SetActiveWindow(root);
    if (!IsWindow(hwnd))
      return nullptr;
    // Activation may have cleared the old focus, or a handler may already have focused hwnd.
    // Without a fresh read, WM_KILLFOCUS would go to a window that has lost the focus already.
    old = GetFocus();
    if (old == hwnd)
      return old;
  }
  {
    Guard g(WindowLock());
    Input().focus = hwnd;
  }
  if (old && IsWindow(old))
    Tell(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  // The WM_KILLFOCUS handler may have moved the focus on or destroyed hwnd, so WM_SETFOCUS goes
  // out only if hwnd still holds it.
  if (GetFocus() == hwnd && IsWindow(hwnd))
    Tell(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return old;
}

extern "C" HWND WINAPI SetCapture(HWND hwnd)
{
  if (hwnd && !FindOrFail(hwnd))
    return nullptr;
  HWND old;
  {
    Guard g(WindowLock());
    old = Input().capture;
    Input().capture = hwnd;
  }
  // Setting the capture to the window that already has it sends nothing. A null hwnd is accepted
  // and releases the capture, with the old holder told.
  if (old && old != hwnd && IsWindow(old))
    Tell(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
  return old;
}

extern "C" BOOL WINAPI ReleaseCapture()
{
  HWND old;
  {
    Guard g(WindowLock());
    old = Input().capture;
    Input().capture = nullptr;
  }
  if (old && IsWindow(old))
    Tell(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

extern "C" SHORT WINAPI GetKeyState(int vk)
{
  if (vk < 0 || vk > 255)
    return 0;
  Guard g(WindowLock());
  BYTE s = Input().syncKeys[vk];
  // The down bit lands in the sign bit, so callers can test for a negative result; the low bit is
  // the toggle state. A key held and toggled gives 0x8001.
  return static_cast<SHORT>(((s & 0x80) ? 0x8000 : 0) | (s & 0x01));
}

// Reads the table that changes at injection, so it can be ahead of GetKeyState while input waits
// in the queue. Only the down bit is reported, not the toggle.
extern "C" SHORT WINAPI GetAsyncKeyState(int vk)
{
  if (vk < 0 || vk > 255)
    return 0;
  Guard g(WindowLock());
  return static_cast<SHORT>((Input().asyncKeys[vk] & 0x80) ? 0x8000 : 0);
}

extern "C" BOOL WINAPI GetKeyboardState(PBYTE keys)
{
  if (!keys)
    return FALSE;
  Guard g(WindowLock());
  std::copy(std::begin(Input().syncKeys), std::end(Input().syncKeys), keys);
  return TRUE;
}

// Reads 256 bytes from keys, so the caller's buffer must be that long. Only the table behind
// GetKeyState changes; GetAsyncKeyState is unaffected.
extern "C" BOOL WINAPI SetKeyboardState(PBYTE keys)
{
  if (!keys)
    return FALSE;
  Guard g(WindowLock());
  std::copy(keys, keys + 256, Input().syncKeys);
  return TRUE;
}

extern "C" UINT WINAPI MapVirtualKeyW(UINT code, UINT type)
{
  // MAPVK_VK_TO_CHAR (2): the unshifted character of a key.
  if (type == 2) {
    if (code >= 'A' && code <= 'Z')
      return code;
    if (code >= '0' && code <= '9')
      return code;
    if (code == VK_SPACE)
      return ' ';
    return 0;
  }
  // Scan codes are the virtual keys here.
  return code & 0xFF;
}

// Feeds each entry to the Inject functions in order. A wrong structure size rejects the whole call
// before anything is injected.
extern "C" UINT WINAPI SendInput(UINT count, LPINPUT inputs, int size)
{
  if (!inputs || size != static_cast<int>(sizeof(INPUT))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  for (UINT i = 0; i < count; ++i) {
    const INPUT& in = inputs[i];
    if (in.type == INPUT_KEYBOARD) {
      const auto& k = in.ki;
      bool up = (k.dwFlags & KEYEVENTF_KEYUP) != 0;
      if (k.dwFlags & KEYEVENTF_UNICODE)
        InjectKey(VK_PACKET, 0, up, false, static_cast<char16_t>(k.wScan));
      else
        InjectKey(static_cast<BYTE>(k.wVk), k.wScan, up, (k.dwFlags & KEYEVENTF_EXTENDEDKEY) != 0, 0);
    } else if (in.type == INPUT_MOUSE) {
      const auto& m = in.mi;
      // The move comes before buttons and wheel, so one entry holding both a move and a press
      // clicks at the new position.
      if (m.dwFlags & MOUSEEVENTF_MOVE) {
        if (m.dwFlags & MOUSEEVENTF_ABSOLUTE) {
          // 0..65535 over the screen.
          int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
          // The product is taken in 64 bits before the division. On a 1920 pixel wide screen dx =
          // 32768 gives 960 and dx = 65535 gives 1919.
          SetCursorPosition(static_cast<int>(static_cast<int64_t>(m.dx) * w / 65536),
                            static_cast<int>(static_cast<int64_t>(m.dy) * h / 65536));
        } else {
          POINT p;
          GetCursorPos(&p);
          SetCursorPosition(p.x + m.dx, p.y + m.dy);
        }
        InjectMouse(WM_MOUSEMOVE, 0);
      }
      static constexpr std::pair<DWORD, UINT> kButtons[] = {
          {MOUSEEVENTF_LEFTDOWN, WM_LBUTTONDOWN},   {MOUSEEVENTF_LEFTUP, WM_LBUTTONUP},
          {MOUSEEVENTF_RIGHTDOWN, WM_RBUTTONDOWN},  {MOUSEEVENTF_RIGHTUP, WM_RBUTTONUP},
          {MOUSEEVENTF_MIDDLEDOWN, WM_MBUTTONDOWN}, {MOUSEEVENTF_MIDDLEUP, WM_MBUTTONUP}};
      for (const auto& [flag, message] : kButtons)
        if (m.dwFlags & flag)
          InjectMouse(message, 0);
      if (m.dwFlags & MOUSEEVENTF_WHEEL)
        InjectMouse(WM_MOUSEWHEEL, static_cast<int>(static_cast<int32_t>(m.mouseData)));
    }
  }
  return count;
}

extern "C" void WINAPI keybd_event(BYTE vk, BYTE scan, DWORD flags, ULONG_PTR)
{
  InjectKey(vk, scan, (flags & KEYEVENTF_KEYUP) != 0, (flags & KEYEVENTF_EXTENDEDKEY) != 0, 0);
}

extern "C" void WINAPI mouse_event(DWORD flags, DWORD dx, DWORD dy, DWORD data, ULONG_PTR extra)
{
  INPUT in{};
  in.type = INPUT_MOUSE;
  // The unsigned arguments are cast back to signed, so a relative move passed as 0xFFFFFFFB is -5
  // again.
  in.mi = MOUSEINPUT{static_cast<LONG>(dx), static_cast<LONG>(dy), data, flags, 0, extra};
  SendInput(1, &in, sizeof(in));
}

extern "C" BOOL WINAPI SetCursorPos(int x, int y)
{
  SetCursorPosition(x, y);
  // A move event is queued even when the position has not changed.
  InjectMouse(WM_MOUSEMOVE, 0);
  return TRUE;
}

extern "C" BOOL WINAPI GetCursorPos(LPPOINT p)
{
  if (!p)
    return FALSE;
  Guard g(WindowLock());
  *p = Input().cursor;
  return TRUE;
}

extern "C" HCURSOR WINAPI SetCursor(HCURSOR cursor)
{
  Guard g(WindowLock());
  HCURSOR old = Input().currentCursor;
  Input().currentCursor = cursor;
  return old;
}

extern "C" HCURSOR WINAPI GetCursor()
{
  Guard g(WindowLock());
  return Input().currentCursor;
}

extern "C" int WINAPI ShowCursor(BOOL show)
{
  Guard g(WindowLock());
  return show ? ++Input().cursorCount : --Input().cursorCount;
}

extern "C" BOOL WINAPI ClipCursor(const RECT*) { return TRUE; }

extern "C" UINT WINAPI GetDoubleClickTime()
{
  Guard g(WindowLock());
  return Input().doubleClickTime;
}

extern "C" BOOL WINAPI SetDoubleClickTime(UINT ms)
{
  Guard g(WindowLock());
  // Zero restores the default of 500 milliseconds.
  Input().doubleClickTime = ms ? ms : 500;
  return TRUE;
}

extern "C" BOOL WINAPI DragDetect(HWND, POINT) { return FALSE; }

extern "C" BOOL WINAPI MessageBeep(UINT) { return TRUE; }

// ------------------------------------------------------------------ caret
extern "C" BOOL WINAPI CreateCaret(HWND hwnd, HBITMAP bitmap, int width, int height)
{
  if (!FindOrFail(hwnd))
    return FALSE;
  // The handle value 1 asks for a grey caret and is no real bitmap, so it must not be passed to
  // GetObjectW. A real bitmap's size replaces the width and height given.
  if (bitmap && bitmap != reinterpret_cast<HBITMAP>(1)) {
    BITMAP bm{};
    if (GetObjectW(bitmap, sizeof(bm), &bm)) {
      width = bm.bmWidth;
      height = bm.bmHeight;
    }
  }
  if (width <= 0)
    width = GetSystemMetrics(SM_CXBORDER) > 0 ? GetSystemMetrics(SM_CXBORDER) : 1;
  if (height <= 0)
    height = GetSystemMetrics(SM_CYBORDER) > 0 ? GetSystemMetrics(SM_CYBORDER) : 1;
  auto q = CurrentQueue();
  q->caretWindow = hwnd;
  q->caretRect = RECT{0, 0, width, height};
  // caretHide counts outstanding hides and the caret shows only at 0. A new caret starts at 1, so
  // one ShowCaret reveals it; after two calls of HideCaret it takes two of ShowCaret.
  q->caretHide = 1;
  return TRUE;
}

extern "C" BOOL WINAPI DestroyCaret()
{
  auto q = CurrentQueue();
  if (!q->caretWindow)
    return FALSE;
  q->caretWindow = nullptr;
  q->caretHide = 1;
  return TRUE;
}

extern "C" BOOL WINAPI ShowCaret(HWND hwnd)
{
  auto q = CurrentQueue();
  if (!q->caretWindow || (hwnd && hwnd != q->caretWindow) || q->caretHide == 0)
    return FALSE;
  --q->caretHide;
  return TRUE;
}

extern "C" BOOL WINAPI HideCaret(HWND hwnd)
{
  auto q = CurrentQueue();
  if (!q->caretWindow || (hwnd && hwnd != q->caretWindow))
    return FALSE;
  ++q->caretHide;
  return TRUE;
}

extern "C" BOOL WINAPI SetCaretPos(int x, int y)
{
  auto q = CurrentQueue();
  if (!q->caretWindow)
    return FALSE;
  // Shifting by the difference keeps the size: a 2 by 16 caret at (10, 20) moved to (30, 5) shifts
  // by (20, -15) and ends as (30, 5, 32, 21).
  OffsetRect(&q->caretRect, x - q->caretRect.left, y - q->caretRect.top);
  return TRUE;
}

extern "C" BOOL WINAPI GetCaretPos(LPPOINT p)
{
  auto q = CurrentQueue();
  if (!p || !q->caretWindow)
    return FALSE;
  *p = POINT{q->caretRect.left, q->caretRect.top};
  return TRUE;
}

extern "C" UINT WINAPI GetCaretBlinkTime() { return 530; }
extern "C" BOOL WINAPI SetCaretBlinkTime(UINT) { return TRUE; }

namespace win::user::detail {

// The shown carets of every thread, in screen coordinates.
std::vector<RECT> ShownCarets()
{
  std::vector<RECT> out;
  // Only the calling thread's caret is reachable without a queue walk;
  // other threads' carets are found through their queues.
  std::vector<QueuePtr> queues;
  // A thread can own many windows, so each queue is collected once; otherwise its caret would be
  // returned once per window.
  for (auto& w : AllWindows()) {
    auto q = QueueOf(w->thread);
    if (q && std::find(queues.begin(), queues.end(), q) == queues.end())
      queues.push_back(q);
  }
  for (auto& q : queues) {
    if (!q->caretWindow || q->caretHide > 0)
      continue;
    auto w = Find(q->caretWindow);
    if (!w || !IsWindowVisible(q->caretWindow))
      continue;
    POINT o = ClientOrigin(*w);
    RECT r = q->caretRect;
    OffsetRect(&r, o.x, o.y);
    out.push_back(r);
  }
  return out;
}

}  // namespace win::user::detail

// ------------------------------------------------------------ the injector
namespace win::user {

// The key code doubles as the scan code, in line with MapVirtualKeyW above.
void InputInjector::KeyDown(BYTE vk) { keybd_event(vk, vk, 0, 0); }

void InputInjector::KeyUp(BYTE vk) { keybd_event(vk, vk, KEYEVENTF_KEYUP, 0); }

void InputInjector::Key(BYTE vk)
{
  KeyDown(vk);
  KeyUp(vk);
}

// Modifiers go down in the order given and come up in reverse, so they are all held while vk is
// pressed and released.
void InputInjector::Chord(std::initializer_list<BYTE> modifiers, BYTE vk)
{
  for (BYTE m : modifiers)
    KeyDown(m);
  Key(vk);
  for (auto it = std::rbegin(modifiers); it != std::rend(modifiers); ++it)
    KeyUp(*it);
}

void InputInjector::Char(char16_t ch)
{
  INPUT in[2]{};
  in[0].type = in[1].type = INPUT_KEYBOARD;
  in[0].ki = KEYBDINPUT{0, ch, KEYEVENTF_UNICODE, 0, 0};
  in[1].ki = KEYBDINPUT{0, ch, KEYEVENTF_UNICODE | KEYEVENTF_KEYUP, 0, 0};
  SendInput(2, in, sizeof(INPUT));
}

// Works on UTF-16 units, so a character outside the basic plane is sent as two, each with its own
// press and release: U+1F600 goes as 0xD83D and then 0xDE00.
void InputInjector::Text(std::u16string_view text)
{
  for (char16_t c : text)
    Char(c);
}

void InputInjector::MouseMove(POINT screen) { SetCursorPos(screen.x, screen.y); }

namespace {

UINT ButtonMessage(InputInjector::Button b, bool down)
{
  switch (b) {
  case InputInjector::Button::Right:
    return down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
  case InputInjector::Button::Middle:
    return down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
  default:
    return down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
  }
}

}  // namespace

void InputInjector::MouseDown(Button button) { InjectMouse(ButtonMessage(button, true), 0); }

void InputInjector::MouseUp(Button button) { InjectMouse(ButtonMessage(button, false), 0); }

void InputInjector::Click(POINT screen, Button button)
{
  MouseMove(screen);
  MouseDown(button);
  MouseUp(button);
}

// Only queues two presses and releases at one point. DeliverInput decides whether the second press
// is a double click, from its time, window and class style.
void InputInjector::DoubleClick(POINT screen, Button button)
{
  Click(screen, button);
  MouseDown(button);
  MouseUp(button);
}

// A negative delta survives as the high word of wParam: -120 is delivered as 0xFF88.
void InputInjector::Wheel(int delta) { InjectMouse(WM_MOUSEWHEEL, delta); }

POINT InputInjector::ClientCenter(HWND hwnd)
{
  RECT r{};
  GetClientRect(hwnd, &r);
  return ClientPoint(hwnd, (r.right - r.left) / 2, (r.bottom - r.top) / 2);
}

POINT InputInjector::ClientPoint(HWND hwnd, int x, int y)
{
  POINT p{x, y};
  ClientToScreen(hwnd, &p);
  return p;
}

}  // namespace win::user
