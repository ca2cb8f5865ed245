// "msctls_updown32": two arrows that step a position through a range,
// asking the parent first (UDN_DELTAPOS), then telling it with WM_VSCROLL
// (WM_HSCROLL for UDS_HORZ), and showing the position in a buddy window.
#include <cstdint>
#include <string>

#include "commctrl/CommCtrlRegistry.h"
#include "controls/ControlCommon.h"

namespace win::user::commctrl {
namespace {

using namespace win::user::controls;

// Steps an integer within a range from mouse clicks, a held button or arrow keys, with all
// per-window data in one UpDownState attached at WM_NCCREATE and detached at WM_NCDESTROY. Every
// arrow step, from the control or its buddy, goes through Step, which rereads the buddy's text,
// lets the parent veto or change the delta, limits the result, rewrites the buddy and sends the
// scroll message. Positions set by message skip the parent and go through SetPos. A buddy taken
// with UDS_ARROWKEYS is subclassed, its previous procedure kept in window properties, so it has to
// be released before another is taken or the control goes away.
constexpr UINT_PTR kRepeatTimer = 1;
constexpr UINT kFirstDelay = 500;
constexpr UINT kRepeatDelay = 100;
constexpr const char16_t* kBuddyProcProp = u"UpDownBuddyProc";
constexpr const char16_t* kBuddyOwnerProp = u"UpDownOwner";

// Per-window state. `low` may be greater than `high`, which reverses the stepping direction, so
// limit checks go through Lower and Upper rather than these fields. `base` is 10 or 16.
struct UpDownState {
  // The original default range runs from 100 down to 0.
  int low = 100;
  int high = 0;
  int pos = 0;
  int base = 10;
  HWND buddy = nullptr;
  int pressed = 0;  // +1 up/right arrow held, -1 down/left, 0 none
};

bool Horizontal(HWND hwnd) { return (StyleOf(hwnd) & UDS_HORZ) != 0; }

// Formats the position for the buddy, with "," between thousands unless
// UDS_NOTHOUSANDS; base 16 shows "0x" hex digits.
std::u16string Format(HWND hwnd, const UpDownState* s, int pos)
{
  std::string digits;
  if (s->base == 16) {
    char buf[16];
    snprintf(buf, sizeof(buf), "0x%X", static_cast<unsigned>(pos));
    digits = buf;
  } else {
    // Widened to 64 bits so that negating the smallest int does not overflow.
    int64_t v = pos;
    bool negative = v < 0;
    std::string raw = std::to_string(negative ? -v : v);
    bool group = !(StyleOf(hwnd) & UDS_NOTHOUSANDS);
    // A comma goes in wherever a multiple of three digits remains: 1234567 has 7 digits, so commas
    // fall before index 1 (6 left) and index 4 (3 left), giving 1,234,567. The sign is added
    // afterwards so that it does not count as a digit.
    for (size_t i = 0; i < raw.size(); ++i) {
      if (group && i > 0 && (raw.size() - i) % 3 == 0)
        digits += ',';
      digits += raw[i];
    }
    if (negative)
      digits.insert(digits.begin(), '-');
  }
  return std::u16string(digits.begin(), digits.end());
}

// Reads the buddy's number; false when it is not one.
bool ParseBuddy(const UpDownState* s, int& value)
{
  std::u16string text = WindowText(s->buddy);
  std::string plain;
  // Characters from 128 up become '?', which makes the parse fail. A plain cast would keep only
  // the low byte and could turn a foreign letter such as U+0131 into the digit '1'.
  for (char16_t c : text)
    if (c != u',' && c != u' ' && c != 0xA0)
      plain += static_cast<char>(c < 128 ? c : '?');
  if (plain.empty())
    return false;
  char* end = nullptr;
  long v = strtol(plain.c_str(), &end, s->base == 16 ? 16 : 10);
  if (!end || *end != '\0')
    return false;
  value = static_cast<int>(v);
  return true;
}

// Lower and Upper order the two ends, so the default 100 to 0 range still has limits 0 and 100.
int Lower(const UpDownState* s) { return s->low < s->high ? s->low : s->high; }
int Upper(const UpDownState* s) { return s->low < s->high ? s->high : s->low; }

void UpdateBuddy(HWND hwnd, const UpDownState* s)
{
  if (s->buddy && IsWindow(s->buddy) && (StyleOf(hwnd) & UDS_SETBUDDYINT))
    SetWindowTextW(s->buddy, Format(hwnd, s, s->pos).c_str());
}

// Sends the scroll message with the position in the high word, which holds only 16 bits: 70000
// arrives as 4464. A parent using a wider range has to ask with UDM_GETPOS32.
void Scroll(HWND hwnd, const UpDownState* s, WORD code)
{
  HWND target = NotifyTarget(hwnd);
  if (!target)
    return;
  UINT msg = Horizontal(hwnd) ? WM_HSCROLL : WM_VSCROLL;
  SendMessageW(target, msg, MAKEWPARAM(code, static_cast<WORD>(s->pos)), reinterpret_cast<LPARAM>(hwnd));
}

// One step of an arrow: `direction` +1 for up/right. The step goes towards
// `high` (so the default 100..0 range counts down on "up").
void Step(HWND hwnd, UpDownState* s, int direction)
{
  // Text typed into the buddy since the last step becomes the starting point. Text that does not
  // parse is ignored and the stored position is used.
  if (s->buddy && (StyleOf(hwnd) & UDS_SETBUDDYINT)) {
    int value;
    if (ParseBuddy(s, value))
      s->pos = value;
  }
  int delta = (s->high < s->low ? -1 : 1) * direction;
  NMUPDOWN nm{};
  nm.hdr.code = UDN_DELTAPOS;
  nm.iPos = s->pos;
  nm.iDelta = delta;
  // A nonzero answer cancels the step before anything changes, and no scroll message follows.
  // Otherwise the parent may have rewritten iDelta, so it is read back below.
  if (SendNotifyToParent(hwnd, &nm.hdr))
    return;
  delta = nm.iDelta;
  // The sum is taken in 64 bits because a large delta from the parent could overflow an int before
  // the range check.
  int64_t next = static_cast<int64_t>(s->pos) + delta;
  // With the default range, "up" at 0 gives -1: UDS_WRAP moves it to 100, otherwise it stays at 0.
  // An overshoot wraps to the opposite end exactly, without carrying the remainder.
  if (next > Upper(s) || next < Lower(s)) {
    if (StyleOf(hwnd) & UDS_WRAP)
      next = next > Upper(s) ? Lower(s) : Upper(s);
    else
      next = next > Upper(s) ? Upper(s) : Lower(s);
  }
  if (next != s->pos) {
    s->pos = static_cast<int>(next);
    UpdateBuddy(hwnd, s);
  }
  // Sent even when the position stayed at a limit, so the parent hears of each step it did not
  // cancel.
  Scroll(hwnd, s, SB_THUMBPOSITION);
  InvalidateRect(hwnd, nullptr, TRUE);
}

// Which arrow a client point is on: +1 the up (right) one, -1 the other.
int ArrowAt(HWND hwnd, POINT pt)
{
  // The split matches the one in Paint, so a click lands on the arrow drawn there. With a width of
  // 17 the left arrow takes x 0 to 7 and the right one starts at 8.
  RECT rc;
  GetClientRect(hwnd, &rc);
  if (Horizontal(hwnd))
    return pt.x >= (rc.right - rc.left) / 2 ? 1 : -1;
  return pt.y < (rc.bottom - rc.top) / 2 ? 1 : -1;
}

void Paint(HWND hwnd, HDC dc, const UpDownState* s)
{
  RECT rc;
  GetClientRect(hwnd, &rc);
  RECT first = rc, second = rc;  // up / left first
  if (Horizontal(hwnd)) {
    first.right = second.left = (rc.left + rc.right) / 2;
  } else {
    first.bottom = second.top = (rc.top + rc.bottom) / 2;
  }
  const bool enabled = IsWindowEnabled(hwnd);
  COLORREF arrow = GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
  struct Half {
    RECT rc;
    int direction;  // +1 up or right
    int arrow;      // DrawArrow direction
  };
  // Directions follow the ArrowAt convention, so the first half is +1 when vertical (up) but -1
  // when horizontal (left). This lets `pressed` be compared directly to choose the sunken edge.
  const Half halves[] = {
      {first, Horizontal(hwnd) ? -1 : 1, Horizontal(hwnd) ? 2 : 0},
      {second, Horizontal(hwnd) ? 1 : -1, Horizontal(hwnd) ? 3 : 1},
  };
  for (const Half& h : halves) {
    RECT r = h.rc;
    FillSolid(dc, r, GetSysColor(COLOR_BTNFACE));
    DrawEdge(dc, &r, s->pressed == h.direction ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    DrawArrow(dc, h.rc, h.arrow, arrow);
  }
}

// Keys of the buddy: Up and Down step the control (UDS_ARROWKEYS).
LRESULT CALLBACK BuddyProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  // Both properties are read before anything else because WM_NCDESTROY removes them below, and the
  // last line still needs `old` to pass that message on.
  auto old = reinterpret_cast<WNDPROC>(GetPropW(hwnd, kBuddyProcProp));
  HWND updown = static_cast<HWND>(GetPropW(hwnd, kBuddyOwnerProp));
  if (msg == WM_KEYDOWN && (wParam == VK_UP || wParam == VK_DOWN) && updown && IsWindow(updown)) {
    if (UpDownState* s = StateOf<UpDownState>(updown)) {
      Step(updown, s, wParam == VK_UP ? 1 : -1);
      return 0;
    }
  }
  // Releasing the key ends the scroll just as releasing the mouse button does.
  if (msg == WM_KEYUP && (wParam == VK_UP || wParam == VK_DOWN) && updown && IsWindow(updown)) {
    if (UpDownState* s = StateOf<UpDownState>(updown)) {
      Scroll(updown, s, SB_ENDSCROLL);
      return 0;
    }
  }
  // In a dialog the arrow keys would otherwise move the focus between controls and never reach
  // this procedure as WM_KEYDOWN.
  if (msg == WM_GETDLGCODE && old)
    return CallWindowProcW(old, hwnd, msg, wParam, lParam) | DLGC_WANTARROWS;
  if (msg == WM_NCDESTROY) {
    RemovePropW(hwnd, kBuddyProcProp);
    RemovePropW(hwnd, kBuddyOwnerProp);
    if (old)
      SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
  }
  return old ? CallWindowProcW(old, hwnd, msg, wParam, lParam) : DefWindowProcW(hwnd, msg, wParam, lParam);
}

void ReleaseBuddy(UpDownState* s)
{
  if (!s->buddy || !IsWindow(s->buddy))
    return;
  auto old = reinterpret_cast<WNDPROC>(GetPropW(s->buddy, kBuddyProcProp));
  // The old procedure is put back only while BuddyProc is still the current one. If something else
  // subclassed the buddy later, writing `old` here would cut that procedure out.
  if (old && reinterpret_cast<WNDPROC>(GetWindowLongPtrW(s->buddy, GWLP_WNDPROC)) == BuddyProc)
    SetWindowLongPtrW(s->buddy, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
  RemovePropW(s->buddy, kBuddyProcProp);
  RemovePropW(s->buddy, kBuddyOwnerProp);
}

// Takes a buddy: sits beside it (UDS_ALIGNRIGHT/LEFT, the buddy made
// narrower by the control's width), shows the position, takes its arrows.
HWND SetBuddy(HWND hwnd, UpDownState* s, HWND buddy)
{
  HWND old = s->buddy;
  // Has to come before the subclassing below. If the same buddy were set again while still
  // subclassed, BuddyProc would be saved as its own predecessor and call itself without end.
  ReleaseBuddy(s);
  s->buddy = buddy && IsWindow(buddy) ? buddy : nullptr;
  if (!s->buddy)
    return old;
  DWORD style = StyleOf(hwnd);
  if (style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT)) {
    RECT br, mine;
    GetWindowRect(s->buddy, &br);
    GetWindowRect(hwnd, &mine);
    HWND parent = GetParent(hwnd);
    // GetWindowRect gives screen coordinates, while SetWindowPos expects a child's position in its
    // parent's client area. `mine` needs no mapping since only its width is used.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&br), 2);
    int width = mine.right - mine.left;
    int height = br.bottom - br.top;
    int bw = br.right - br.left - width;
    if (bw < 0)
      bw = 0;
    // A buddy at x 10, 100 wide, with a control 16 wide becomes 84 wide. On the right the control
    // goes to x 94; on the left it takes x 10 and the buddy moves to 26.
    if (style & UDS_ALIGNRIGHT) {
      SetWindowPos(s->buddy, nullptr, br.left, br.top, bw, height, SWP_NOZORDER | SWP_NOACTIVATE);
      SetWindowPos(hwnd, nullptr, br.left + bw, br.top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    } else {
      SetWindowPos(s->buddy, nullptr, br.left + width, br.top, bw, height, SWP_NOZORDER | SWP_NOACTIVATE);
      SetWindowPos(hwnd, nullptr, br.left, br.top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  if (style & UDS_ARROWKEYS) {
    LONG_PTR previous = GetWindowLongPtrW(s->buddy, GWLP_WNDPROC);
    // The properties are set before the procedure is swapped, so BuddyProc finds its predecessor
    // from its first message on.
    SetPropW(s->buddy, kBuddyProcProp, reinterpret_cast<HANDLE>(previous));
    SetPropW(s->buddy, kBuddyOwnerProp, hwnd);
    SetWindowLongPtrW(s->buddy, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(BuddyProc));
  }
  UpdateBuddy(hwnd, s);
  return old;
}

// Clamps into the range and returns the previous position. Unlike Step it sends the parent neither
// a notification nor a scroll message.
LRESULT SetPos(HWND hwnd, UpDownState* s, int pos)
{
  int old = s->pos;
  if (pos < Lower(s))
    pos = Lower(s);
  if (pos > Upper(s))
    pos = Upper(s);
  s->pos = pos;
  UpdateBuddy(hwnd, s);
  return old;
}

// The position, read back from the buddy when it shows it; `error` set
// when the buddy's text is not a number in range.
int GetPos(HWND hwnd, UpDownState* s, bool& error)
{
  error = false;
  if (s->buddy && (StyleOf(hwnd) & UDS_SETBUDDYINT)) {
    int value;
    if (ParseBuddy(s, value) && value >= Lower(s) && value <= Upper(s))
      s->pos = value;
    else
      error = true;
  }
  return s->pos;
}

}  // namespace

LRESULT CALLBACK UpDownProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  UpDownState* s = StateOf<UpDownState>(hwnd);
  // Messages can arrive before WM_NCCREATE has attached the state or after WM_NCDESTROY has
  // detached it; the cases below rely on `s` being set.
  if (!s && msg != WM_NCCREATE)
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  switch (msg) {
  case WM_NCCREATE:
    AttachState<UpDownState>(hwnd);
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  case WM_CREATE:
    // The buddy is the sibling made just before; new children go to the
    // top of their siblings here, so it is the next one down.
    if (StyleOf(hwnd) & UDS_AUTOBUDDY)
      SetBuddy(hwnd, s, GetWindow(hwnd, GW_HWNDNEXT));
    return 0;
  case WM_DESTROY:
    // Gives the buddy its own procedure back while the state still exists, then forgets it so that
    // later messages do not touch it.
    ReleaseBuddy(s);
    s->buddy = nullptr;
    return 0;
  case WM_NCDESTROY:
    DetachState<UpDownState>(hwnd);
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  case WM_ERASEBKGND:
    // Paint fills both halves, which together cover the client area, so erasing first would only
    // add flicker.
    return 1;
  case WM_PAINT:
  case WM_PRINTCLIENT: {
    PaintScope paint(hwnd, wParam);
    Paint(hwnd, paint.dc(), s);
    return 0;
  }
  case WM_LBUTTONDOWN:
  case WM_LBUTTONDBLCLK: {
    if (!IsWindowEnabled(hwnd))
      return 0;
    POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    s->pressed = ArrowAt(hwnd, pt);
    SetCapture(hwnd);
    if (s->buddy && IsWindow(s->buddy))
      SetFocus(s->buddy);
    Step(hwnd, s, s->pressed);
    // The first step happens at once and the next after 500 ms. That tick sets the same timer
    // again at 100 ms, so holding the button steps at about 0, 500, 600 and 700 ms.
    SetTimer(hwnd, kRepeatTimer, kFirstDelay, nullptr);
    return 0;
  }
  case WM_TIMER:
    if (wParam == kRepeatTimer && s->pressed) {
      SetTimer(hwnd, kRepeatTimer, kRepeatDelay, nullptr);
      Step(hwnd, s, s->pressed);
    }
    return 0;
  case WM_LBUTTONUP:
  case WM_CAPTURECHANGED:
    if (s->pressed) {
      // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED back here. That nested call
      // then finds nothing pressed, and SB_ENDSCROLL goes out once.
      s->pressed = 0;
      KillTimer(hwnd, kRepeatTimer);
      if (msg == WM_LBUTTONUP)
        ReleaseCapture();
      Scroll(hwnd, s, SB_ENDSCROLL);
      InvalidateRect(hwnd, nullptr, TRUE);
    }
    return 0;
  case WM_KEYDOWN:
    if ((StyleOf(hwnd) & UDS_ARROWKEYS) && (wParam == VK_UP || wParam == VK_DOWN)) {
      Step(hwnd, s, wParam == VK_UP ? 1 : -1);
      return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  case UDM_SETRANGE:
    // MAKELONG(upper, lower), 16-bit signed.
    s->high = static_cast<SHORT>(LOWORD(lParam));
    // The casts to SHORT keep negative ends negative. The position is not moved into the new range
    // here; the next Step or SetPos does that.
    s->low = static_cast<SHORT>(HIWORD(lParam));
    return 0;
  case UDM_GETRANGE:
    return MAKELRESULT(static_cast<WORD>(s->high), static_cast<WORD>(s->low));
  case UDM_SETRANGE32:
    s->low = static_cast<int>(wParam);
    s->high = static_cast<int>(lParam);
    return 0;
  case UDM_GETRANGE32:
    if (wParam)
      *reinterpret_cast<int*>(wParam) = s->low;
    if (lParam)
      *reinterpret_cast<int*>(lParam) = s->high;
    return 0;
  case UDM_SETPOS:
    return static_cast<WORD>(SetPos(hwnd, s, static_cast<SHORT>(LOWORD(lParam))));
  case UDM_GETPOS: {
    bool error;
    int pos = GetPos(hwnd, s, error);
    // The low word holds the position and the high word is 1 when the buddy's text was unusable.
    return MAKELRESULT(static_cast<WORD>(pos), error ? 1 : 0);
  }
  case UDM_SETPOS32:
    return SetPos(hwnd, s, static_cast<int>(lParam));
  case UDM_GETPOS32: {
    bool error;
    int pos = GetPos(hwnd, s, error);
    if (lParam)
      *reinterpret_cast<BOOL*>(lParam) = error ? TRUE : FALSE;
    return pos;
  }
  case UDM_SETBUDDY:
    return reinterpret_cast<LRESULT>(SetBuddy(hwnd, s, reinterpret_cast<HWND>(wParam)));
  case UDM_GETBUDDY:
    return reinterpret_cast<LRESULT>(s->buddy);
  case UDM_SETBASE: {
    // Other bases are refused with 0 and leave the current one alone. A valid one returns the
    // previous base and rewrites the buddy in the new notation.
    if (wParam != 10 && wParam != 16)
      return 0;
    int old = s->base;
    s->base = static_cast<int>(wParam);
    UpdateBuddy(hwnd, s);
    return old;
  }
  case UDM_GETBASE:
    return s->base;
  case UDM_SETACCEL:
    return TRUE;
  default:
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace win::user::commctrl
