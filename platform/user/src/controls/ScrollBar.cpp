// "ScrollBar" controls, and the scroll information of windows' own bars
// (SB_HORZ, SB_VERT) behind SetScrollInfo and the calls around it.
#include <algorithm>

#include "controls/ControlClasses.h"
#include "controls/ControlCommon.h"
#include "win/ControlScrollBars.h"
#include "win/codepage.h"

namespace win::user::controls {
namespace {

// One bar's numbers, with Win32's clamping: the page never exceeds the
// range, the position stays within [min, max - max(page - 1, 0)].
struct ScrollData {
  int min = 0;
  // The default range 0..100 serves windows' own bars; the control's WM_NCCREATE handler sets max
  // to 0 instead.
  int max = 100;
  UINT page = 0;
  int pos = 0;
  // Position the dragged thumb stands for. It counts only while tracking is true; pos stays where
  // the owner last put it until the owner sets a new one.
  int trackPos = 0;
  bool tracking = false;
  // Holds the ESB_DISABLE_LTUP and ESB_DISABLE_RTDN bits; both together disable the whole bar.
  UINT arrowsDisabled = ESB_ENABLE_BOTH;

  // Highest position the bar can reach, with the last page still in view: range 0..100 and page 10
  // give 100 - 9 = 91. Pages 0 and 1 both give max. The sum is done in 64 bits because page is
  // unsigned and may be larger than an int, and the result never drops below min.
  int MaxPos() const
  {
    int64_t top = static_cast<int64_t>(max) - std::max<int64_t>(static_cast<int64_t>(page) - 1, 0);
    return static_cast<int>(std::max<int64_t>(top, min));
  }
  // Restores the limits after any change. The page is cut before the position because MaxPos
  // depends on it: range 0..100 with page 200 gives page 101, so MaxPos is 0 and pos becomes 0. A
  // range with max below min ends as page 0 and pos equal to min.
  void Clamp()
  {
    // Counts both ends, in 64 bits, since the full int range has more values than an int can hold.
    int64_t range = static_cast<int64_t>(max) - min + 1;
    if (range < 0)
      range = 0;
    if (static_cast<int64_t>(page) > range)
      page = static_cast<UINT>(range);
    pos = std::clamp(pos, min, MaxPos());
  }
  // Applies a SCROLLINFO; returns the new position.
  int Set(const SCROLLINFO& si)
  {
    // All masked fields are stored before the single Clamp, so a new position is judged against
    // the range and page that arrive with it. Going from 0..100 to 0..500 with position 300 in one
    // call keeps 300.
    if (si.fMask & SIF_RANGE) {
      min = si.nMin;
      max = si.nMax;
    }
    if (si.fMask & SIF_PAGE)
      page = si.nPage;
    if (si.fMask & SIF_POS)
      pos = si.nPos;
    Clamp();
    // A bar that has nothing to scroll stays, disabled, and comes back to
    // life when it has again.
    if (si.fMask & SIF_DISABLENOSCROLL)
      arrowsDisabled = MaxPos() > min ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH;
    return pos;
  }
  // Fills only the fields that fMask asks for and leaves the rest of the caller's structure
  // untouched.
  void Get(SCROLLINFO& si) const
  {
    if (si.fMask & SIF_RANGE) {
      si.nMin = min;
      si.nMax = max;
    }
    if (si.fMask & SIF_PAGE)
      si.nPage = page;
    if (si.fMask & SIF_POS)
      si.nPos = pos;
    // Outside a drag there is no separate track position, so the resting one is reported.
    if (si.fMask & SIF_TRACKPOS)
      si.nTrackPos = tracking ? trackPos : pos;
  }
};

// State of one scroll bar control, attached to its window at WM_NCCREATE and detached at
// WM_NCDESTROY.
struct ScrollBarState {
  ScrollData data;
  // The part held by the mouse, from button down until release or loss of capture. It decides what
  // a move or a release does.
  enum class Part { None, ArrowLow, PageLow, Thumb, PageHigh, ArrowHigh } pressed = Part::None;
  int dragOffset = 0;  // from the thumb's start to the point that holds it
  bool focused = false;
};

// Geometry of a bar along its length.
struct Layout {
  int arrow = 0;       // length of each arrow box
  int trackStart = 0;  // after the low arrow
  int trackEnd = 0;    // before the high arrow
  // Measured from the start of the bar, like trackStart, not from the start of the track.
  int thumbStart = 0;
  // Zero means there is no thumb: it is not painted, and HitPart finds nothing between the arrows.
  int thumbLength = 0;
};

bool IsVertical(HWND hwnd) { return (StyleOf(hwnd) & SBS_VERT) != 0; }

// Divides the bar into arrows, track and thumb. For length 200, thickness 16, range 0..100, page
// 10 and position 50: the arrows take 16 each and the track 168, the thumb is 168 * 10 / 101 = 16
// long, and it starts at 16 + 152 * 50 / 91 = 99.
Layout ComputeLayout(int length, int thickness, const ScrollData& d, int position)
{
  Layout l;
  // On a bar too short for two square arrows they share the length: length 20 and thickness 16
  // give 10 each and no track.
  l.arrow = std::min(thickness, length / 2);
  l.trackStart = l.arrow;
  l.trackEnd = length - l.arrow;
  int track = std::max(0, l.trackEnd - l.trackStart);
  int64_t range = static_cast<int64_t>(d.max) - d.min + 1;
  // A single position or a track under 8 pixels leaves no use or room for a thumb. Leaving here
  // also keeps a zero or negative range out of the division below.
  if (range <= 1 || track < 8) {
    l.thumbLength = 0;
    l.thumbStart = l.trackStart;
    return l;
  }
  int minThumb = std::max(8, thickness / 2);
  if (d.page > 0)
    l.thumbLength = static_cast<int>(std::max<int64_t>(minThumb, track * static_cast<int64_t>(d.page) / range));
  else
    l.thumbLength = thickness;
  // The minimum length can exceed a short track; without this cap the free space below would turn
  // negative.
  l.thumbLength = std::min(l.thumbLength, track);
  // When the page covers the whole range, span is 0 and the thumb rests at the track's start.
  int span = d.MaxPos() - d.min;
  int free = track - l.thumbLength;
  l.thumbStart =
      l.trackStart + (span > 0 ? static_cast<int>(static_cast<int64_t>(free) * (position - d.min) / span) : 0);
  return l;
}

// During a drag the thumb is laid out at trackPos, so it follows the mouse even if the owner has
// not yet moved the bar.
Layout LayoutOf(HWND hwnd, const ScrollBarState* s)
{
  RECT rc;
  GetClientRect(hwnd, &rc);
  bool vertical = IsVertical(hwnd);
  int length = vertical ? rc.bottom - rc.top : rc.right - rc.left;
  int thickness = vertical ? rc.right - rc.left : rc.bottom - rc.top;
  return ComputeLayout(length, thickness, s->data, s->data.tracking ? s->data.trackPos : s->data.pos);
}

// Rectangle across the full thickness of the bar, from `from` up to but not including `to` along
// its length.
RECT PartRect(HWND hwnd, int from, int to)
{
  RECT rc;
  GetClientRect(hwnd, &rc);
  if (IsVertical(hwnd)) {
    rc.top = from;
    rc.bottom = to;
  } else {
    rc.left = from;
    rc.right = to;
  }
  return rc;
}

void Paint(HWND hwnd, HDC dc, const ScrollBarState* s)
{
  RECT rc;
  GetClientRect(hwnd, &rc);
  HBRUSH brush = win::user::SendCtlColor(hwnd, dc, WM_CTLCOLORSCROLLBAR);
  FillRect(dc, &rc, brush ? brush : GetSysColorBrush(COLOR_SCROLLBAR));
  DWORD style = StyleOf(hwnd);
  // A size box or grip has no arrows, track or thumb, only a plain face.
  if (style & (SBS_SIZEBOX | SBS_SIZEGRIP)) {
    FillRect(dc, &rc, GetSysColorBrush(COLOR_BTNFACE));
    return;
  }
  Layout l = LayoutOf(hwnd, s);
  bool vertical = IsVertical(hwnd);
  int length = vertical ? rc.bottom - rc.top : rc.right - rc.left;
  bool enabled = IsWindowEnabled(hwnd);
  auto box = [&](RECT part, bool pressed) {
    FillRect(dc, &part, GetSysColorBrush(COLOR_BTNFACE));
    RECT edge = part;
    DrawEdge(dc, &edge, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
  };
  RECT low = PartRect(hwnd, 0, l.arrow);
  RECT high = PartRect(hwnd, length - l.arrow, length);
  box(low, s->pressed == ScrollBarState::Part::ArrowLow);
  box(high, s->pressed == ScrollBarState::Part::ArrowHigh);
  COLORREF lowColor = enabled && !(s->data.arrowsDisabled & ESB_DISABLE_LTUP) ? GetSysColor(COLOR_BTNTEXT)
                                                                              : GetSysColor(COLOR_GRAYTEXT);
  COLORREF highColor = enabled && !(s->data.arrowsDisabled & ESB_DISABLE_RTDN) ? GetSysColor(COLOR_BTNTEXT)
                                                                               : GetSysColor(COLOR_GRAYTEXT);
  DrawArrow(dc, low, vertical ? 0 : 2, lowColor);
  DrawArrow(dc, high, vertical ? 1 : 3, highColor);
  // A disabled bar keeps its arrows, greyed, but shows no thumb.
  if (enabled && l.thumbLength > 0)
    box(PartRect(hwnd, l.thumbStart, l.thumbStart + l.thumbLength), false);
  if (s->focused && l.thumbLength > 0) {
    RECT focus = PartRect(hwnd, l.thumbStart, l.thumbStart + l.thumbLength);
    InflateRect(&focus, -2, -2);
    DrawFocusRect(dc, &focus);
  }
}

// Reports a scroll request to the owner and waits until it is handled. The control does not change
// its own pos here; the owner answers by setting it. The position travels in 16 bits, so 70000
// arrives as 4464, and an owner with a larger range reads nTrackPos through GetScrollInfo instead.
void SendScroll(HWND hwnd, WORD code, int pos)
{
  HWND target = NotifyTarget(hwnd);
  if (!target)
    return;
  SendMessageW(target, IsVertical(hwnd) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, static_cast<WORD>(pos)),
               reinterpret_cast<LPARAM>(hwnd));
}

// Only the coordinate along the bar is tested; how far the point lies to the side does not matter.
// The arrows are tested first, then the track on either side of the thumb.
ScrollBarState::Part HitPart(HWND hwnd, const ScrollBarState* s, POINT pt)
{
  Layout l = LayoutOf(hwnd, s);
  RECT rc;
  GetClientRect(hwnd, &rc);
  int at = IsVertical(hwnd) ? pt.y : pt.x;
  int length = IsVertical(hwnd) ? rc.bottom : rc.right;
  using Part = ScrollBarState::Part;
  if (at < 0 || at >= length)
    return Part::None;
  if (at < l.arrow)
    return Part::ArrowLow;
  if (at >= length - l.arrow)
    return Part::ArrowHigh;
  if (l.thumbLength == 0)
    return Part::None;
  if (at < l.thumbStart)
    return Part::PageLow;
  if (at >= l.thumbStart + l.thumbLength)
    return Part::PageHigh;
  return Part::Thumb;
}

// The position the thumb stands for when its start is at `thumbStart`.
int PositionAt(HWND hwnd, const ScrollBarState* s, int thumbStart)
{
  // Inverse of the thumb placement in ComputeLayout, using the same free space and span.
  Layout l = LayoutOf(hwnd, s);
  int free = (l.trackEnd - l.trackStart) - l.thumbLength;
  int span = s->data.MaxPos() - s->data.min;
  // With no room to move or nothing to scroll, there is one answer, and the division below would
  // have no valid divisor.
  if (free <= 0 || span <= 0)
    return s->data.min;
  // Dragging past either end holds at min or MaxPos. With free 152, span 91 and min 0, an offset
  // of 83 gives (83 * 91 + 76) / 152 = 50, the position that placed the thumb there.
  int offset = std::clamp(thumbStart - l.trackStart, 0, free);
  // Rounded to the nearest position.
  return s->data.min + static_cast<int>((static_cast<int64_t>(offset) * span + free / 2) / free);
}

// No erase is requested, because Paint fills the whole client area itself.
void Redraw(HWND hwnd) { InvalidateRect(hwnd, nullptr, FALSE); }

// Returns the position after clamping, which may differ from the one asked for. A null structure
// changes nothing and returns the current position.
LRESULT SetInfoMessage(HWND hwnd, ScrollBarState* s, const SCROLLINFO* si, BOOL redraw)
{
  if (!si)
    return s->data.pos;
  int pos = s->data.Set(*si);
  if (redraw)
    Redraw(hwnd);
  return pos;
}

}  // namespace

LRESULT CALLBACK ScrollBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  if (msg == WM_NCCREATE) {
    ScrollBarState* created = AttachState<ScrollBarState>(hwnd);
    // Win32 starts a scroll bar control at range 0..0.
    created->data.max = 0;
  }
  ScrollBarState* s = StateOf<ScrollBarState>(hwnd);
  // Messages that arrive while no state is attached get the default handling.
  if (!s)
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  using Part = ScrollBarState::Part;
  switch (msg) {
  case WM_NCDESTROY:
    DetachState<ScrollBarState>(hwnd);
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  // Without this a dialog would use the arrow keys to move between its controls.
  case WM_GETDLGCODE:
    return DLGC_WANTARROWS;
  case WM_ERASEBKGND:
    return 1;
  case WM_PAINT:
  case WM_PRINTCLIENT: {
    PaintScope paint(hwnd, msg == WM_PRINTCLIENT ? wParam : 0);
    Paint(hwnd, paint.dc(), s);
    return 0;
  }
  case WM_ENABLE:
    Redraw(hwnd);
    return 0;
  case WM_SETFOCUS:
    s->focused = true;
    Redraw(hwnd);
    return 0;
  case WM_KILLFOCUS:
    s->focused = false;
    Redraw(hwnd);
    return 0;
  // Keys only send requests, as the arrows do. Either pair of arrow keys works whichever way the
  // bar runs.
  case WM_KEYDOWN: {
    WORD code;
    switch (wParam) {
    case VK_UP:
    case VK_LEFT:
      code = SB_LINEUP;
      break;
    case VK_DOWN:
    case VK_RIGHT:
      code = SB_LINEDOWN;
      break;
    case VK_PRIOR:
      code = SB_PAGEUP;
      break;
    case VK_NEXT:
      code = SB_PAGEDOWN;
      break;
    case VK_HOME:
      code = SB_TOP;
      break;
    case VK_END:
      code = SB_BOTTOM;
      break;
    default:
      return 0;
    }
    SendScroll(hwnd, code, 0);
    return 0;
  }
  // Closes the series a held key began: repeats may send many line or page requests, followed by
  // one SB_ENDSCROLL.
  case WM_KEYUP:
    switch (wParam) {
    case VK_UP:
    case VK_LEFT:
    case VK_DOWN:
    case VK_RIGHT:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_HOME:
    case VK_END:
      SendScroll(hwnd, SB_ENDSCROLL, 0);
      break;
    default:
      break;
    }
    return 0;
  case WM_LBUTTONDOWN:
  case WM_LBUTTONDBLCLK: {
    if ((StyleOf(hwnd) & WS_TABSTOP) && GetFocus() != hwnd)
      SetFocus(hwnd);
    POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    Part part = HitPart(hwnd, s, pt);
    // With both arrows disabled the whole bar is: it takes no press.
    if (part == Part::None || (s->data.arrowsDisabled & ESB_DISABLE_BOTH) == ESB_DISABLE_BOTH)
      return 0;
    s->pressed = part;
    // Capture keeps the moves and the release coming here after the pointer leaves the bar.
    SetCapture(hwnd);
    switch (part) {
    case Part::ArrowLow:
      if (!(s->data.arrowsDisabled & ESB_DISABLE_LTUP))
        SendScroll(hwnd, SB_LINEUP, 0);
      break;
    case Part::ArrowHigh:
      if (!(s->data.arrowsDisabled & ESB_DISABLE_RTDN))
        SendScroll(hwnd, SB_LINEDOWN, 0);
      break;
    case Part::PageLow:
      SendScroll(hwnd, SB_PAGEUP, 0);
      break;
    case Part::PageHigh:
      SendScroll(hwnd, SB_PAGEDOWN, 0);
      break;
    case Part::Thumb: {
      Layout l = LayoutOf(hwnd, s);
      // Remembers where the thumb was gripped so it does not jump: a thumb at 99 pressed at 104
      // gives 5, and a pointer at 120 then puts its start at 115.
      s->dragOffset = (IsVertical(hwnd) ? pt.y : pt.x) - l.thumbStart;
      s->data.tracking = true;
      // Starting from pos means a press and release without a move reports the unchanged position.
      s->data.trackPos = s->data.pos;
      break;
    }
    default:
      break;
    }
    Redraw(hwnd);
    return 0;
  }
  case WM_MOUSEMOVE:
    if (s->pressed == Part::Thumb && s->data.tracking && GetCapture() == hwnd) {
      int at = IsVertical(hwnd) ? GET_Y_LPARAM(lParam) : GET_X_LPARAM(lParam);
      s->data.tracking = false;  // measure against the resting layout
      int pos = PositionAt(hwnd, s, at - s->dragOffset);
      s->data.tracking = true;
      // Several pixels can map to one position; the owner hears only of real changes.
      if (pos != s->data.trackPos) {
        s->data.trackPos = pos;
        Redraw(hwnd);
        SendScroll(hwnd, SB_THUMBTRACK, pos);
      }
    }
    return 0;
  case WM_LBUTTONUP:
    if (s->pressed != Part::None) {
      Part was = s->pressed;
      // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once; that handler then
      // sees no press and does not treat the release as a cancelled one.
      s->pressed = Part::None;
      if (was == Part::Thumb && s->data.tracking) {
        int pos = s->data.trackPos;
        // Tracking stays on while the owner handles this, so SIF_TRACKPOS still gives the full
        // dragged position. Afterwards the thumb is drawn at pos, and goes back to its old place
        // if the owner did not set a new one.
        SendScroll(hwnd, SB_THUMBPOSITION, pos);
        s->data.tracking = false;
      }
      if (GetCapture() == hwnd)
        ReleaseCapture();
      SendScroll(hwnd, SB_ENDSCROLL, 0);
      Redraw(hwnd);
    }
    return 0;
  // Losing capture in the middle of a press cancels it: the thumb returns to pos, and neither
  // SB_THUMBPOSITION nor SB_ENDSCROLL is sent.
  case WM_CAPTURECHANGED:
    if (s->pressed != Part::None) {
      s->pressed = Part::None;
      s->data.tracking = false;
      Redraw(hwnd);
    }
    return 0;
  // Returns the position before the change, whereas SBM_SETSCROLLINFO returns the one after it.
  case SBM_SETPOS: {
    int old = s->data.pos;
    s->data.pos = static_cast<int>(wParam);
    s->data.Clamp();
    if (lParam)
      Redraw(hwnd);
    return old;
  }
  case SBM_GETPOS:
    return s->data.pos;
  case SBM_SETRANGE:
  // Clamp may also shrink the page and move the position to fit the new range; the position
  // returned is the one from before that.
  case SBM_SETRANGEREDRAW: {
    int old = s->data.pos;
    s->data.min = static_cast<int>(wParam);
    s->data.max = static_cast<int>(lParam);
    s->data.Clamp();
    if (msg == SBM_SETRANGEREDRAW)
      Redraw(hwnd);
    return old;
  }
  case SBM_GETRANGE:
    if (wParam)
      *reinterpret_cast<LPINT>(wParam) = s->data.min;
    if (lParam)
      *reinterpret_cast<LPINT>(lParam) = s->data.max;
    return 0;
  case SBM_SETSCROLLINFO:
    return SetInfoMessage(hwnd, s, reinterpret_cast<const SCROLLINFO*>(lParam), static_cast<BOOL>(wParam));
  case SBM_GETSCROLLINFO: {
    auto* si = reinterpret_cast<SCROLLINFO*>(lParam);
    if (!si)
      return FALSE;
    s->data.Get(*si);
    return TRUE;
  }
  case SBM_ENABLE_ARROWS:
    s->data.arrowsDisabled = static_cast<UINT>(wParam) & ESB_DISABLE_BOTH;
    Redraw(hwnd);
    return TRUE;
  default:
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

namespace {

// The bars of a window (SB_HORZ, SB_VERT), kept as a window property.
constexpr const char16_t* kWindowBarsProp = u"win.user.ScrollBars";

// Indexed directly by SB_HORZ (0) and SB_VERT (1), so other bar codes must be turned away before
// an access.
struct WindowBars {
  ScrollData bar[2];
  WindowBars()
  {
    bar[0].max = 100;
    bar[1].max = 100;
  }
};

// Finds the window's bars, or null if there are none and `create` is false. The window property
// holds the only lasting pointer, and ReleaseWindowScrollBars frees it.
WindowBars* BarsOf(HWND hwnd, bool create)
{
  auto* bars = static_cast<WindowBars*>(GetPropW(hwnd, kWindowBarsProp));
  if (!bars && create) {
    bars = new WindowBars();
    // Without the property nothing could find the object again, so it is freed at once.
    if (!SetPropW(hwnd, kWindowBarsProp, bars)) {
      delete bars;
      return nullptr;
    }
  }
  return bars;
}

bool IsScrollBarControl(HWND hwnd)
{
  // Longer class names are cut to 15 characters, which still cannot match the nine of "ScrollBar".
  char16_t name[16] = {};
  GetClassNameW(hwnd, name, 16);
  return win::EqualNoCase(name, u"ScrollBar");
}

}  // namespace

}  // namespace win::user::controls

namespace ctl = win::user::controls;

extern "C" int WINAPI SetScrollInfo(HWND hwnd, int nBar, LPCSCROLLINFO lpsi, BOOL redraw)
{
  if (!IsWindow(hwnd) || !lpsi) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (nBar == SB_CTL)
    return static_cast<int>(SendMessageW(hwnd, SBM_SETSCROLLINFO, redraw, reinterpret_cast<LPARAM>(lpsi)));
  if (nBar != SB_HORZ && nBar != SB_VERT) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  ctl::WindowBars* bars = ctl::BarsOf(hwnd, true);
  if (!bars)
    return 0;
  int pos = bars->bar[nBar].Set(*lpsi);
  // These bars lie outside the client area, so the frame has to be redrawn too.
  if (redraw)
    RedrawWindow(hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
  return pos;
}

extern "C" BOOL WINAPI GetScrollInfo(HWND hwnd, int nBar, LPSCROLLINFO lpsi)
{
  if (!IsWindow(hwnd) || !lpsi) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (nBar == SB_CTL)
    return static_cast<BOOL>(SendMessageW(hwnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(lpsi)));
  if (nBar != SB_HORZ && nBar != SB_VERT) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD style = ctl::StyleOf(hwnd);
  ctl::WindowBars* bars = ctl::BarsOf(hwnd, false);
  // Stored numbers or the bar's style are enough for an answer; a window with neither has no such
  // bar.
  if (!bars && !(style & (nBar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL))) {
    SetLastError(ERROR_NO_SCROLLBARS);
    return FALSE;
  }
  // A bar that was never set reports the defaults, range 0..100 at position 0, without allocating
  // anything.
  ctl::ScrollData fresh;
  (bars ? bars->bar[nBar] : fresh).Get(*lpsi);
  return TRUE;
}

extern "C" int WINAPI SetScrollPos(HWND hWnd, int nBar, int nPos, BOOL bRedraw)
{
  SCROLLINFO old{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, 0, 0};
  // The old position is read first because SetScrollInfo returns the new one. For a window's own
  // bar a failed read does not stop the call: SetScrollInfo can create the numbers, and the old
  // position counts as 0.
  if (!GetScrollInfo(hWnd, nBar, &old) && nBar == SB_CTL)
    return 0;
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, nPos, 0};
  SetScrollInfo(hWnd, nBar, &si, bRedraw);
  return old.nPos;
}

// Returns 0 on failure as well as for a bar that stands at 0.
extern "C" int WINAPI GetScrollPos(HWND hWnd, int nBar)
{
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, 0, 0};
  if (!GetScrollInfo(hWnd, nBar, &si))
    return 0;
  return si.nPos;
}

