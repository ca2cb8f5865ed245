// "Static": text, rectangles and frames, bitmaps, icons and owner-drawn
// statics.
#include "controls/ControlClasses.h"
#include "controls/ControlCommon.h"

namespace win::user::controls {
namespace {

// State of one static control. An image handed over through STM_SETIMAGE is not marked as owned
// and stays the caller's to free.
struct StaticState {
  HFONT font = nullptr;
  HBITMAP bitmap = nullptr;
  HICON icon = nullptr;
  bool ownsImage = false;  // loaded from the creation name, freed here
};

// The type is one number in the low style bits, not a set of flags, so it must be compared whole.
UINT TypeOf(HWND hwnd) { return StyleOf(hwnd) & SS_TYPEMASK; }

void Redraw(HWND hwnd) { InvalidateRect(hwnd, nullptr, TRUE); }

// Size of the current image in pixels, or 0 by 0 when there is none; FitToImage relies on that to
// leave other statics alone.
SIZE ImageSize(const StaticState* s)
{
  SIZE size{0, 0};
  if (s->bitmap) {
    BITMAP bm{};
    if (GetObjectW(s->bitmap, sizeof(bm), &bm))
      size = {bm.bmWidth, bm.bmHeight};
  } else if (s->icon) {
    ICONINFO info{};
    // GetIconInfo makes new bitmaps for the caller, so both are deleted once the size is read.
    if (GetIconInfo(s->icon, &info)) {
      BITMAP bm{};
      if (info.hbmColor && GetObjectW(info.hbmColor, sizeof(bm), &bm))
        size = {bm.bmWidth, bm.bmHeight};
      if (info.hbmColor)
        DeleteObject(info.hbmColor);
      if (info.hbmMask)
        DeleteObject(info.hbmMask);
    }
    // A monochrome icon has no colour bitmap to measure, so the system icon size stands in.
    if (size.cx == 0)
      size = {GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON)};
  }
  return size;
}

// Image statics take the size of their image unless told not to.
void FitToImage(HWND hwnd, const StaticState* s)
{
  if (StyleOf(hwnd) & (SS_CENTERIMAGE | SS_REALSIZECONTROL))
    return;
  SIZE size = ImageSize(s);
  if (size.cx <= 0 || size.cy <= 0)
    return;
  if (StyleOf(hwnd) & SS_RIGHTJUST) {
    // The lower right corner stays; the image grows up and to the left.
    RECT r{};
    GetWindowRect(hwnd, &r);
    // GetWindowRect answers in screen coordinates, while SetWindowPos places a child in its
    // parent's.
    MapWindowPoints(HWND_DESKTOP, GetParent(hwnd), reinterpret_cast<POINT*>(&r), 2);
    // With the corner at 200, 100 and an image of 32 by 32, the window moves to 168, 68.
    SetWindowPos(hwnd, nullptr, r.right - size.cx, r.bottom - size.cy, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    return;
  }
  SetWindowPos(hwnd, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Frees only images loaded at creation. Clearing the handles and the flag makes a second call
// harmless and keeps Paint from using a freed handle.
void FreeOwned(StaticState* s)
{
  if (!s->ownsImage)
    return;
  if (s->bitmap)
    DeleteObject(s->bitmap);
  if (s->icon)
    DestroyIcon(s->icon);
  s->bitmap = nullptr;
  s->icon = nullptr;
  s->ownsImage = false;
}

// Translates the static's style into DrawTextW flags. The type picks the base, and the later steps
// override its wrapping.
UINT TextFormat(DWORD style)
{
  UINT format = 0;
  switch (style & SS_TYPEMASK) {
  case SS_CENTER:
    format = DT_CENTER | DT_WORDBREAK | DT_EXPANDTABS;
    break;
  case SS_RIGHT:
    format = DT_RIGHT | DT_WORDBREAK | DT_EXPANDTABS;
    break;
  case SS_SIMPLE:
    format = DT_LEFT | DT_SINGLELINE;
    break;
  case SS_LEFTNOWORDWRAP:
    format = DT_LEFT | DT_EXPANDTABS;
    break;
  default:
    format = DT_LEFT | DT_WORDBREAK | DT_EXPANDTABS;
    break;
  }
  if (style & SS_NOPREFIX)
    format |= DT_NOPREFIX;
  // DT_VCENTER works only on single-line text, so word wrap gives way: a centred static becomes
  // one line, centred both ways.
  if (style & SS_CENTERIMAGE)
    format = (format & ~static_cast<UINT>(DT_WORDBREAK)) | DT_SINGLELINE | DT_VCENTER;
  // An ellipsis style puts the text on one line, without word wrap.
  if (style & SS_ELLIPSISMASK)
    format = (format & ~static_cast<UINT>(DT_WORDBREAK)) | DT_SINGLELINE;
  // The ellipsis styles are values of one field, so at most one applies.
  switch (style & SS_ELLIPSISMASK) {
  case SS_ENDELLIPSIS:
    format |= DT_END_ELLIPSIS;
    break;
  case SS_PATHELLIPSIS:
    format |= DT_PATH_ELLIPSIS;
    break;
  case SS_WORDELLIPSIS:
    format |= DT_WORD_ELLIPSIS;
    break;
  default:
    break;
  }
  return format;
}

void Paint(HWND hwnd, HDC dc, StaticState* s)
{
  RECT rc;
  GetClientRect(hwnd, &rc);
  DWORD style = StyleOf(hwnd);
  // Selected before the owner is asked to draw or to supply colours, so its handler finds the
  // control's font in the DC.
  Selected font(dc, s->font ? s->font : DefaultFont());
  UINT type = style & SS_TYPEMASK;
  if (type == SS_OWNERDRAW) {
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_STATIC;
    dis.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED;
    dis.hwndItem = hwnd;
    dis.hDC = dc;
    dis.rcItem = rc;
    HWND target = NotifyTarget(hwnd);
    if (target)
      SendMessageW(target, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
    return;
  }
  // These types use fixed system colours and return early, without asking the owner for a brush
  // and without the sunken edge at the end.
  switch (type) {
  case SS_BLACKRECT:
    FillSolid(dc, rc, GetSysColor(COLOR_WINDOWFRAME));
    return;
  case SS_GRAYRECT:
    FillSolid(dc, rc, GetSysColor(COLOR_BTNSHADOW));
    return;
  case SS_WHITERECT:
    FillSolid(dc, rc, GetSysColor(COLOR_WINDOW));
    return;
  case SS_BLACKFRAME:
    FrameSolid(dc, rc, GetSysColor(COLOR_WINDOWFRAME));
    return;
  case SS_GRAYFRAME:
    FrameSolid(dc, rc, GetSysColor(COLOR_BTNSHADOW));
    return;
  case SS_WHITEFRAME:
    FrameSolid(dc, rc, GetSysColor(COLOR_WINDOW));
    return;
  case SS_ETCHEDHORZ:
    DrawEdge(dc, &rc, EDGE_ETCHED, BF_TOP);
    return;
  case SS_ETCHEDVERT:
    DrawEdge(dc, &rc, EDGE_ETCHED, BF_LEFT);
    return;
  case SS_ETCHEDFRAME:
    DrawEdge(dc, &rc, EDGE_ETCHED, BF_RECT);
    return;
  default:
    break;
  }
  HBRUSH brush = win::user::SendCtlColor(hwnd, dc, WM_CTLCOLORSTATIC);
  FillRect(dc, &rc, brush);
  if (type == SS_BITMAP || type == SS_ICON) {
    SIZE size = ImageSize(s);
    int x = rc.left, y = rc.top;
    // A client area 100 wide puts a 32 wide image at 34. An image larger than the area gets a
    // negative offset and is cropped evenly on both sides.
    if (style & SS_CENTERIMAGE) {
      x = rc.left + (rc.right - rc.left - size.cx) / 2;
      y = rc.top + (rc.bottom - rc.top - size.cy) / 2;
    }
    if (type == SS_BITMAP && s->bitmap) {
      HDC mem = CreateCompatibleDC(dc);
      HGDIOBJ old = SelectObject(mem, s->bitmap);
      BitBlt(dc, x, y, size.cx, size.cy, mem, 0, 0, SRCCOPY);
      // A bitmap can be selected into only one DC at a time, so it is taken out before the memory
      // DC goes.
      SelectObject(mem, old);
      DeleteDC(mem);
    } else if (type == SS_ICON && s->icon) {
      DrawIconEx(dc, x, y, s->icon, size.cx, size.cy, 0, nullptr, DI_NORMAL);
    }
  } else {
    std::u16string text = WindowText(hwnd);
    SetBkMode(dc, TRANSPARENT);
    // Comes after the colour message, so grey wins over a text colour the owner chose there.
    if (!IsWindowEnabled(hwnd))
      SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    if (!text.empty()) {
      // A sunken static writes inside its edge: the text is laid out and
      // clipped one pixel in.
      RECT inner = rc;
      if (style & SS_SUNKEN)
        InflateRect(&inner, -1, -1);
      int saved = SaveDC(dc);
      IntersectClipRect(dc, inner.left, inner.top, inner.right, inner.bottom);
      DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &inner, TextFormat(style));
      // Removes the clip, which would otherwise cut off the sunken edge drawn on the outermost
      // pixels below.
      RestoreDC(dc, saved);
    }
  }
  if (style & SS_SUNKEN)
    DrawEdge(dc, &rc, BDR_SUNKENOUTER, BF_RECT);
}

// For bitmap and icon statics the creation text names a resource in the creating module. Other
// types, and an empty name, leave the state unchanged.
void LoadCreationImage(HWND hwnd, StaticState* s, const CREATESTRUCTW* cs)
{
  UINT type = static_cast<DWORD>(cs->style) & SS_TYPEMASK;
  if ((type != SS_BITMAP && type != SS_ICON) || !cs->lpszName || !cs->lpszName[0])
    return;
  LPCWSTR name = cs->lpszName;
  if (type == SS_BITMAP) {
    s->bitmap = LoadBitmapW(cs->hInstance, name);
  } else {
    s->icon = LoadIconW(cs->hInstance, name);
  }
  // A failed load owns nothing, and the control starts without an image.
  s->ownsImage = s->bitmap != nullptr || s->icon != nullptr;
  (void)hwnd;
}

}  // namespace

LRESULT CALLBACK StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  if (msg == WM_NCCREATE)
    AttachState<StaticState>(hwnd);
  StaticState* s = StateOf<StaticState>(hwnd);
  if (!s)
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  switch (msg) {
  case WM_CREATE:
    LoadCreationImage(hwnd, s, reinterpret_cast<const CREATESTRUCTW*>(lParam));
    // Runs after the load because it needs the image's size; without an image the window keeps its
    // size.
    FitToImage(hwnd, s);
    return 0;
  case WM_NCDESTROY:
    FreeOwned(s);
    DetachState<StaticState>(hwnd);
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  case WM_GETDLGCODE:
    return DLGC_STATIC;
  case WM_NCHITTEST:
    // Without SS_NOTIFY the mouse passes through to the window beneath, so clicks reach this
    // control only when the owner wants to hear of them.
    return (StyleOf(hwnd) & SS_NOTIFY) ? HTCLIENT : HTTRANSPARENT;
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
    if (StyleOf(hwnd) & SS_NOTIFY)
      Notify(NotifyTarget(hwnd), hwnd, wParam ? STN_ENABLE : STN_DISABLE);
    return 0;
  case WM_SETFONT:
    s->font = reinterpret_cast<HFONT>(wParam);
    if (LOWORD(lParam))
      Redraw(hwnd);
    return 0;
  case WM_GETFONT:
    return reinterpret_cast<LRESULT>(s->font);
  case WM_SETTEXT: {
    UINT type = TypeOf(hwnd);
    // An image static reports success but keeps its old text, which it does not display.
    if (type == SS_ICON || type == SS_BITMAP)
      return TRUE;
    // The text is stored before the redraw, since Paint reads it back from the window.
    LRESULT r = DefWindowProcW(hwnd, msg, wParam, lParam);
    Redraw(hwnd);
    return r;
  }
  case WM_LBUTTONDOWN:
    if (StyleOf(hwnd) & SS_NOTIFY)
      Notify(NotifyTarget(hwnd), hwnd, STN_CLICKED);
    return 0;
  case WM_LBUTTONDBLCLK:
    if (StyleOf(hwnd) & SS_NOTIFY)
      Notify(NotifyTarget(hwnd), hwnd, STN_DBLCLK);
    return 0;
  // Swaps the image and returns the previous handle. An image kind that does not match the
  // static's type changes nothing and returns 0.
  case STM_SETIMAGE: {
    LRESULT old = 0;
    if (wParam == IMAGE_BITMAP) {
      if (TypeOf(hwnd) != SS_BITMAP)
        return 0;
      old = reinterpret_cast<LRESULT>(s->bitmap);
      // An image loaded here is freed, not handed back, so 0 is returned in place of a dead
      // handle.
      if (s->ownsImage) {
        FreeOwned(s);
        old = 0;
      }
      s->bitmap = reinterpret_cast<HBITMAP>(lParam);
    } else if (wParam == IMAGE_ICON || wParam == IMAGE_CURSOR) {
      if (TypeOf(hwnd) != SS_ICON)
        return 0;
      old = reinterpret_cast<LRESULT>(s->icon);
      if (s->ownsImage) {
        FreeOwned(s);
        old = 0;
      }
      s->icon = reinterpret_cast<HICON>(lParam);
    } else {
      return 0;
    }
    // The new handle must be in place first, as its size is measured here. A null image clears the
    // old one but leaves the window's size.
    FitToImage(hwnd, s);
    Redraw(hwnd);
    return old;
  }
  // The handle returned is still in use by the control; ownership does not pass to the caller.
  case STM_GETIMAGE:
    if (wParam == IMAGE_BITMAP)
      return reinterpret_cast<LRESULT>(s->bitmap);
    if (wParam == IMAGE_ICON || wParam == IMAGE_CURSOR)
      return reinterpret_cast<LRESULT>(s->icon);
    return 0;
  case STM_SETICON:
    // The older message carries the icon in wParam; forwarding it gives the same type check,
    // ownership and resizing as STM_SETIMAGE.
    return StaticProc(hwnd, STM_SETIMAGE, IMAGE_ICON, static_cast<LPARAM>(wParam));
  case STM_GETICON:
    return reinterpret_cast<LRESULT>(s->icon);
  default:
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace win::user::controls
