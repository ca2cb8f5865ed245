/*
 * Gives the control window procedures their common ground: reading texts, measuring them,
 * reporting to a parent and drawing plain shapes. Measuring selects the font into a memory DC made
 * for that one call, so it works outside painting. The drawing helpers create their own brushes
 * and pens and delete them before returning, leaving the caller's DC as it was. SetStateRelease
 * takes the window lock, because it writes into the shared window record.
 */
#include "controls/ControlCommon.h"

#include <algorithm>

#include "user_internal.h"
#include "win/codepage.h"

namespace win::user::controls {

// A handle that no longer finds a window is ignored. Lookup and store share one guard, so the
// record cannot change hands in between.
void SetStateRelease(HWND hwnd, void (*release)(HWND))
{
  detail::Guard g(detail::WindowLock());
  if (auto w = detail::Find(hwnd))
    w->releaseState = release;
}

std::u16string WindowText(HWND hwnd)
{
  // Calls DefWindowProcW directly instead of sending the message, so a control that answers
  // WM_GETTEXT from its own state is bypassed.
  LRESULT n = DefWindowProcW(hwnd, WM_GETTEXTLENGTH, 0, 0);
  if (n <= 0)
    return {};
  // One unit more for the NUL that WM_GETTEXT writes; the resize below drops it again. Five units
  // of text need a buffer of six.
  std::u16string text(static_cast<size_t>(n) + 1, u'\0');
  LRESULT got = DefWindowProcW(hwnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
  text.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return text;
}

std::u16string ToString(LPCWSTR text, int count)
{
  if (!text)
    return {};
  if (count >= 0)
    return std::u16string(text, static_cast<size_t>(count));
  return std::u16string(text);
}

int CopyOut(const std::u16string& text, LPWSTR buffer, size_t size)
{
  if (!buffer || size == 0)
    return 0;
  // The last unit is kept for the NUL: "hello" into a size of 4 stores "hel" and returns 3.
  size_t n = std::min(text.size(), size - 1);
  std::copy_n(text.data(), n, buffer);
  buffer[n] = u'\0';
  return static_cast<int>(n);
}

HFONT DefaultFont() { return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

namespace {

// A scratch DC for measuring text outside painting.
class MeasureDC {
public:
  MeasureDC() : dc_(CreateCompatibleDC(nullptr)) {}
  ~MeasureDC() { DeleteDC(dc_); }
  MeasureDC(const MeasureDC&) = delete;
  MeasureDC& operator=(const MeasureDC&) = delete;
  HDC dc() const { return dc_; }

private:
  HDC dc_;
};

}  // namespace

int LineHeight(HFONT font)
{
  MeasureDC m;
  // Declared after the DC, so it is destroyed first and the font is deselected before the DC goes.
  Selected sel(m.dc(), font ? font : DefaultFont());
  TEXTMETRICW tm{};
  GetTextMetricsW(m.dc(), &tm);
  // The fallback keeps the height positive, which matters because the edit control divides by it.
  return tm.tmHeight > 0 ? tm.tmHeight : 13;
}

SIZE TextExtent(HFONT font, const std::u16string& text)
{
  MeasureDC m;
  Selected sel(m.dc(), font ? font : DefaultFont());
  SIZE size{0, 0};
  GetTextExtentPoint32W(m.dc(), text.c_str(), static_cast<int>(text.size()), &size);
  if (text.empty()) {
    TEXTMETRICW tm{};
    GetTextMetricsW(m.dc(), &tm);
    size.cy = tm.tmHeight;
  }
  return size;
}

LRESULT Notify(HWND target, HWND control, UINT code)
{
  if (!target)
    return 0;
  return SendMessageW(target, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(control)), static_cast<WORD>(code)),
                      reinterpret_cast<LPARAM>(control));
}

HWND NotifyTarget(HWND control)
{
  if (StyleOf(control) & WS_CHILD)
    return GetParent(control);
  return GetWindow(control, GW_OWNER);
}

// own_ records whether BeginPaint ran here. A DC passed in by the caller gets no EndPaint.
PaintScope::PaintScope(HWND hwnd, WPARAM wParam) : hwnd_(hwnd), dc_(reinterpret_cast<HDC>(wParam)), own_(false)
{
  if (!dc_) {
    dc_ = BeginPaint(hwnd_, &ps_);
    own_ = true;
  }
}

PaintScope::~PaintScope()
{
  if (own_)
    EndPaint(hwnd_, &ps_);
}

void FillSolid(HDC dc, const RECT& rc, COLORREF color)
{
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(dc, &rc, brush);
  DeleteObject(brush);
}

void FrameSolid(HDC dc, const RECT& rc, COLORREF color)
{
  HBRUSH brush = CreateSolidBrush(color);
  FrameRect(dc, &rc, brush);
  DeleteObject(brush);
}

void DrawSunkenBorder(HDC dc, RECT& rc) { DrawEdge(dc, &rc, EDGE_SUNKEN, BF_RECT | BF_ADJUST); }

void DrawArrow(HDC dc, const RECT& rc, int direction, COLORREF color)
{
  int w = rc.right - rc.left;
  int h = rc.bottom - rc.top;
  // In a 16 by 16 rectangle at the origin the size is 4 and the centre (8, 8), so the up arrow has
  // its base from (4, 10) to (12, 10) and its tip at (8, 5).
  int size = std::max(2, std::min(w, h) / 4);
  int cx = rc.left + w / 2;
  int cy = rc.top + h / 2;
  POINT pts[3];
  switch (direction) {
  case 0:
    pts[0] = {cx - size, cy + size / 2};
    pts[1] = {cx + size, cy + size / 2};
    pts[2] = {cx, cy - size / 2 - 1};
    break;
  case 1:
    pts[0] = {cx - size, cy - size / 2};
    pts[1] = {cx + size, cy - size / 2};
    pts[2] = {cx, cy + size / 2 + 1};
    break;
  case 2:
    pts[0] = {cx + size / 2, cy - size};
    pts[1] = {cx + size / 2, cy + size};
    pts[2] = {cx - size / 2 - 1, cy};
    break;
  default:
    pts[0] = {cx - size / 2, cy - size};
    pts[1] = {cx - size / 2, cy + size};
    pts[2] = {cx + size / 2 + 1, cy};
    break;
  }
  HBRUSH brush = CreateSolidBrush(color);
  HPEN pen = CreatePen(PS_SOLID, 1, color);
  {
    // The inner block ends both selections before the pen and brush are deleted, since a GDI
    // object must not be deleted while selected.
    Selected b(dc, brush);
    Selected p(dc, pen);
    Polygon(dc, pts, 3);
  }
  DeleteObject(pen);
  DeleteObject(brush);
}

// Compares the folded texts unit by unit, not by locale order. Only the sign of the result has
// meaning.
int CompareNoCase(const std::u16string& a, const std::u16string& b)
{
  std::u16string fa = win::FoldCase(a);
  std::u16string fb = win::FoldCase(b);
  return fa.compare(fb);
}

bool StartsWithNoCase(const std::u16string& text, const std::u16string& prefix)
{
  if (prefix.size() > text.size())
    return false;
  return win::EqualNoCase(std::u16string_view(text).substr(0, prefix.size()), prefix);
}

}  // namespace win::user::controls
