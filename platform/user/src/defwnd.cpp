// DefWindowProc: texts, frames, painting defaults, activation and focus
// defaults, cursors, and the reflection of notifications to the controls
// that sent them.
#include <algorithm>
#include <cstring>

#include "menus/MenuBar.h"
#include "user_internal.h"

using namespace win::user::detail;

namespace {

// The key (Alt or F10) that opens the menu bar when it is released with no
// other key pressed since.
thread_local UINT menuKey = 0;

// The window that sent a notification to `parent`, when it is one of its
// children (the only ones notifications are reflected to).
HWND NotifyingChild(HWND parent, UINT msg, WPARAM wParam, LPARAM lParam)
{
  HWND child = nullptr;
  switch (msg) {
  case WM_COMMAND:
  case WM_HSCROLL:
  case WM_VSCROLL:
  case WM_CTLCOLORMSGBOX:
  case WM_CTLCOLOREDIT:
  case WM_CTLCOLORLISTBOX:
  case WM_CTLCOLORBTN:
  case WM_CTLCOLORDLG:
  case WM_CTLCOLORSCROLLBAR:
  case WM_CTLCOLORSTATIC:
    // For these messages lParam is the control's handle. It is 0 for a WM_COMMAND from a menu or
    // accelerator, which is therefore not reflected.
    child = reinterpret_cast<HWND>(lParam);
    break;
  case WM_NOTIFY:
    if (lParam)
      child = reinterpret_cast<const NMHDR*>(lParam)->hwndFrom;
    break;
  case WM_DRAWITEM:
    // A wParam of 0 means a menu item, and hwndItem then holds a menu handle, not a window.
    if (lParam && wParam)
      child = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)->hwndItem;
    break;
  case WM_DELETEITEM:
    if (lParam)
      child = reinterpret_cast<const DELETEITEMSTRUCT*>(lParam)->hwndItem;
    break;
  case WM_COMPAREITEM:
    if (lParam)
      child = reinterpret_cast<const COMPAREITEMSTRUCT*>(lParam)->hwndItem;
    break;
  case WM_MEASUREITEM:
    // MEASUREITEMSTRUCT has no window handle, so the control is looked up by the id in wParam.
    if (lParam && wParam)
      child = GetDlgItem(parent, static_cast<int>(wParam));
    break;
  default:
    return nullptr;
  }
  // A control without a parent sends its colour message to itself (see SendCtlColor); the test
  // against parent keeps that from being reflected back to it.
  if (!child || child == parent || !IsWindow(child))
    return nullptr;
  auto w = Find(child);
  // Only direct children count: a handle of a grandchild or of an unrelated window gives null.
  if (!w || w->parent != parent)
    return nullptr;
  return child;
}

// text and background are COLOR_ indices; background serves both the DC's background colour and
// the returned brush.
struct CtlColourDefault {
  UINT message;
  int text;
  int background;
};

// Colours and brush DefWindowProc gives for each WM_CTLCOLOR* message.
constexpr CtlColourDefault kCtlColours[] = {
    {WM_CTLCOLORMSGBOX, COLOR_WINDOWTEXT, COLOR_3DFACE},  {WM_CTLCOLOREDIT, COLOR_WINDOWTEXT, COLOR_WINDOW},
    {WM_CTLCOLORLISTBOX, COLOR_WINDOWTEXT, COLOR_WINDOW}, {WM_CTLCOLORBTN, COLOR_BTNTEXT, COLOR_3DFACE},
    {WM_CTLCOLORDLG, COLOR_WINDOWTEXT, COLOR_3DFACE},     {WM_CTLCOLORSCROLLBAR, COLOR_WINDOWTEXT, COLOR_SCROLLBAR},
    {WM_CTLCOLORSTATIC, COLOR_WINDOWTEXT, COLOR_3DFACE},
};

// Prepares the DC and returns the brush, both from the same index, so that the cells behind text
// match the filled area. A null dc still gets the brush, and a message outside the table gets 0.
// SendCtlColor also falls back on this.
LRESULT DefaultCtlColour(UINT msg, HDC dc)
{
  for (const auto& c : kCtlColours)
    if (c.message == msg) {
      if (dc) {
        SetTextColor(dc, GetSysColor(c.text));
        SetBkColor(dc, GetSysColor(c.background));
      }
      return reinterpret_cast<LRESULT>(GetSysColorBrush(c.background));
    }
  return 0;
}

