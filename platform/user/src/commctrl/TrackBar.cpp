// "msctls_trackbar32": a thumb on a channel, moved by keys, clicks beside
// the thumb (a page) and dragging; each move tells the parent with
// WM_HSCROLL (WM_VSCROLL for TBS_VERT) and the control in lParam.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "commctrl/CommCtrlRegistry.h"
#include "controls/ControlCommon.h"

namespace win::user::commctrl {
namespace {

using namespace win::user::controls;

// Turns keys, clicks and thumb drags into a position within a range, and paints the channel,
// ticks, selection and thumb. TrackBarProc is the way in: it attaches a TrackBarState at
// WM_NCCREATE, works on it for later messages and detaches it at WM_NCDESTROY. User input goes
// through Move, which clamps, repaints and then notifies, while the TBM_* messages write the state
// directly and send the parent nothing. PixelOf and PosOf are two directions of one mapping that
// painting, hit-testing and dragging share, so they must change together.
constexpr int kThumbLength = 10;  // along the channel
constexpr int kMargin = 8;        // from the ends to the channel's range

// Each write to pos goes through Clamp, and each change of min or max clamps pos again, so code
// that reads pos does not check it.
struct TrackBarState {
  int min = 0;
  int max = 100;
  int pos = 0;
  int page = 20;
  int line = 1;
  int selStart = 0;
  int selEnd = 0;
  int ticFreq = 1;
  // Only the ticks added with TBM_SETTIC; the two at the ends and the automatic ones are worked
  // out while painting.
  std::vector<int> tics;
  bool dragging = false;
  // Pixels from the thumb's centre to the point where it was grabbed. Grabbed at 53 with the
  // centre at 50 gives 3, so a cursor at 63 puts the centre at 60 and the thumb does not jump.
  int dragOffset = 0;
};

bool Vertical(HWND hwnd) { return (StyleOf(hwnd) & TBS_VERT) != 0; }

int Clamp(const TrackBarState* s, int pos)
{
  if (pos < s->min)
    return s->min;
  if (pos > s->max)
    return s->max;
  return pos;
}

// The length of the client area along the channel, and the pixel of a
// position in it.
int Length(HWND hwnd)
{
  RECT rc;
  GetClientRect(hwnd, &rc);
  return Vertical(hwnd) ? rc.bottom - rc.top : rc.right - rc.left;
}

// The pixels between the places of min and max. It is at least 1 because PosOf divides by it, even
// in a window narrower than its two margins.
int Span(HWND hwnd) { return std::max(1, Length(hwnd) - 2 * kMargin); }

// Adding half the range rounds to the nearest pixel. With 0 to 100 on a span of 200, position 25
// gives 8 + (5000 + 50) / 100 = 58. An empty range has nothing to divide by and puts the thumb at
// the margin.
int PixelOf(HWND hwnd, const TrackBarState* s, int pos)
{
  int64_t range = static_cast<int64_t>(s->max) - s->min;
  if (range <= 0)
    return kMargin;
  return kMargin + static_cast<int>((static_cast<int64_t>(pos - s->min) * Span(hwnd) + range / 2) / range);
}

// The inverse of PixelOf: pixel 58 gives (50 * 100 + 100) / 200 = 25. A pixel past the end, as in
// a drag outside the window, gives a value beyond the range that Clamp brings back.
int PosOf(HWND hwnd, const TrackBarState* s, int pixel)
{
  int64_t range = static_cast<int64_t>(s->max) - s->min;
  int64_t p = s->min + ((static_cast<int64_t>(pixel - kMargin) * range + Span(hwnd) / 2) / Span(hwnd));
  return Clamp(s, static_cast<int>(p));
}

// Centred on PixelOf of the position, so a centre at 58 covers 53 to 63 along the channel.
RECT ThumbRect(HWND hwnd, const TrackBarState* s)
{
  RECT rc;
  GetClientRect(hwnd, &rc);
  int c = PixelOf(hwnd, s, s->pos);
  if (Vertical(hwnd))
    return RECT{rc.left + 2, c - kThumbLength / 2, rc.right - 2, c + kThumbLength / 2};
  return RECT{c - kThumbLength / 2, rc.top + 2, c + kThumbLength / 2, rc.bottom - 2};
}

RECT ChannelRect(HWND hwnd)
{
  RECT rc;
  GetClientRect(hwnd, &rc);
  if (Vertical(hwnd)) {
    int x = (rc.left + rc.right) / 2;
    return RECT{x - 2, kMargin, x + 2, rc.bottom - kMargin};
  }
  int y = (rc.top + rc.bottom) / 2;
  return RECT{kMargin, y - 2, rc.right - kMargin, y + 2};
}

void Notify(HWND hwnd, const TrackBarState* s, WORD code)
{
  HWND target = NotifyTarget(hwnd);
  if (!target)
    return;
  // Only the two thumb codes carry the position, and just its low 16 bits; for other codes, or a
  // wider range, the parent has to ask with TBM_GETPOS.
  WORD pos = (code == TB_THUMBPOSITION || code == TB_THUMBTRACK) ? static_cast<WORD>(s->pos) : 0;
  SendMessageW(target, Vertical(hwnd) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, pos), reinterpret_cast<LPARAM>(hwnd));
}

// Moves the thumb as a user action does: a move, then the code, then
// TB_ENDTRACK for keys and clicks.
void Move(HWND hwnd, TrackBarState* s, int pos, WORD code, bool end)
{
  pos = Clamp(s, pos);
  // Only the repaint depends on a real change. Home pressed at the minimum still sends TB_TOP and
  // TB_ENDTRACK.
  if (pos != s->pos) {
    s->pos = pos;
    InvalidateRect(hwnd, nullptr, TRUE);
  }
  // Sent after pos is stored, so a parent that answers with TBM_GETPOS reads the new position.
  Notify(hwnd, s, code);
  if (end)
    Notify(hwnd, s, TB_ENDTRACK);
}

void Paint(HWND hwnd, HDC dc, const TrackBarState* s)
{
  RECT rc;
  GetClientRect(hwnd, &rc);
  // Drawn from back to front: background, channel, selection, ticks, thumb, focus. Another order
  // would let the selection cover the thumb.
  HBRUSH brush = SendCtlColor(hwnd, dc, WM_CTLCOLORSTATIC);
  FillRect(dc, &rc, brush);
  RECT channel = ChannelRect(hwnd);
  DrawEdge(dc, &channel, EDGE_SUNKEN, BF_RECT);
  if ((StyleOf(hwnd) & TBS_ENABLESELRANGE) && s->selEnd > s->selStart) {
    RECT sel = ChannelRect(hwnd);
    // Keeps the selection inside the sunken edge just drawn.
    InflateRect(&sel, -1, -1);
    if (Vertical(hwnd)) {
      sel.top = PixelOf(hwnd, s, s->selStart);
      sel.bottom = PixelOf(hwnd, s, s->selEnd);
    } else {
      sel.left = PixelOf(hwnd, s, s->selStart);
      sel.right = PixelOf(hwnd, s, s->selEnd);
    }
    FillSolid(dc, sel, GetSysColor(COLOR_HIGHLIGHT));
  }
  if (!(StyleOf(hwnd) & TBS_NOTICKS) && s->max > s->min) {
    COLORREF tic = GetSysColor(COLOR_BTNTEXT);
    auto drawTic = [&](int pos) {
      int p = PixelOf(hwnd, s, pos);
      RECT t =
          Vertical(hwnd) ? RECT{rc.right - 4, p, rc.right - 1, p + 1} : RECT{p, rc.bottom - 4, p + 1, rc.bottom - 1};
      FillSolid(dc, t, tic);
    };
    drawTic(s->min);
    drawTic(s->max);
    if (StyleOf(hwnd) & TBS_AUTOTICKS) {
      int64_t span = static_cast<int64_t>(s->max) - s->min;
      // A frequency of 0 would divide by zero and never end the loop. Ticks as dense as the pixels
      // are left out: a range of 1000 on a span of 200 draws none at frequency 1, but does at 10.
      if (s->ticFreq > 0 && span / s->ticFreq < Span(hwnd))
        for (int64_t p = s->min + s->ticFreq; p < s->max; p += s->ticFreq)
          drawTic(static_cast<int>(p));
    }
    for (int t : s->tics)
      drawTic(t);
  }
  if (!(StyleOf(hwnd) & TBS_NOTHUMB)) {
    RECT thumb = ThumbRect(hwnd, s);
    FillSolid(dc, thumb, GetSysColor(COLOR_BTNFACE));
    DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT);
  }
  if (GetFocus() == hwnd) {
    RECT focus = rc;
    DrawFocusRect(dc, &focus);
  }
}

}  // namespace

