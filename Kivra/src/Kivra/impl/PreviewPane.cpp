/*
 * Runs a child window that paints a trace preview, from class registration to teardown. create()
 * enters the window in s_PaneWindows, where previewPaneWndProc finds the pane a WM_PAINT belongs
 * to, and destroy() takes it out again. paint() composes everything in an off-screen bitmap and
 * copies it to the window at the end. The corner lines and the logo are stacked upwards by the top
 * coordinates the steps return, and the picture gets the height left above the parameter block.
 * The trace is only pointed to, so it must outlive its use by the pane.
 */
#include "PreviewPane.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <stdexcept>

#include "Kivra/ActivationScope.h"
#include "Kivra/KivraMaker.h"
#include "Kivra/KivraModule.h"
#include "common/sor/sorproperties.h"
#include "common/sor/sorpropertiesaccessor.h"

using Quendor::Sor::ZrvSorData;

namespace {

const char16_t kPaneClassName[] = u"KIVRE_PREVIEW_PANE";

// The parameter block's rows, in display order.
const int32_t s_PreviewProperties[] = {2, 14, 15, 17, 22, 5, 20, 23, 26, 24, 25, 27};
// Must equal the length of s_PreviewProperties, since the rows are indexed up to this count.
constexpr int kRowCount = 12;

const COLORREF kPaneText = RGB(64, 64, 64);

ATOM s_PaneClassAtom = 0;
std::mutex s_PaneLock;
// Maps each live window to its pane under s_PaneLock; the panes are not owned.
std::map<HWND, PreviewPane*> s_PaneWindows;

HFONT paneFont(int height, int weight)
{
  return CreateFontW(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS | DEFAULT_PITCH, u"Arial");
}

// The class name to create the pane with: the atom once registered here,
// the name when another handler of the process registered it.
LPCWSTR registerPreviewPaneClass()
{
  // Set when the class was already there. The atom then stays 0, so unregisterPreviewPaneClass()
  // leaves alone a class it did not register.
  static bool foundRegistered = false;
  if (s_PaneClassAtom)
    return MAKEINTATOM(s_PaneClassAtom);
  if (foundRegistered)
    return kPaneClassName;
  WNDCLASSEXW existing = {};
  existing.cbSize = sizeof existing;
  if (GetClassInfoExW(kivraModuleHandle(), kPaneClassName, &existing)) {
    foundRegistered = true;
    return kPaneClassName;
  }
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof wc;
  // The layout depends on the window's size, so a change of width or height must repaint the whole
  // client area.
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = previewPaneWndProc;
  wc.hInstance = kivraModuleHandle();
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = kPaneClassName;
  s_PaneClassAtom = RegisterClassExW(&wc);
  if (!s_PaneClassAtom)
    throw std::runtime_error("Failed to register the preview pane class\n");
  return MAKEINTATOM(s_PaneClassAtom);
}

SIZE measureText(HDC dc, const std::u16string& text, UINT flags, int width)
{
  // DT_CALCRECT computes the rectangle and draws nothing. Unwrapped text widens it as needed, so a
  // start width of 1 still gives the full width.
  RECT r = {0, 0, width, 1};
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | flags);
  return {r.right - r.left, r.bottom - r.top};
}

}  // namespace

void unregisterPreviewPaneClass()
{
  // The atom is kept if unregistering fails, for example while a window of the class still exists,
  // so a later call can try again.
  if (s_PaneClassAtom != 0 && UnregisterClassW(MAKEINTATOM(s_PaneClassAtom), kivraModuleHandle()))
    s_PaneClassAtom = 0;
}

PreviewPane::PreviewPane() { m_Drawer.setDrawTexts(false); }

PreviewPane::~PreviewPane() { destroy(); }

void PreviewPane::setRect(const RECT& rect)
{
  if (rect.left == rect.right || rect.top == rect.bottom)
    return;
  m_Rect = rect;
  if (m_Window)
    SetWindowPos(m_Window, nullptr, m_Rect.left, m_Rect.top, width(), height(), SWP_NOZORDER | SWP_NOACTIVATE);
}

void PreviewPane::setParent(HWND parent)
{
  m_Parent = parent;
  if (m_Window)
    SetParent(m_Window, m_Parent);
}

void PreviewPane::create()
{
  destroy();
  ActivationScope activation;
  LPCWSTR className = registerPreviewPaneClass();
  m_Window = CreateWindowExW(0, className, u"", WS_CHILD, m_Rect.left, m_Rect.top, width(), height(), m_Parent, nullptr,
                             kivraModuleHandle(), nullptr);
  if (!m_Window)
    throw std::runtime_error("Failed to create preview pane window\n");
  {
    // Entered before ShowWindow, so that the first WM_PAINT already finds its pane; messages sent
    // during CreateWindowExW fall through to DefWindowProcW.
    std::lock_guard guard(s_PaneLock);
    s_PaneWindows[m_Window] = this;
  }
  ShowWindow(m_Window, SW_SHOW);
}