// Turns a background given as COLOR_x + 1 into the system's brush: 6 becomes index 5,
// COLOR_WINDOW. Null and values above 31 are returned as they are, the latter taken for real
// handles.
HBRUSH ClassBrush(const Window& w)
{
  HBRUSH b = w.cls->background;
  auto value = reinterpret_cast<uintptr_t>(b);
  if (value > 0 && value <= 31)
    return GetSysColorBrush(static_cast<int>(value) - 1);
  return b;
}

// pt is in screen coordinates, while the client and menu bar rectangles are relative to the
// window's corner and are moved by its origin first. The caller holds WindowLock, since w is read
// directly.
LRESULT HitTestDefault(const Window& w, POINT pt, const RECT* menuBar)
{
  POINT o = WindowOrigin(w);
  RECT win{o.x, o.y, o.x + (w.rect.right - w.rect.left), o.y + (w.rect.bottom - w.rect.top)};
  if (!PtInRect(&win, pt))
    return HTNOWHERE;
  RECT client{o.x + w.client.left, o.y + w.client.top, o.x + w.client.right, o.y + w.client.bottom};
  if (PtInRect(&client, pt))
    return HTCLIENT;
  if (menuBar) {
    RECT bar = *menuBar;
    OffsetRect(&bar, o.x, o.y);
    if (PtInRect(&bar, pt))
      return HTMENU;
  }
  // The scroll bars lie just outside the client area, to its right and below it, where
  // WM_NCCALCSIZE made room for them.
  if ((w.style & WS_VSCROLL) && pt.x >= client.right && pt.x < client.right + GetSystemMetrics(SM_CXVSCROLL) &&
      pt.y >= client.top && pt.y < client.bottom)
    return HTVSCROLL;
  if ((w.style & WS_HSCROLL) && pt.y >= client.bottom && pt.y < client.bottom + GetSystemMetrics(SM_CYHSCROLL) &&
      pt.x >= client.left && pt.x < client.right)
    return HTHSCROLL;
  if ((w.style & WS_CAPTION) == WS_CAPTION) {
    RECT in = FrameInsets(w.style & ~WS_CAPTION, w.exStyle);
    int captionTop = win.top + in.top;
    if (pt.y >= captionTop && pt.y < captionTop + GetSystemMetrics(SM_CYCAPTION))
      return HTCAPTION;
  }
  // What is left counts as border, including the corner where two scroll bars meet.
  return HTBORDER;
}

// The parts of a window's own scroll bar, in window coordinates.
struct BarParts {
  RECT bar{}, first{}, second{}, thumb{};
  bool hasThumb = false;
};

// DrawBar and ClickBar both take their layout from here, so a click hits what was painted. The
// bar's place follows from the client rectangle, not from the window's edge.
BarParts PartsOf(HWND hwnd, const RECT& client, int which)
{
  BarParts p;
  bool vertical = which == SB_VERT;
  int thickness = vertical ? GetSystemMetrics(SM_CXVSCROLL) : GetSystemMetrics(SM_CYHSCROLL);
  p.bar = vertical ? RECT{client.right, client.top, client.right + thickness, client.bottom}
                   : RECT{client.left, client.bottom, client.right, client.bottom + thickness};
  int length = vertical ? p.bar.bottom - p.bar.top : p.bar.right - p.bar.left;
  // On a short bar the arrows share the length: 20 pixels at a thickness of 17 give two of 10.
  int arrow = std::min(thickness, length / 2);
  if (vertical) {
    p.first = RECT{p.bar.left, p.bar.top, p.bar.right, p.bar.top + arrow};
    p.second = RECT{p.bar.left, p.bar.bottom - arrow, p.bar.right, p.bar.bottom};
  } else {
    p.first = RECT{p.bar.left, p.bar.top, p.bar.left + arrow, p.bar.bottom};
    p.second = RECT{p.bar.right - arrow, p.bar.top, p.bar.right, p.bar.bottom};
  }
  SCROLLINFO si{};
  si.cbSize = sizeof(si);
  si.fMask = SIF_ALL;
  // Without scroll data the bar still has its arrows, but no thumb.
  if (!GetScrollInfo(hwnd, which, &si))
    return p;
  // Both ends belong to the range, so 0 to 99 makes 100.
  int range = si.nMax - si.nMin + 1;
  int page = static_cast<int>(si.nPage);
  int track = length - 2 * arrow;
  // No thumb when the page covers the whole range, so that nothing can scroll, or when the track
  // is shorter than the smallest thumb, 8 pixels.
  if (range <= 0 || page >= range || track < 8)
    return p;
  // The thumb's share of the track is the page's share of the range.
  int size = page > 0 ? std::max(8, MulDiv(track, page, range)) : std::min(track, thickness);
  // The span is the distance nPos can travel, with a page of 0 counting as 1. Range 100, page 10
  // and a track of 200 give a thumb of 20 and a span of 90; position 45 then puts it 90 pixels
  // along the 180 that are free. The clamp keeps a position out of range on the track.
  int span = range - std::max(page, 1);
  int at = span > 0 ? MulDiv(track - size, std::clamp(si.nPos - si.nMin, 0, span), span) : 0;
  int start = (vertical ? p.first.bottom : p.first.right) + at;
  p.thumb = vertical ? RECT{p.bar.left, start, p.bar.right, start + size}
                     : RECT{start, p.bar.top, start + size, p.bar.bottom};
  p.hasThumb = true;
  return p;
}

