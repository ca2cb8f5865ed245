// "msctls_progress32": a bar filled in proportion to its position in its
// range; PBS_VERTICAL fills from the bottom.
#include <cstdint>

#include "commctrl/CommCtrlRegistry.h"
#include "controls/ControlCommon.h"

namespace win::user::commctrl {
namespace {

using namespace win::user::controls;

// Keeps a bar's position, range, step and colours per window and redraws from them. ProgressProc
// creates this state at WM_NCCREATE and drops it at WM_NCDESTROY; a message that finds no state
// goes to DefWindowProcW. A change that shows is stored first and the window invalidated, and
// Paint later works out the filled part from the stored numbers. Position and range changes pass
// through Clamp, so pos stays between low and high as long as low does not exceed high.
struct ProgressState {
  int low = 0;
  int high = 100;
  int pos = 0;
  int step = 10;
  COLORREF bar = CLR_DEFAULT;
  COLORREF background = CLR_DEFAULT;
  bool marquee = false;
};

// The position kept inside the range.
int Clamp(const ProgressState* s, int pos)
{
  // With low above high, a position at or above low comes back as high. Paint then finds a
  // negative span and draws no proportional bar.
  if (pos < s->low)
    return s->low;
  if (pos > s->high)
    return s->high;
  return pos;
}

LRESULT SetPos(HWND hwnd, ProgressState* s, int pos)
{
  int old = s->pos;
  s->pos = Clamp(s, pos);
  // An unchanged position costs no repaint, so a caller may send the same value repeatedly without
  // flicker.
  if (s->pos != old)
    InvalidateRect(hwnd, nullptr, TRUE);
  return old;
}

void Paint(HWND hwnd, HDC dc, const ProgressState* s)
{
  RECT rc;
  GetClientRect(hwnd, &rc);
  FillSolid(dc, rc, s->background == CLR_DEFAULT ? GetSysColor(COLOR_BTNFACE) : s->background);
  FrameSolid(dc, rc, GetSysColor(COLOR_BTNSHADOW));
  InflateRect(&rc, -1, -1);
  // 64-bit, because high minus low can exceed an int, and so can pixels times position below. With
  // an inner width of 200, range 0 to 100 and pos 25, the bar is 200 * 25 / 100 = 50 pixels wide.
  int64_t span = static_cast<int64_t>(s->high) - s->low;
  if (s->marquee && (StyleOf(hwnd) & PBS_MARQUEE)) {
    FillSolid(dc, rc, s->bar == CLR_DEFAULT ? GetSysColor(COLOR_HIGHLIGHT) : s->bar);
    return;
  }
  if (span <= 0 || s->pos <= s->low)
    return;
  COLORREF color = s->bar == CLR_DEFAULT ? GetSysColor(COLOR_HIGHLIGHT) : s->bar;
  RECT bar = rc;
  if (StyleOf(hwnd) & PBS_VERTICAL) {
    int h = static_cast<int>((static_cast<int64_t>(rc.bottom - rc.top) * (s->pos - s->low)) / span);
    bar.top = rc.bottom - h;
  } else {
    int w = static_cast<int>((static_cast<int64_t>(rc.right - rc.left) * (s->pos - s->low)) / span);
    bar.right = rc.left + w;
  }
  FillSolid(dc, bar, color);
}

}  // namespace

LRESULT CALLBACK ProgressProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  ProgressState* s = StateOf<ProgressState>(hwnd);
  if (!s && msg != WM_NCCREATE)
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  switch (msg) {
  case WM_NCCREATE:
    AttachState<ProgressState>(hwnd);
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  case WM_NCDESTROY:
    DetachState<ProgressState>(hwnd);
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
  case PBM_SETRANGE: {
    // 16-bit form: the old range as MAKELONG(low, high).
    LRESULT old = MAKELRESULT(s->low, s->high);
    // Both halves are taken as unsigned words: 0xFFFF means 65535, not -1. Negative limits need
    // PBM_SETRANGE32.
    s->low = static_cast<int>(static_cast<WORD>(LOWORD(lParam)));
    s->high = static_cast<int>(static_cast<WORD>(HIWORD(lParam)));
    // The old position may lie outside the new range: pos 80 becomes 50 when the range shrinks to
    // 0 to 50.
    s->pos = Clamp(s, s->pos);
    InvalidateRect(hwnd, nullptr, TRUE);
    return old;
  }
  case PBM_SETRANGE32: {
    LRESULT old = MAKELRESULT(s->low, s->high);
    s->low = static_cast<int>(wParam);
    s->high = static_cast<int>(lParam);
    s->pos = Clamp(s, s->pos);
    InvalidateRect(hwnd, nullptr, TRUE);
    return old;
  }
  case PBM_GETRANGE: {
    auto* range = reinterpret_cast<PBRANGE*>(lParam);
    if (range)
      *range = PBRANGE{s->low, s->high};
    return wParam ? s->low : s->high;
  }
  case PBM_SETPOS:
    return SetPos(hwnd, s, static_cast<int>(wParam));
  case PBM_DELTAPOS:
    return SetPos(hwnd, s, s->pos + static_cast<int>(wParam));
  case PBM_SETSTEP: {
    int old = s->step;
    s->step = static_cast<int>(wParam);
    return old;
  }
  case PBM_STEPIT: {
    // Stepping past the end starts again from the bottom of the range.
    int old = s->pos;
    // In the range 0 to 100 with step 10, pos 95 gives 105, which wraps to 0 + 5 = 5. A negative
    // step wraps the other way: 5 - 10 = -5 becomes 100 - 5 = 95. A step larger than the range can
    // still land outside, which the Clamp below catches.
    int next = s->pos + s->step;
    if (next > s->high)
      next = s->low + (next - s->high);
    if (next < s->low)
      next = s->high - (s->low - next);
    s->pos = Clamp(s, next);
    InvalidateRect(hwnd, nullptr, TRUE);
    return old;
  }
  case PBM_GETPOS:
    return s->pos;
  case PBM_SETMARQUEE:
    // The marquee is drawn as a full bar while on (no animation here).
    s->marquee = wParam != 0;
    InvalidateRect(hwnd, nullptr, TRUE);
    return TRUE;
  case PBM_SETBARCOLOR: {
    COLORREF old = s->bar;
    s->bar = static_cast<COLORREF>(lParam);
    InvalidateRect(hwnd, nullptr, TRUE);
    return old;
  }
  case PBM_SETBKCOLOR: {
    COLORREF old = s->background;
    s->background = static_cast<COLORREF>(lParam);
    InvalidateRect(hwnd, nullptr, TRUE);
    return old;
  }
  default:
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace win::user::commctrl