void PreviewPane::destroy()
{
  if (!m_Window)
    return;
  HWND window = m_Window;
  // The member is cleared and the map entry erased before DestroyWindow, so no message sent while
  // the window goes down reaches paint().
  m_Window = nullptr;
  {
    std::lock_guard guard(s_PaneLock);
    s_PaneWindows.erase(window);
  }
  DestroyWindow(window);
  m_Drawer.deleteBitmap();
}

void PreviewPane::paint()
{
  PAINTSTRUCT ps;
  HDC target = BeginPaint(m_Window, &ps);
  const int w = width(), h = height();
  HDC dc = CreateCompatibleDC(target);
  HBITMAP buffer = CreateCompatibleBitmap(target, w, h);
  HGDIOBJ previous = SelectObject(dc, buffer);
  // The whole client area: the pane window's own coordinates start at 0.
  RECT client = {0, 0, w, h};
  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
  FillRect(dc, &client, white);
  DeleteObject(white);
  const int sloganTop = drawCornerTexts(dc);
  drawLogo(dc, sloganTop);
  // The block comes before the picture because its top fixes the picture's height. With a height
  // of 500 and lines of 15, y0 is 500 - 180 - 30 = 290: the picture is 275 high and ends at 290,
  // and the rows run from 305 to 485.
  const int y0 = drawParameters(dc);
  drawTracePicture(dc, w - 30, y0 - 15);
  drawPictureFrame(dc, w - 30, y0 - 15);
  BitBlt(target, 0, 0, w, h, dc, 0, 0, SRCCOPY);
  SelectObject(dc, previous);
  DeleteObject(buffer);
  DeleteDC(dc);
  EndPaint(m_Window, &ps);
}

int PreviewPane::drawCornerTexts(HDC dc) const
{
  const int y1 = drawTextLine(dc, makerWebHost(), height());
  return drawTextLine(dc, makerSlogan(), y1);
}

void PreviewPane::drawTracePicture(HDC dc, int width, int height)
{
  if (width <= 0 || height <= 0)
    return;
  m_Drawer.setSize(width, height);
  HBITMAP picture = m_Drawer.draw(m_Trace);
  HDC source = CreateCompatibleDC(dc);
  HGDIOBJ previous = SelectObject(source, picture);
  // The bitmap stays with m_Drawer, which is why it is not deleted here; destroy() has the drawer
  // free it.
  BitBlt(dc, 15, 15, width, height, source, 0, 0, SRCCOPY);
  SelectObject(source, previous);
  DeleteDC(source);
}

void PreviewPane::drawPictureFrame(HDC dc, int width, int height) const
{
  if (width <= 0 || height <= 0)
    return;
  auto polyline = [&](COLORREF colour, const POINT(&points)[3]) {
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HGDIOBJ previous = SelectObject(dc, pen);
    Polyline(dc, points, 3);
    SelectObject(dc, previous);
    DeleteObject(pen);
  };
  // The light line runs one pixel outside the picture, which starts at 15, along its left and top
  // edges.
  polyline(RGB(240, 240, 240), {{14, height + 14}, {14, 14}, {width + 14, 14}});
  for (int i = 0; i < 5; ++i) {
    // The shadow fades outwards from grey 204 through 217, 229 and 242 to 255, which is white;
    // each step lies one pixel further right and down.
    const int grey = (63 * (i + 1)) / 5 + 192;
    polyline(RGB(grey, grey, grey),
             {{17 + i, height + 15 + i}, {width + 15 + i, height + 15 + i}, {width + 15 + i, 17 + i}});
  }
}

// Puts the logo's lower edge at bottom, 3 pixels from the right, and returns its top. If the
// bitmap cannot be loaded or measured, bottom comes back unchanged.
int PreviewPane::drawLogo(HDC dc, int bottom) const
{
  HBITMAP logo = loadKivraBitmap(BitmapLogo);
  BITMAP info = {};
  if (!logo || !GetObjectW(logo, sizeof info, &info)) {
    if (logo)
      DeleteObject(logo);
    return bottom;
  }
  const int x = std::max(0, width() - static_cast<int>(info.bmWidth) - 3);
  const int y = std::max(0, bottom - static_cast<int>(info.bmHeight));
  HDC source = CreateCompatibleDC(dc);
  HGDIOBJ previous = SelectObject(source, logo);
  BitBlt(dc, x, y, info.bmWidth, info.bmHeight, source, 0, 0, SRCCOPY);
  SelectObject(source, previous);
  DeleteDC(source);
  DeleteObject(logo);
  return y;
}