void DrawButton(HDC dc, RECT r)
{
  FillRect(dc, &r, GetSysColorBrush(COLOR_3DFACE));
  DrawEdge(dc, &r, EDGE_RAISED, BF_RECT);
}

// direction is 0 for up, 1 for down, 2 for left and anything else for right.
void DrawArrowMark(HDC dc, const RECT& r, int direction)
{
  int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  // A quarter of the shorter side, but at least 2 so that the mark stays visible. In a 16 by 16
  // button s is 4, and the up arrow runs through (8,4), (4,10) and (12,10).
  int s = std::max<LONG>(2, std::min(r.right - r.left, r.bottom - r.top) / 4);
  POINT pts[3];
  switch (direction) {
  case 0:
    pts[0] = {cx, cy - s}, pts[1] = {cx - s, cy + s / 2}, pts[2] = {cx + s, cy + s / 2};
    break;
  case 1:
    pts[0] = {cx, cy + s}, pts[1] = {cx - s, cy - s / 2}, pts[2] = {cx + s, cy - s / 2};
    break;
  case 2:
    pts[0] = {cx - s, cy}, pts[1] = {cx + s / 2, cy - s}, pts[2] = {cx + s / 2, cy + s};
    break;
  default:
    pts[0] = {cx + s, cy}, pts[1] = {cx - s / 2, cy - s}, pts[2] = {cx - s / 2, cy + s};
    break;
  }
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(BLACK_BRUSH));
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
  Polygon(dc, pts, 3);
  // The DC belongs to the caller and gets its own pen and brush back.
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
}

void DrawBar(HWND hwnd, HDC dc, const RECT& client, int which)
{
  BarParts p = PartsOf(hwnd, client, which);
  // The trough goes first, because the arrows and the thumb are painted over it.
  FillRect(dc, &p.bar, GetSysColorBrush(COLOR_SCROLLBAR));
  DrawButton(dc, p.first);
  DrawButton(dc, p.second);
  DrawArrowMark(dc, p.first, which == SB_VERT ? 0 : 2);
  DrawArrowMark(dc, p.second, which == SB_VERT ? 1 : 3);
  if (p.hasThumb)
    DrawButton(dc, p.thumb);
}