extern "C" BOOL WINAPI SetScrollRange(HWND hWnd, int nBar, int nMinPos, int nMaxPos, BOOL bRedraw)
{
  // The difference is taken in 64 bits, as it can overflow an int: -2000000000..2000000000 spans
  // 4000000000 and is refused. The thumb arithmetic keeps its span in an int.
  if (static_cast<int64_t>(nMaxPos) - nMinPos > 0x7FFFFFFF) {
    SetLastError(ERROR_INVALID_SCROLLBAR_RANGE);
    return FALSE;
  }
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE, nMinPos, nMaxPos, 0, 0, 0};
  if (!IsWindow(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  SetScrollInfo(hWnd, nBar, &si, bRedraw);
  return TRUE;
}

// Either pointer may be null. When the bar cannot be read, the outputs are set to 0 and not left
// as they were.
extern "C" BOOL WINAPI GetScrollRange(HWND hWnd, int nBar, LPINT lpMinPos, LPINT lpMaxPos)
{
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE, 0, 0, 0, 0, 0};
  BOOL ok = GetScrollInfo(hWnd, nBar, &si);
  if (lpMinPos)
    *lpMinPos = ok ? si.nMin : 0;
  if (lpMaxPos)
    *lpMaxPos = ok ? si.nMax : 0;
  return TRUE;
}