LRESULT CALLBACK TrackBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  TrackBarState* s = StateOf<TrackBarState>(hwnd);
  // There is no state before WM_NCCREATE or after WM_NCDESTROY, yet messages can arrive then.
  if (!s && msg != WM_NCCREATE)
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  // Means something only for the TBM_* messages that pass a redraw flag in wParam.
  const BOOL redraw = static_cast<BOOL>(wParam);
  switch (msg) {
  case WM_NCCREATE:
    AttachState<TrackBarState>(hwnd);
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  case WM_NCDESTROY:
    DetachState<TrackBarState>(hwnd);
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  case WM_ERASEBKGND:
    // Paint fills the whole client area itself, so erasing first would only add flicker.
    return 1;
  case WM_PAINT:
  case WM_PRINTCLIENT: {
    PaintScope paint(hwnd, wParam);
    Paint(hwnd, paint.dc(), s);
    return 0;
  }
  case WM_GETDLGCODE:
    // Without this a dialog would use the arrow keys to move the focus to another control.
    return DLGC_WANTARROWS;
  case WM_SETFOCUS:
  case WM_KILLFOCUS:
    InvalidateRect(hwnd, nullptr, TRUE);
    return 0;
  case WM_KEYDOWN: {
    // Up and Left go towards the minimum, as the original does.
    switch (wParam) {
    case VK_LEFT:
    case VK_UP:
      Move(hwnd, s, s->pos - s->line, TB_LINEUP, true);
      return 0;
    case VK_RIGHT:
    case VK_DOWN:
      Move(hwnd, s, s->pos + s->line, TB_LINEDOWN, true);
      return 0;
    case VK_PRIOR:
      Move(hwnd, s, s->pos - s->page, TB_PAGEUP, true);
      return 0;
    case VK_NEXT:
      Move(hwnd, s, s->pos + s->page, TB_PAGEDOWN, true);
      return 0;
    case VK_HOME:
      Move(hwnd, s, s->min, TB_TOP, true);
      return 0;
    case VK_END:
      Move(hwnd, s, s->max, TB_BOTTOM, true);
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
  }
  case WM_LBUTTONDOWN: {
    if (!IsWindowEnabled(hwnd))
      return 0;
    SetFocus(hwnd);
    POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    RECT thumb = ThumbRect(hwnd, s);
    int along = Vertical(hwnd) ? pt.y : pt.x;
    if (PtInRect(&thumb, pt)) {
      s->dragging = true;
      s->dragOffset = along - PixelOf(hwnd, s, s->pos);
      // Capture keeps the moves and the button release coming when the cursor leaves the window.
      SetCapture(hwnd);
    } else if (along < PixelOf(hwnd, s, s->pos)) {
      Move(hwnd, s, s->pos - s->page, TB_PAGEUP, true);
    } else {
      Move(hwnd, s, s->pos + s->page, TB_PAGEDOWN, true);
    }
    return 0;
  }
  case WM_MOUSEMOVE:
    if (s->dragging) {
      int along = Vertical(hwnd) ? GET_Y_LPARAM(lParam) : GET_X_LPARAM(lParam);
      // No TB_ENDTRACK here; the drag is still going on and the button release sends it.
      Move(hwnd, s, PosOf(hwnd, s, along - s->dragOffset), TB_THUMBTRACK, false);
    }
    return 0;
  case WM_LBUTTONUP:
    if (s->dragging) {
      // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED back into this procedure
      // before it returns.
      s->dragging = false;
      ReleaseCapture();
      Notify(hwnd, s, TB_THUMBPOSITION);
      Notify(hwnd, s, TB_ENDTRACK);
    }
    return 0;
  case WM_CAPTURECHANGED:
    s->dragging = false;
    return 0;
  case TBM_GETPOS:
    return s->pos;
  case TBM_GETRANGEMIN:
    return s->min;
  case TBM_GETRANGEMAX:
    return s->max;
  case TBM_SETPOS:
    s->pos = Clamp(s, static_cast<int>(lParam));
    if (redraw)
      InvalidateRect(hwnd, nullptr, TRUE);
    return 0;
  case TBM_SETRANGE:
    // The casts to SHORT keep the sign: an lParam of 0x0064FFF6 sets -10 to 100.
    s->min = static_cast<SHORT>(LOWORD(lParam));
    s->max = static_cast<SHORT>(HIWORD(lParam));
    s->pos = Clamp(s, s->pos);
    if (redraw)
      InvalidateRect(hwnd, nullptr, TRUE);
    return 0;
  case TBM_SETRANGEMIN:
    s->min = static_cast<int>(lParam);
    // The other end gives way: a minimum of 150 on 0 to 100 leaves 150 to 150, and pos follows to
    // 150.
    if (s->max < s->min)
      s->max = s->min;
    s->pos = Clamp(s, s->pos);
    if (redraw)
      InvalidateRect(hwnd, nullptr, TRUE);
    return 0;
  case TBM_SETRANGEMAX:
    s->max = static_cast<int>(lParam);
    if (s->min > s->max)
      s->min = s->max;
    s->pos = Clamp(s, s->pos);
    if (redraw)
      InvalidateRect(hwnd, nullptr, TRUE);
    return 0;
  case TBM_SETPAGESIZE: {
    int old = s->page;
    s->page = static_cast<int>(lParam);
    return old;
  }
  case TBM_GETPAGESIZE:
    return s->page;
  case TBM_SETLINESIZE: {
    int old = s->line;
    s->line = static_cast<int>(lParam);
    return old;
  }
  case TBM_GETLINESIZE:
    return s->line;
  case TBM_SETTICFREQ:
    s->ticFreq = static_cast<int>(wParam);
    InvalidateRect(hwnd, nullptr, TRUE);
    return 0;
  case TBM_SETTIC: {
    int t = static_cast<int>(lParam);
    if (t < s->min || t > s->max)
      return FALSE;
    s->tics.push_back(t);
    InvalidateRect(hwnd, nullptr, TRUE);
    return TRUE;
  }
  case TBM_CLEARTICS:
    s->tics.clear();
    if (redraw)
      InvalidateRect(hwnd, nullptr, TRUE);
    return 0;
  case TBM_GETNUMTICS:
    // Adds the two end ticks that Paint draws apart from tics, so three ticks set by the parent
    // count as 5.
    return (StyleOf(hwnd) & TBS_NOTICKS) ? 0 : static_cast<LRESULT>(s->tics.size()) + 2;
  case TBM_SETSEL:
    s->selStart = static_cast<SHORT>(LOWORD(lParam));
    s->selEnd = static_cast<SHORT>(HIWORD(lParam));
    if (redraw)
      InvalidateRect(hwnd, nullptr, TRUE);
    return 0;
  case TBM_SETSELSTART:
    s->selStart = static_cast<int>(lParam);
    if (redraw)
      InvalidateRect(hwnd, nullptr, TRUE);
    return 0;
  case TBM_SETSELEND:
    s->selEnd = static_cast<int>(lParam);
    if (redraw)
      InvalidateRect(hwnd, nullptr, TRUE);
    return 0;
  case TBM_GETSELSTART:
    return s->selStart;
  case TBM_GETSELEND:
    return s->selEnd;
  case TBM_CLEARSEL:
    s->selStart = s->selEnd = 0;
    if (redraw)
      InvalidateRect(hwnd, nullptr, TRUE);
    return 0;
  case TBM_GETTHUMBRECT:
    if (lParam)
      *reinterpret_cast<RECT*>(lParam) = ThumbRect(hwnd, s);
    return 0;
  case TBM_GETCHANNELRECT:
    if (lParam)
      *reinterpret_cast<RECT*>(lParam) = ChannelRect(hwnd);
    return 0;
  default:
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace win::user::commctrl