// A click on a window's own scroll bar: the line or page it asks for.
void ClickBar(HWND hwnd, int which, POINT screen)
{
  RECT client;
  POINT origin;
  {
    // The geometry is copied under the lock, which is released before the messages below run the
    // window's own code.
    Guard g(WindowLock());
    auto w = Find(hwnd);
    if (!w)
      return;
    client = w->client;
    origin = WindowOrigin(*w);
  }
  // PartsOf works in window coordinates, so the screen point is moved by the window's origin.
  POINT pt{screen.x - origin.x, screen.y - origin.y};
  BarParts p = PartsOf(hwnd, client, which);
  bool vertical = which == SB_VERT;
  int code;
  // The horizontal codes have the same values as the vertical ones (SB_LINELEFT equals SB_LINEUP),
  // so one set serves both bars. A click on the thumb, or between the arrows of a bar without one,
  // sends nothing.
  if (PtInRect(&p.first, pt))
    code = SB_LINEUP;
  else if (PtInRect(&p.second, pt))
    code = SB_LINEDOWN;
  else if (!p.hasThumb || PtInRect(&p.thumb, pt))
    return;
  else
    code = (vertical ? pt.y < p.thumb.top : pt.x < p.thumb.left) ? SB_PAGEUP : SB_PAGEDOWN;
  UINT msg = vertical ? WM_VSCROLL : WM_HSCROLL;
  SendMessageW(hwnd, msg, MAKEWPARAM(code, 0), 0);
  // SB_ENDSCROLL follows each step, so that a window can tell when the scrolling is over.
  SendMessageW(hwnd, msg, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
}

// Paints from the outside in: r starts as the whole window and each layer shrinks it for the next,
// from frame to caption, menu bar and inner edges. The space used here has to agree with what
// WM_NCCALCSIZE takes off, or the layers would run into the client area or leave gaps. It works on
// a copy of the window's data and needs no lock for it.
void PaintFrame(HWND hwnd, const Window& snapshot, bool active)
{
  HDC dc = GetWindowDC(hwnd);
  if (!dc)
    return;
  int width = snapshot.rect.right - snapshot.rect.left;
  int height = snapshot.rect.bottom - snapshot.rect.top;
  RECT r{0, 0, width, height};
  DWORD style = snapshot.style, ex = snapshot.exStyle;
  if (style & (WS_THICKFRAME | WS_DLGFRAME) || (ex & WS_EX_DLGMODALFRAME)) {
    // The frame alone: without the border bit a caption adds no height, and
    // WS_CAPTION's own frame bit is kept, so that a captioned dialog's frame
    // is filled and its caption drawn inside it.
    RECT in = FrameInsets(style & ~WS_BORDER, ex & ~(WS_EX_CLIENTEDGE | WS_EX_STATICEDGE));
    HBRUSH face = GetSysColorBrush(COLOR_3DFACE);
    // Top, bottom, left and right strips; the client area between them is not touched.
    RECT band[4] = {{0, 0, width, in.top},
                    {0, height - in.bottom, width, height},
                    {0, 0, in.left, height},
                    {width - in.right, 0, width, height}};
    for (auto& b : band)
      FillRect(dc, &b, face);
    RECT edge = r;
    DrawEdge(dc, &edge, EDGE_RAISED, BF_RECT);
    r.left += in.left;
    r.top += in.top;
    r.right -= in.right;
    r.bottom -= in.bottom;
  } else if (style & WS_BORDER) {
    FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
    InflateRect(&r, -GetSystemMetrics(SM_CXBORDER), -GetSystemMetrics(SM_CYBORDER));
  }
  // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME, so a plain & would also be true for
  // a window with just one of them.
  if ((style & WS_CAPTION) == WS_CAPTION) {
    RECT caption{r.left, r.top, r.right, r.top + GetSystemMetrics(SM_CYCAPTION)};
    FillRect(dc, &caption, GetSysColorBrush(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
    RECT text = caption;
    text.left += 4;
    DrawTextW(dc, snapshot.text.c_str(), static_cast<int>(snapshot.text.size()), &text,
              DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX | DT_END_ELLIPSIS);
    SelectObject(dc, old);
    r.top = caption.bottom;
  }
  // A height of 0 means that the window has no menu bar.
  if (int barHeight = win::user::menus::MenuBarHeight(hwnd)) {
    RECT bar{r.left, r.top, r.right, r.top + barHeight};
    win::user::menus::PaintMenuBar(hwnd, dc, bar);
    r.top = bar.bottom;
  }
  // The sunken edge comes after the menu bar, so it surrounds the area below the bar and not the
  // bar itself.
  if (ex & WS_EX_CLIENTEDGE) {
    RECT edge = r;
    DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT);
    InflateRect(&r, -GetSystemMetrics(SM_CXEDGE), -GetSystemMetrics(SM_CYEDGE));
  }
  if (ex & WS_EX_STATICEDGE) {
    RECT edge = r;
    DrawEdge(dc, &edge, BDR_SUNKENOUTER, BF_RECT);
    InflateRect(&r, -1, -1);
  }
  // The window's own scroll bars, from what SetScrollInfo keeps.
  RECT client = snapshot.client;
  if (style & WS_VSCROLL)
    DrawBar(hwnd, dc, client, SB_VERT);
  if (style & WS_HSCROLL)
    DrawBar(hwnd, dc, client, SB_HORZ);
  // Neither bar covers the square where they meet, so it is filled separately.
  if ((style & WS_VSCROLL) && (style & WS_HSCROLL)) {
    RECT corner{client.right, client.bottom, client.right + GetSystemMetrics(SM_CXVSCROLL),
                client.bottom + GetSystemMetrics(SM_CYHSCROLL)};
    FillRect(dc, &corner, GetSysColorBrush(COLOR_3DFACE));
  }
  ReleaseDC(hwnd, dc);
}

// size counts the terminating null but the result does not: "Button" with a size of 5 copies
// "Butt" and returns 4. Longer text is cut, and the copy is terminated whenever there is room for
// at least one character.
LRESULT CopyText(const std::u16string& text, WPARAM size, LPWSTR buffer)
{
  if (!buffer || size == 0)
    return 0;
  size_t n = std::min<size_t>(size - 1, text.size());
  std::memcpy(buffer, text.data(), n * sizeof(WCHAR));
  buffer[n] = 0;
  return static_cast<LRESULT>(n);
}

}  // namespace

extern "C" LRESULT WINAPI DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  auto w = Find(hwnd);
  if (!w)
    return 0;
  // Reflected messages end here with 0, which the WM_CTLCOLOR* cases below read as no answer from
  // the control. WM_CTLCOLORSTATIC is the highest message reflected, hence the upper bound.
  if (msg >= OCM__BASE && msg <= OCM__BASE + WM_CTLCOLORSTATIC)
    return 0;
  switch (msg) {
  case WM_NCCREATE: {
    auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    // A name can also be a number, or start with 0xFFFF to mark a resource ordinal; neither is
    // text to keep.
    if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName) && cs->lpszName[0] != 0xFFFF) {
      Guard g(WindowLock());
      w->text = cs->lpszName;
    }
    // FALSE would make the creation of the window fail.
    return TRUE;
  }
  case WM_NCCALCSIZE: {
    if (!lParam)
      return 0;
    // Whether lParam points to a RECT or to NCCALCSIZE_PARAMS, the first thing there is the
    // window's rectangle, which is turned into the client rectangle in place.
    auto* r = reinterpret_cast<RECT*>(lParam);
    int barHeight = win::user::menus::MenuBarHeight(hwnd);
    DWORD style, ex;
    {
      Guard g(WindowLock());
      style = w->style;
      ex = w->exStyle;
    }
    RECT in = FrameInsets(style, ex);
    r->left += in.left;
    r->top += in.top;
    r->right -= in.right;
    r->bottom -= in.bottom;
    r->top += barHeight;
    if (style & WS_VSCROLL)
      r->right -= GetSystemMetrics(SM_CXVSCROLL);
    if (style & WS_HSCROLL)
      r->bottom -= GetSystemMetrics(SM_CYHSCROLL);
    // A window smaller than its frame and bars gets an empty client area instead of an inverted
    // one.
    if (r->right < r->left)
      r->right = r->left;
    if (r->bottom < r->top)
      r->bottom = r->top;
    return 0;
  }
  case WM_NCHITTEST: {
    RECT bar;
    // The bar's rectangle is fetched before the lock is taken, while HitTestDefault reads the
    // window under it.
    bool hasBar = win::user::menus::MenuBarRect(hwnd, &bar);
    Guard g(WindowLock());
    return HitTestDefault(*w, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, hasBar ? &bar : nullptr);
  }
  case WM_NCPAINT: {
    // Holds just the fields PaintFrame reads, copied so that the lock is not held while painting.
    Window snapshot;
    bool active;
    {
      Guard g(WindowLock());
      snapshot.rect = w->rect;
      snapshot.client = w->client;
      snapshot.style = w->style;
      snapshot.exStyle = w->exStyle;
      snapshot.text = w->text;
      // A child shows the state its last WM_NCACTIVATE gave it; other windows compare with the
      // active window itself.
      active = (w->style & WS_CHILD) ? w->ncActive : Input().active == hwnd;
    }
    PaintFrame(hwnd, snapshot, active);
    return 0;
  }
  case WM_NCACTIVATE: {
    Guard g(WindowLock());
    w->ncActive = wParam != FALSE;
    if ((w->style & WS_CAPTION) == WS_CAPTION) {
      // The caption is not painted here: the window is marked and its thread woken, so the change
      // shows when that thread paints. WM_SETTEXT does the same.
      w->ncPaint = true;
      WakeThread(w->thread);
    }
    return TRUE;
  }
  case WM_SETTEXT: {
    Guard g(WindowLock());
    auto text = reinterpret_cast<LPCWSTR>(lParam);
    w->text = text ? text : u"";
    if ((w->style & WS_CAPTION) == WS_CAPTION) {
      w->ncPaint = true;
      WakeThread(w->thread);
    }
    if (IsTopLevel(*w))
      PublishWindows();
    return TRUE;
  }
  case WM_GETTEXT: {
    Guard g(WindowLock());
    return CopyText(w->text, wParam, reinterpret_cast<LPWSTR>(lParam));
  }
  case WM_GETTEXTLENGTH: {
    Guard g(WindowLock());
    return static_cast<LRESULT>(w->text.size());
  }
  case WM_PAINT: {
    PAINTSTRUCT ps;
    // BeginPaint validates the update region. Without it WM_PAINT would keep coming to a window
    // that draws nothing itself.
    if (BeginPaint(hwnd, &ps))
      EndPaint(hwnd, &ps);
    return 0;
  }
  case WM_ERASEBKGND: {
    HBRUSH brush;
    RECT client;
    {
      Guard g(WindowLock());
      brush = ClassBrush(*w);
      client = RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
    }
    // Returning 0 reports that the background was not erased.
    if (!brush || !wParam)
      return 0;
    FillRect(reinterpret_cast<HDC>(wParam), &client, brush);
    return 1;
  }
  case WM_WINDOWPOSCHANGED: {
    auto* wp = reinterpret_cast<const WINDOWPOS*>(lParam);
    if (!wp)
      return 0;
    RECT client, rect;
    DWORD style;
    {
      Guard g(WindowLock());
      client = w->client;
      rect = w->rect;
      style = w->style;
    }
    // The flag bits 0x1000 and 0x0800 hold back WM_MOVE and WM_SIZE in turn. Both messages come
    // from here, so a window that handles WM_WINDOWPOSCHANGED without passing it on does not get
    // them from this change.
    if (!(wp->flags & 0x1000))
      SendMessageW(hwnd, WM_MOVE, 0,
                   MAKELPARAM(static_cast<WORD>(rect.left + client.left), static_cast<WORD>(rect.top + client.top)));
    if (!(wp->flags & 0x0800)) {
      // A window with both style bits set is reported as minimized.
      WPARAM kind = (style & WS_MINIMIZE) ? SIZE_MINIMIZED : (style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : SIZE_RESTORED;
      SendMessageW(hwnd, WM_SIZE, kind, MAKELPARAM(client.right - client.left, client.bottom - client.top));
    }
    return 0;
  }
  case WM_CLOSE:
    DestroyWindow(hwnd);
    return 0;
  case WM_NCLBUTTONDOWN:
    if (wParam == HTMENU) {
      // The hit-test code rides in the low four bits of the command, and lParam keeps the screen
      // position for the SC_MOUSEMENU case.
      SendMessageW(hwnd, WM_SYSCOMMAND, SC_MOUSEMENU | HTMENU, lParam);
      return 0;
    }
    if (wParam == HTVSCROLL || wParam == HTHSCROLL)
      ClickBar(hwnd, wParam == HTVSCROLL ? SB_VERT : SB_HORZ, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    return 0;
  case WM_SYSCOMMAND:
    // The mask drops those low bits, so that SC_MOUSEMENU | HTMENU still matches SC_MOUSEMENU.
    switch (wParam & 0xFFF0) {
    case SC_CLOSE:
      SendMessageW(hwnd, WM_CLOSE, 0, 0);
      return 0;
    case SC_MINIMIZE:
      ShowWindow(hwnd, SW_MINIMIZE);
      return 0;
    case SC_MAXIMIZE:
      ShowWindow(hwnd, SW_MAXIMIZE);
      return 0;
    case SC_RESTORE:
      ShowWindow(hwnd, SW_RESTORE);
      return 0;
    // Alt+Space is left out, so a space opens nothing here.
    case SC_KEYMENU:
      // lParam: the letter typed with Alt, or 0 for Alt or F10 alone.
      if (lParam != u' ')
        win::user::menus::TrackMenuBar(hwnd, -1, false, static_cast<char16_t>(lParam));
      return 0;
    case SC_MOUSEMENU: {
      POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      win::user::menus::TrackMenuBar(hwnd, win::user::menus::MenuBarItemAt(hwnd, pt), true, 0);
      return 0;
    }
    default:
      return 0;
    }
  // Bit 30 of lParam is set when the key was already down. A first press of Alt or F10 is
  // remembered, its repeats keep it, and another key clears it: after Alt, then F, releasing Alt
  // opens nothing.
  case WM_SYSKEYDOWN:
    // Alt or F10 pressed and released with no other key between opens the
    // menu bar.
    menuKey = (wParam == VK_MENU || wParam == VK_F10) && !(lParam & 0x40000000) ? static_cast<UINT>(wParam)
              : (lParam & 0x40000000) && menuKey == wParam                      ? menuKey
                                                                                : 0;
    // The command goes to the root window, so Alt+F4 closes the whole window even when a child has
    // the focus.
    if (wParam == VK_F4 && (HIWORD(lParam) & KF_ALTDOWN)) {
      SendMessageW(RootOf(hwnd), WM_SYSCOMMAND, SC_CLOSE, 0);
    }
    return 0;
  case WM_KEYDOWN:
    menuKey = 0;
    return 0;
  case WM_SYSKEYUP:
  case WM_KEYUP:
    // The context-menu key and Shift+F10 ask for the context menu at the
    // keyboard's place (-1, -1).
    if (wParam == VK_APPS || (wParam == VK_F10 && GetKeyState(VK_SHIFT) < 0)) {
      // Cleared so that releasing F10 after Shift+F10 does not open the menu bar as well.
      menuKey = 0;
      SendMessageW(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(-1, -1));
      return 0;
    }
    if (wParam == menuKey && (wParam == VK_MENU || wParam == VK_F10)) {
      menuKey = 0;
      SendMessageW(RootOf(hwnd), WM_SYSCOMMAND, SC_KEYMENU, 0);
    }
    return 0;
  case WM_SYSCHAR:
    // Alt with a letter reaches the root's menu bar through SC_KEYMENU, with the typed character
    // in lParam.
    if ((HIWORD(lParam) & KF_ALTDOWN) && wParam != u' ')
      SendMessageW(RootOf(hwnd), WM_SYSCOMMAND, SC_KEYMENU, static_cast<LPARAM>(wParam));
    return 0;
  case WM_ACTIVATE:
    // A window being activated takes the focus itself unless it is minimized.
    if (LOWORD(wParam) != WA_INACTIVE && !(w->style & WS_MINIMIZE))
      SetFocus(hwnd);
    return 0;
  case WM_MOUSEACTIVATE:
    if ((w->style & WS_CHILD) && w->parent) {
      // The parent is asked first and its nonzero answer wins, so a container can refuse
      // activation for its children. As each parent's default does the same, the question climbs
      // to the top-level window.
      LRESULT r = SendMessageW(w->parent, WM_MOUSEACTIVATE, wParam, lParam);
      if (r)
        return r;
    }
    return MA_ACTIVATE;
  case WM_SETCURSOR: {
    if ((w->style & WS_CHILD) && w->parent && SendMessageW(w->parent, WM_SETCURSOR, wParam, lParam))
      return TRUE;
    if (LOWORD(lParam) == HTCLIENT) {
      HCURSOR c;
      {
        Guard g(WindowLock());
        c = w->cls->cursor;
      }
      // A class without a cursor leaves the current shape alone, for windows that set their own.
      if (c) {
        SetCursor(c);
        return TRUE;
      }
      return FALSE;
    }
    // Outside the client area the pointer is an arrow, whatever the class cursor.
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    return FALSE;
  }
  case WM_RBUTTONUP: {
    // A right click ends in the context menu, which goes up the parents.
    POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    // WM_RBUTTONUP has client coordinates, but WM_CONTEXTMENU carries screen coordinates.
    ClientToScreen(hwnd, &p);
    SendMessageW(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(p.x, p.y));
    return 0;
  }
  case WM_MOUSEWHEEL:
  case WM_CONTEXTMENU:
  case WM_HELP:
    // Passed on unchanged from parent to parent until one handles it or a top-level window returns
    // 0. The wheel and context menu positions are in screen coordinates, so they need no
    // conversion on the way.
    if ((w->style & WS_CHILD) && w->parent)
      return SendMessageW(w->parent, msg, wParam, lParam);
    return 0;
  case WM_SETREDRAW: {
    Guard g(WindowLock());
    w->redraw = wParam != 0;
    // Switching drawing back on wakes the window's thread; switching it off just records the
    // state.
    if (w->redraw)
      WakeThread(w->thread);
    return 0;
  }
  case WM_SETICON: {
    Guard g(WindowLock());
    // ICON_SMALL uses slot 0 and any other value slot 1, as in WM_GETICON. The previous icon is
    // returned, not destroyed.
    int which = wParam == ICON_SMALL ? 0 : 1;
    HICON old = w->icons[which];
    w->icons[which] = reinterpret_cast<HICON>(lParam);
    return reinterpret_cast<LRESULT>(old);
  }
  case WM_GETICON: {
    Guard g(WindowLock());
    return reinterpret_cast<LRESULT>(w->icons[wParam == ICON_SMALL ? 0 : 1]);
  }
  case WM_QUERYDRAGICON: {
    Guard g(WindowLock());
    return reinterpret_cast<LRESULT>(w->cls->icon);
  }
  case WM_QUERYENDSESSION:
    return TRUE;
  case WM_CANCELMODE:
    // Releases the capture only when this window holds it, so another window's drag goes on.
    if (GetCapture() == hwnd)
      ReleaseCapture();
    return 0;
  case WM_PRINT:
    if (lParam & 0x00000004 /* PRF_CLIENT */)
      SendMessageW(hwnd, WM_PRINTCLIENT, wParam, lParam);
    return 0;
  case WM_CTLCOLORMSGBOX:
  case WM_CTLCOLOREDIT:
  case WM_CTLCOLORLISTBOX:
  case WM_CTLCOLORBTN:
  case WM_CTLCOLORDLG:
  case WM_CTLCOLORSCROLLBAR:
  case WM_CTLCOLORSTATIC: {
    // The control that sent the message may choose its own colours through the reflected message;
    // an answer of 0 leaves them to the defaults.
    if (HWND child = NotifyingChild(hwnd, msg, wParam, lParam)) {
      LRESULT r = SendMessageW(child, OCM__BASE + msg, wParam, lParam);
      if (r)
        return r;
    }
    return DefaultCtlColour(msg, reinterpret_cast<HDC>(wParam));
  }
  case WM_COMMAND:
  case WM_NOTIFY:
  case WM_DRAWITEM:
  case WM_MEASUREITEM:
  case WM_DELETEITEM:
  case WM_COMPAREITEM:
  case WM_HSCROLL:
  case WM_VSCROLL:
    // The child's result goes back unchanged as the answer to the notification; without a direct
    // child to reflect to, the answer is 0.
    if (HWND child = NotifyingChild(hwnd, msg, wParam, lParam))
      return SendMessageW(child, OCM__BASE + msg, wParam, lParam);
    return 0;
  default:
    return 0;
  }
}