extern "C" BOOL WINAPI ShowScrollBar(HWND hWnd, int wBar, BOOL bShow)
{
  if (!IsWindow(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (wBar == SB_CTL) {
    ShowWindow(hWnd, bShow ? SW_SHOW : SW_HIDE);
    return TRUE;
  }
  DWORD bits = 0;
  if (wBar == SB_HORZ || wBar == SB_BOTH)
    bits |= WS_HSCROLL;
  if (wBar == SB_VERT || wBar == SB_BOTH)
    bits |= WS_VSCROLL;
  DWORD style = ctl::StyleOf(hWnd);
  DWORD next = bShow ? (style | bits) : (style & ~bits);
  // A bar already in the wanted state costs no frame change.
  if (next != style) {
    SetWindowLongW(hWnd, GWL_STYLE, static_cast<LONG>(next));
    // Changing the style bits alone does not resize the client area; SWP_FRAMECHANGED makes the
    // window work out its frame again.
    SetWindowPos(hWnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  }
  return TRUE;
}

extern "C" BOOL WINAPI EnableScrollBar(HWND hWnd, UINT wSBflags, UINT wArrows)
{
  if (!IsWindow(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (wSBflags == SB_CTL) {
    // A window of another class is not sent the message, yet the call still succeeds.
    if (ctl::IsScrollBarControl(hWnd))
      SendMessageW(hWnd, SBM_ENABLE_ARROWS, wArrows, 0);
    return TRUE;
  }
  ctl::WindowBars* bars = ctl::BarsOf(hWnd, true);
  if (!bars)
    return FALSE;
  if (wSBflags == SB_HORZ || wSBflags == SB_BOTH)
    bars->bar[SB_HORZ].arrowsDisabled = wArrows & ESB_DISABLE_BOTH;
  if (wSBflags == SB_VERT || wSBflags == SB_BOTH)
    bars->bar[SB_VERT].arrowsDisabled = wArrows & ESB_DISABLE_BOTH;
  return TRUE;
}

namespace win::user {

// Counterpart of BarsOf with `create` set, for the end of a window's life; a later SetScrollInfo
// would allocate new bars. A window without bars is fine, since deleting null does nothing.
void ReleaseWindowScrollBars(HWND hwnd)
{
  delete static_cast<ctl::WindowBars*>(RemovePropW(hwnd, ctl::kWindowBarsProp));
}

}  // namespace win::user