// Draws right-aligned text ending at bottom and returns its top, so calls can be stacked upwards.
// Clamping at 0 keeps the start of the text visible in a pane too small for it.
int PreviewPane::drawTextLine(HDC dc, const std::u16string& text, int bottom) const
{
  HFONT font = paneFont(12, FW_NORMAL);
  HGDIOBJ previousFont = SelectObject(dc, font);
  const COLORREF previousColour = SetTextColor(dc, kPaneText);
  const int previousMode = SetBkMode(dc, TRANSPARENT);
  const SIZE size = measureText(dc, text, 0, 1);
  const int x = std::max(0, width() - static_cast<int>(size.cx) - 3);
  const int y = std::max(0, bottom - static_cast<int>(size.cy));
  RECT r = {x, y, x + size.cx, y + size.cy};
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, 0);
  SetBkMode(dc, previousMode);
  SetTextColor(dc, previousColour);
  SelectObject(dc, previousFont);
  DeleteObject(font);
  return y;
}

std::u16string PreviewPane::getRowText(int row, bool label) const
{
  if (!m_Trace)
    return u"Invalid SOR file!";
  const int32_t prop = s_PreviewProperties[row];
  if (label)
    return Quendor::Sor::getPropertyNameW(prop) + u":";
  return u" " + Quendor::Sor::getPropertyTextWithUnitW(prop, *m_Trace);
}

// Finds the tallest line and the widest label-and-value pair over all rows, so the block can be
// centred as one. Leaves normal selected in dc; the caller restores its font.
void PreviewPane::measureParameters(HDC dc, HFONT bold, HFONT normal, int& lineHeight, int& widest) const
{
  lineHeight = 0;
  widest = 0;
  const UINT flags = DT_SINGLELINE | DT_END_ELLIPSIS;
  for (int row = 0; row < kRowCount; ++row) {
    SelectObject(dc, bold);
    const SIZE label = measureText(dc, getRowText(row, true), flags, width());
    SelectObject(dc, normal);
    const SIZE value = measureText(dc, getRowText(row, false), flags, width());
    lineHeight = std::max({lineHeight, static_cast<int>(label.cy), static_cast<int>(value.cy)});
    widest = std::max(widest, static_cast<int>(label.cx + value.cx));
  }
}

void PreviewPane::drawParameterRows(HDC dc, HFONT bold, HFONT normal, int x, int y0, int lineHeight) const
{
  const int w = width();
  const UINT flags = DT_SINGLELINE | DT_END_ELLIPSIS;
  // Without a trace every row would read the same, so the message is drawn once.
  if (!m_Trace) {
    const std::u16string text = getRowText(0, true);
    RECT r = {x, y0 + 15, w - x, y0 + 15 + lineHeight};
    SelectObject(dc, bold);
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, flags);
    return;
  }
  for (int row = 0; row < kRowCount; ++row) {
    const int top = y0 + 15 + row * lineHeight;
    const int bottom = top + lineHeight;
    const std::u16string label = getRowText(row, true);
    RECT r = {x, top, w, bottom};
    SelectObject(dc, bold);
    // The first call only measures: r.right becomes the label's end, where the value starts. It
    // also changes the bottom, so the row's height is put back before drawing.
    DrawTextW(dc, label.c_str(), static_cast<int>(label.size()), &r, DT_CALCRECT | flags);
    r.right = std::min(static_cast<int>(r.right), w - 15);
    r.top = top;
    r.bottom = bottom;
    DrawTextW(dc, label.c_str(), static_cast<int>(label.size()), &r, flags);
    if (r.right < w - 15) {
      const std::u16string value = getRowText(row, false);
      RECT v = {r.right, top, w - 15, bottom};
      SelectObject(dc, normal);
      DrawTextW(dc, value.c_str(), static_cast<int>(value.size()), &v, flags);
    }
  }
}

int PreviewPane::drawParameters(HDC dc) const
{
  HFONT bold = paneFont(15, FW_BOLD);
  HFONT normal = paneFont(15, FW_NORMAL);
  HGDIOBJ previousFont = SelectObject(dc, normal);
  const int previousMode = SetBkMode(dc, TRANSPARENT);
  const COLORREF previousColour = SetTextColor(dc, RGB(0, 0, 0));
  int lineHeight = 0, widest = 0;
  measureParameters(dc, bold, normal, lineHeight, widest);
  // Centres the block but keeps at least 15 from the left edge: in a pane 400 wide, rows 240 wide
  // start at 80.
  const int x = std::max(15, (width() - widest) / 2);
  const int y0 = std::max(15, height() - kRowCount * lineHeight - 30);
  drawParameterRows(dc, bold, normal, x, y0, lineHeight);
  SetTextColor(dc, previousColour);
  SetBkMode(dc, previousMode);
  SelectObject(dc, previousFont);
  DeleteObject(bold);
  DeleteObject(normal);
  return y0;
}

LRESULT CALLBACK previewPaneWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
  if (message == WM_PAINT) {
    PreviewPane* pane = nullptr;
    {
      // The lock covers just the lookup and is released before painting.
      std::lock_guard guard(s_PaneLock);
      auto found = s_PaneWindows.find(hwnd);
      if (found != s_PaneWindows.end())
        pane = found->second;
    }
    if (pane) {
      pane->paint();
      return 0;
    }
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}