extern "C" LRESULT WINAPI DefWindowProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  return CallWideWithAnsiParams(hwnd, msg, wParam, lParam, DefWindowProcW);
}

namespace win::user {

// The id goes in the low word and the code in the high word: id 5 with EN_CHANGE (0x0300) gives
// 0x03000005. Without a parent nothing is sent.
LRESULT SendCommandToParent(HWND control, UINT notifyCode)
{
  HWND parent = GetParent(control);
  if (!parent)
    return 0;
  return SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), notifyCode),
                      reinterpret_cast<LPARAM>(control));
}

// Fills in the sender's handle and id; the caller sets header->code beforehand. NotifyingChild
// relies on hwndFrom to reflect the message back.
LRESULT SendNotifyToParent(HWND control, NMHDR* header)
{
  HWND parent = GetParent(control);
  if (!parent || !header)
    return 0;
  header->hwndFrom = control;
  header->idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(control));
  return SendMessageW(parent, WM_NOTIFY, header->idFrom, reinterpret_cast<LPARAM>(header));
}

HBRUSH SendCtlColor(HWND control, HDC dc, UINT message)
{
  HWND parent = GetParent(control);
  // A control without a parent asks itself, so its own procedure can still choose the colours.
  LRESULT r =
      SendMessageW(parent ? parent : control, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control));
  // A parent that handles the message but returns 0 would leave the control without a brush, so
  // the defaults step in and set the DC's colours too.
  if (!r)
    r = DefaultCtlColour(message, dc);
  return reinterpret_cast<HBRUSH>(r);
}

}  // namespace win::user
