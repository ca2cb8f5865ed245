// Window positions: SetWindowPos and its forms, ShowWindow, rectangles,
// coordinate mapping and hit testing.
#include <algorithm>
#include <memory>

#include "user_internal.h"
#include "win/thread.h"

using namespace win::user::detail;

namespace {

// The window's client area moved or changed size (Win32's own
// WM_WINDOWPOSCHANGED flags, which DefWindowProc reads).
constexpr UINT kNoClientSize = 0x0800;
constexpr UINT kNoClientMove = 0x1000;

// The right and bottom edges lie outside: a rectangle from 0 to 10 holds 0 and 9 but not 10, so
// two windows side by side do not both claim the shared edge. An empty or inverted rectangle holds
// no point.
bool Contains(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// `rect` is kept in the parent's coordinates, so it gives just the size here and WindowOrigin
// gives the place. With rect {10,20,110,70} and origin (210,120) the result is {210,120,310,170}.
RECT ScreenRect(const Window& w)
{
  POINT o = WindowOrigin(w);
  return RECT{o.x, o.y, o.x + (w.rect.right - w.rect.left), o.y + (w.rect.bottom - w.rect.top)};
}

// `client` is kept relative to the window's own top left corner, not to the screen or the parent,
// so again only its size is used.
RECT ScreenClient(const Window& w)
{
  POINT o = ClientOrigin(w);
  return RECT{o.x, o.y, o.x + (w.client.right - w.client.left), o.y + (w.client.bottom - w.client.top)};
}

// WM_NCHITTEST when the window belongs to the calling thread; geometry for
// windows of other threads (input routing must not block on them).
LRESULT HitTest(const Window& w, POINT pt)
{
  // Send can run the window's procedure, which may change the window tree, so the callers hold no
  // lock here and walk a copy of the child list. A window of another thread is answered with
  // HTCLIENT or HTBORDER, so it cannot pass the point on with HTTRANSPARENT.
  if (w.thread == GetCurrentThreadId())
    return Send(w.handle, WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y));
  return Contains(ScreenClient(w), pt) ? HTCLIENT : HTBORDER;
}

}  // namespace

namespace win::user::detail {

// Takes no lock itself and walks the live child list, so the caller must hold WindowLock, as
// SetWindowPos does. An invisible child ends the descent: its own children are not marked either.
void InvalidateDescendants(Window& w)
{
  for (HWND h : w.children)
    if (auto c = Find(h); c && !c->destroyed && (c->style & WS_VISIBLE)) {
      InvalidateWhole(*c, true, true);
      InvalidateDescendants(*c);
    }
}

// Whether a visible, enabled child (or one of its descendants) of `w` takes
// the point.
static bool HasHitChild(Window& w, POINT pt)
{
  if (!Contains(ScreenClient(w), pt))
    return false;
  // A copy, because HitTest below may run code that adds, removes or reorders children. Each
  // handle is looked up again with Find, since its window may be gone by then.
  std::vector<HWND> children;
  {
    Guard g(WindowLock());
    children = w.children;
  }
  for (HWND c : children) {
    auto cw = Find(c);
    if (!cw || !(cw->style & WS_VISIBLE) || (cw->style & WS_DISABLED) || !Contains(ScreenRect(*cw), pt) ||
        !InShape(*cw, pt))
      continue;
    // A transparent child does not end the search: its own children are asked, to any depth,
    // before the next sibling gets its turn.
    if (HitTest(*cw, pt) != HTTRANSPARENT || HasHitChild(*cw, pt))
      return true;
  }
  return false;
}

// Works in two stages: the first top-level window from the front that takes the point, then one
// level of children per round until no child takes it. Disabled children are passed over, but a
// disabled top-level window is still found. `hitOut` may be null; otherwise it gets the last
// accepted window's answer, or HTNOWHERE when no top-level window was asked.
HWND WindowAt(POINT pt, LRESULT* hitOut)
{
  std::vector<HWND> tops;
  {
    Guard g(WindowLock());
    tops = Find(Desktop())->children;
  }
  HWND found = nullptr;
  LRESULT hit = HTNOWHERE;
  for (HWND h : tops) {
    auto w = Find(h);
    if (!w || !(w->style & WS_VISIBLE) || !Contains(ScreenRect(*w), pt) || !InShape(*w, pt))
      continue;
    hit = HitTest(*w, pt);
    if (hit == HTTRANSPARENT)
      continue;
    found = h;
    break;
  }
  while (found) {
    auto w = Find(found);
    // On the frame of the window the search ends, since children are reachable through the client
    // area alone.
    if (!w || !Contains(ScreenClient(*w), pt))
      break;
    std::vector<HWND> children;
    {
      Guard g(WindowLock());
      children = w->children;
    }
    HWND next = nullptr;
    for (HWND c : children) {
      auto cw = Find(c);
      if (!cw || !(cw->style & WS_VISIBLE) || (cw->style & WS_DISABLED) || !Contains(ScreenRect(*cw), pt) ||
          !InShape(*cw, pt))
        continue;
      LRESULT h = HitTest(*cw, pt);
      // As the system does, the children of a transparent window (a static
      // holding buttons) still take the point.
      if (h == HTTRANSPARENT && !HasHitChild(*cw, pt))
        continue;
      next = c;
      // For a transparent window kept because of its children this is HTTRANSPARENT for the
      // moment; the next round replaces it with the answer of the child that takes the point.
      hit = h;
      break;
    }
    if (!next)
      break;
    found = next;
  }
  if (hitOut)
    *hitOut = hit;
  return found;
}

void RaiseTopLevel(HWND hwnd)
{
  // SetWindowPos calls this with the lock already held, and the recursion below takes it once
  // more, so WindowLock has to be recursive.
  Guard g(WindowLock());
  auto w = Find(hwnd);
  auto desktop = Find(Desktop());
  if (!w || !IsTopLevel(*w))
    return;
  LinkAt(*desktop, *w, HWND_TOP);
  // Owned windows stay over their owner, in their order.
  std::vector<HWND> owned;
  // Collected first, because each raise relinks desktop->children and would disturb a loop over
  // it.
  for (HWND c : desktop->children) {
    auto o = Find(c);
    if (o && o->owner == hwnd)
      owned.push_back(c);
  }
  // Raised from back to front so that their order survives. With no topmost windows, [A, X, B, O]
  // where O owns A and B becomes [O, A, X, B], then [B, O, A, X], then [A, B, O, X].
  for (auto it = owned.rbegin(); it != owned.rend(); ++it)
    RaiseTopLevel(*it);
}

}  // namespace win::user::detail

// The steps depend on their order: WM_WINDOWPOSCHANGING may edit the request, then the window
// rectangle is stored, the client area is worked out from it, z-order and visibility follow, and
// WM_WINDOWPOSCHANGED and activation come last. Each Send stands outside the locked blocks,
// because a window procedure may call back into these functions or wait for another thread.
extern "C" BOOL WINAPI SetWindowPos(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags)
{
  auto w = FindOrFail(hwnd);
  if (!w)
    return FALSE;
  if (IsDesktop(hwnd)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  WINDOWPOS wp{hwnd, after, x, y, std::max(cx, 0), std::max(cy, 0), flags};
  {
    Guard g(WindowLock());
    // The geometry below is taken from wp's numbers and not from these flags, so the present
    // values must be filled in. Otherwise the zeros that BringWindowToTop passes would move the
    // window to the origin and shrink it to nothing.
    if (flags & SWP_NOMOVE) {
      wp.x = w->rect.left;
      wp.y = w->rect.top;
    }
    if (flags & SWP_NOSIZE) {
      wp.cx = w->rect.right - w->rect.left;
      wp.cy = w->rect.bottom - w->rect.top;
    }
    // A request for the state the window already has is dropped, so that showing a visible window
    // does not repaint it and all its descendants.
    bool visible = (w->style & WS_VISIBLE) != 0;
    if ((flags & SWP_SHOWWINDOW) && visible)
      wp.flags &= ~SWP_SHOWWINDOW;
    if ((flags & SWP_HIDEWINDOW) && !visible)
      wp.flags &= ~SWP_HIDEWINDOW;
    if (w->style & WS_CHILD)
      wp.flags |= SWP_NOACTIVATE;
  }
  if (!(wp.flags & SWP_NOSENDCHANGING))
    Send(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
  // The handler may have destroyed the window. Nothing has been applied yet, hence FALSE; the same
  // check after WM_WINDOWPOSCHANGED returns TRUE, as the change was made by then.
  if (!IsWindow(hwnd))
    return FALSE;
  RECT oldClientScreen, newClientScreen;
  RECT oldClient;
  bool sized, shown = false, hidden = false;
  {
    Guard g(WindowLock());
    // The old client area must be saved before w->rect is overwritten, as it is compared with the
    // new one further down.
    oldClient = w->client;
    oldClientScreen = ScreenClient(*w);
    // The size is limited to zero a second time because the message handler may have written
    // negative values into wp.
    RECT next{wp.x, wp.y, wp.x + std::max(wp.cx, 0), wp.y + std::max(wp.cy, 0)};
    sized = (next.right - next.left) != (w->rect.right - w->rect.left) ||
            (next.bottom - next.top) != (w->rect.bottom - w->rect.top);
    w->rect = next;
  }
  // A plain move needs no new client area: `client` is relative to the window and stays valid.
  if (sized || (wp.flags & SWP_FRAMECHANGED)) {
    NCCALCSIZE_PARAMS p{};
    {
      Guard g(WindowLock());
      p.rgrc[0] = w->rect;
      p.rgrc[1] = w->rect;
      p.rgrc[2] = RECT{w->rect.left + oldClient.left, w->rect.top + oldClient.top, w->rect.left + oldClient.right,
                       w->rect.top + oldClient.bottom};
      p.lppos = &wp;
    }
    Send(hwnd, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&p));
    Guard g(WindowLock());
    // The reply comes back in rgrc[0] in the parent's coordinates. An inverted one is cut to zero
    // size, then it is made relative to the window: with rect {50,40,350,160} a reply of
    // {54,64,346,156} is stored as {4,24,296,116}.
    RECT& c = p.rgrc[0];
    if (c.right < c.left)
      c.right = c.left;
    if (c.bottom < c.top)
      c.bottom = c.top;
    w->client = RECT{c.left - w->rect.left, c.top - w->rect.top, c.right - w->rect.left, c.bottom - w->rect.top};
  }
  {
    Guard g(WindowLock());
    if (!(wp.flags & SWP_NOZORDER) && w->parent) {
      if (wp.hwndInsertAfter == HWND_TOPMOST)
        w->exStyle |= WS_EX_TOPMOST;
      if (wp.hwndInsertAfter == HWND_NOTOPMOST)
        w->exStyle &= ~WS_EX_TOPMOST;
      // Raising a top-level window goes through RaiseTopLevel so that the windows it owns come
      // along. Other positions, and child windows, are just linked into the parent's list.
      if (IsTopLevel(*w) && (wp.hwndInsertAfter == HWND_TOP || wp.hwndInsertAfter == HWND_TOPMOST ||
                             wp.hwndInsertAfter == HWND_NOTOPMOST)) {
        RaiseTopLevel(hwnd);
      } else if (auto parent = Find(w->parent)) {
        LinkAt(*parent, *w, wp.hwndInsertAfter);
      }
    }
    if (wp.flags & SWP_SHOWWINDOW) {
      w->style |= WS_VISIBLE;
      shown = true;
    }
    if (wp.flags & SWP_HIDEWINDOW) {
      w->style &= ~WS_VISIBLE;
      hidden = true;
    }
    // Compared in screen coordinates, so a client area counts as moved both when the window moves
    // and when its frame changes. The two flags set from this travel to the window in
    // WM_WINDOWPOSCHANGED.
    newClientScreen = ScreenClient(*w);
    bool clientSized =
        (newClientScreen.right - newClientScreen.left) != (oldClientScreen.right - oldClientScreen.left) ||
        (newClientScreen.bottom - newClientScreen.top) != (oldClientScreen.bottom - oldClientScreen.top);
    bool clientMoved = newClientScreen.left != oldClientScreen.left || newClientScreen.top != oldClientScreen.top;
    if (!clientSized)
      wp.flags |= kNoClientSize;
    if (!clientMoved)
      wp.flags |= kNoClientMove;
    if (sized)
      ResizeBacking(*w);
    if (!(wp.flags & SWP_NOREDRAW)) {
      if (shown || (wp.flags & SWP_FRAMECHANGED))
        InvalidateWhole(*w, true, true);
      // A window that appears shows its children for the first time too
      // (laid out before, perhaps without redrawing).
      if (shown)
        InvalidateDescendants(*w);
      else if (sized) {
        // A size change repaints the frame; the client when it grew or the
        // class asks for it.
        bool redrawAll = (w->cls->style & (CS_HREDRAW | CS_VREDRAW)) != 0 ||
                         newClientScreen.right - newClientScreen.left > oldClientScreen.right - oldClientScreen.left ||
                         newClientScreen.bottom - newClientScreen.top > oldClientScreen.bottom - oldClientScreen.top;
        // A window that only shrinks keeps its client pixels: going from 300 to 280 wide at the
        // same height, without either class style, marks just the frame.
        if (redrawAll)
          InvalidateWhole(*w, true, true);
        else
          w->ncPaint = true;
      }
    }
  }
  if (hidden)
    WindowGoing(hwnd, false);
  WakeThread(w->thread);
  Send(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
  if (!IsWindow(hwnd))
    return TRUE;
  // Applies to any call without SWP_NOACTIVATE, not just to one that shows the window, so code
  // that merely moves a window must pass that flag. It is tested last, when the window has its
  // final visibility.
  if (!(wp.flags & SWP_NOACTIVATE) && !(w->style & WS_CHILD) && (w->style & WS_VISIBLE) &&
      !(w->exStyle & WS_EX_NOACTIVATE))
    SetActiveWindow(hwnd);
  return TRUE;
}

extern "C" BOOL WINAPI MoveWindow(HWND hwnd, int x, int y, int cx, int cy, BOOL repaint)
{
  // The null handle has the same value as HWND_TOP, so without SWP_NOZORDER each move would also
  // raise the window.
  return SetWindowPos(hwnd, nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

extern "C" BOOL WINAPI BringWindowToTop(HWND hwnd)
{
  // SWP_NOACTIVATE is left out, so a visible window that is not a child normally becomes active as
  // well.
  return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

namespace {

// Lives behind the opaque HDWP: BeginDeferWindowPos allocates it and EndDeferWindowPos frees it.
struct DeferList {
  std::vector<WINDOWPOS> items;
};

}  // namespace

extern "C" HDWP WINAPI BeginDeferWindowPos(int count)
{
  auto* list = new DeferList;
  // The count is a hint for the allocation; more windows may be added, and a negative count is
  // taken as zero.
  list->items.reserve(static_cast<size_t>(std::max(count, 0)));
  return reinterpret_cast<HDWP>(list);
}

extern "C" HDWP WINAPI DeferWindowPos(HDWP info, HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags)
{
  if (!info || !IsWindow(hwnd)) {
    SetLastError(info ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Stored as given; no window changes before EndDeferWindowPos.
  reinterpret_cast<DeferList*>(info)->items.push_back(WINDOWPOS{hwnd, after, x, y, cx, cy, flags});
  return info;
}

extern "C" BOOL WINAPI EndDeferWindowPos(HDWP info)
{
  if (!info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Takes ownership back, so the handle is dead after this call whether or not the moves succeed.
  std::unique_ptr<DeferList> list(reinterpret_cast<DeferList*>(info));
  BOOL ok = TRUE;
  // Applied one after another in the order they were added. A failure does not stop the rest or
  // undo earlier ones; it only turns the result to FALSE.
  for (auto& i : list->items)
    if (!SetWindowPos(i.hwnd, i.hwndInsertAfter, i.x, i.y, i.cx, i.cy, i.flags))
      ok = FALSE;
  return ok;
}

// The result tells whether the window was visible before, not whether the call worked. The switch
// only picks flags and a target rectangle; apart from SW_HIDE, the commands share the message and
// the SetWindowPos call at the end.
extern "C" BOOL WINAPI ShowWindow(HWND hwnd, int cmd)
{
  auto w = FindOrFail(hwnd);
  if (!w)
    return FALSE;
  bool wasVisible = (w->style & WS_VISIBLE) != 0;
  UINT flags = SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER;
  RECT target{};
  bool place = false;
  switch (cmd) {
  case SW_HIDE:
    if (!wasVisible)
      return FALSE;
    Send(hwnd, WM_SHOWWINDOW, FALSE, 0);
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, flags | SWP_HIDEWINDOW | SWP_NOACTIVATE);
    return TRUE;
  case SW_SHOWMINIMIZED:
  case SW_MINIMIZE:
  case SW_SHOWMINNOACTIVE:
  case SW_FORCEMINIMIZE: {
    // The lock lasts for this case's block, so it is released before WM_SHOWWINDOW is sent below.
    Guard g(WindowLock());
    // Saved only from the normal state. A window at {10,10,210,110} that is minimized and then
    // maximized still restores to that rectangle and not to the minimized one.
    if (!(w->style & (WS_MINIMIZE | WS_MAXIMIZE)))
      w->normalRect = w->rect;
    w->style = (w->style | WS_MINIMIZE) & ~WS_MAXIMIZE;
    // A minimized window stays WS_VISIBLE and is parked far off the screen at a size of 160 by 24.
    target = RECT{-32000, -32000, -32000 + 160, -32000 + 24};
    place = true;
    if (cmd != SW_SHOWMINIMIZED)
      flags |= SWP_NOACTIVATE;
    break;
  }
  case SW_SHOWMAXIMIZED: {
    Guard g(WindowLock());
    if (!(w->style & (WS_MINIMIZE | WS_MAXIMIZE)))
      w->normalRect = w->rect;
    w->style = (w->style | WS_MAXIMIZE) & ~WS_MINIMIZE;
    // A child fills its parent's client area and a top-level window the screen. Both start at 0,0
    // because `rect` is relative to the parent.
    if (auto parent = Find(w->parent); parent && !IsDesktop(w->parent))
      target = RECT{0, 0, parent->client.right - parent->client.left, parent->client.bottom - parent->client.top};
    else
      target = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    place = true;
    break;
  }
  case SW_RESTORE:
  case SW_SHOWNORMAL:
  case SW_SHOWDEFAULT:
  case SW_SHOWNOACTIVATE: {
    Guard g(WindowLock());
    // A window in its normal state gets no target, so it is shown where it stands.
    if (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) {
      w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
      target = w->normalRect;
      place = true;
    }
    if (cmd == SW_SHOWNOACTIVATE)
      flags |= SWP_NOACTIVATE;
    break;
  }
  case SW_SHOWNA:
    flags |= SWP_NOACTIVATE;
    break;
  case SW_SHOW:
    break;
  default:
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!wasVisible)
    Send(hwnd, WM_SHOWWINDOW, TRUE, 0);
  if (!IsWindow(hwnd))
    return wasVisible;
  if (place) {
    flags &= ~(SWP_NOSIZE | SWP_NOMOVE);
    // The minimize and maximize bits have changed, so the client area must be worked out again
    // even if the size happens to stay the same.
    flags |= SWP_FRAMECHANGED;
    SetWindowPos(hwnd, nullptr, target.left, target.top, target.right - target.left, target.bottom - target.top,
                 flags | SWP_SHOWWINDOW);
  } else {
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, flags | SWP_SHOWWINDOW);
  }
  return wasVisible;
}

extern "C" BOOL WINAPI ShowWindowAsync(HWND hwnd, int cmd)
{
  auto w = FindOrFail(hwnd);
  if (!w)
    return FALSE;
  ShowWindow(hwnd, cmd);
  return TRUE;
}

// Minimizes the window and does not destroy it. ShowWindow's result is the former visibility, so
// the comma drops it and the window's existence is returned.
extern "C" BOOL WINAPI CloseWindow(HWND hwnd) { return ShowWindow(hwnd, SW_MINIMIZE), IsWindow(hwnd); }

extern "C" BOOL WINAPI GetWindowRect(HWND hwnd, LPRECT rect)
{
  auto w = FindOrFail(hwnd);
  if (!w || !rect)
    return FALSE;
  Guard g(WindowLock());
  *rect = ScreenRect(*w);
  return TRUE;
}

extern "C" BOOL WINAPI GetClientRect(HWND hwnd, LPRECT rect)
{
  auto w = FindOrFail(hwnd);
  if (!w || !rect)
    return FALSE;
  Guard g(WindowLock());
  *rect = RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
  return TRUE;
}

extern "C" BOOL WINAPI GetWindowInfo(HWND hwnd, PWINDOWINFO info)
{
  auto w = FindOrFail(hwnd);
  if (!w || !info)
    return FALSE;
  Guard g(WindowLock());
  info->rcWindow = ScreenRect(*w);
  info->rcClient = ScreenClient(*w);
  info->dwStyle = w->style;
  info->dwExStyle = w->exStyle;
  info->dwWindowStatus = Input().active == hwnd ? 1 : 0;
  info->cxWindowBorders = static_cast<UINT>(w->client.left);
  // Taken from the bottom edge, because the inset at the top also holds any caption. A height of
  // 120 with client.bottom at 116 gives 4.
  info->cyWindowBorders = static_cast<UINT>(w->rect.bottom - w->rect.top - w->client.bottom);
  info->atomWindowType = w->cls->atom;
  info->wCreatorVersion = 0x0600;
  return TRUE;
}

extern "C" BOOL WINAPI GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* p)
{
  auto w = FindOrFail(hwnd);
  if (!w || !p)
    return FALSE;
  Guard g(WindowLock());
  p->length = sizeof(WINDOWPLACEMENT);
  p->flags = 0;
  // Hidden is tested first, so a hidden window that is also minimized reports SW_HIDE.
  p->showCmd = !(w->style & WS_VISIBLE)   ? SW_HIDE
               : (w->style & WS_MINIMIZE) ? SW_SHOWMINIMIZED
               : (w->style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED
                                          : SW_SHOWNORMAL;
  p->ptMinPosition = POINT{-1, -1};
  p->ptMaxPosition = POINT{-1, -1};
  p->rcNormalPosition = (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) ? w->normalRect : w->rect;
  return TRUE;
}

extern "C" BOOL WINAPI SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* p)
{
  auto w = FindOrFail(hwnd);
  if (!w || !p)
    return FALSE;
  const RECT& r = p->rcNormalPosition;
  // A minimized or maximized window does not move here; the new rectangle waits in normalRect
  // until a restore. For a normal window the move must come before ShowWindow, which saves the
  // current rectangle if it then minimizes or maximizes.
  if (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) {
    Guard g(WindowLock());
    w->normalRect = r;
  } else {
    SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  ShowWindow(hwnd, static_cast<int>(p->showCmd));
  return TRUE;
}

extern "C" BOOL WINAPI ScreenToClient(HWND hwnd, LPPOINT p)
{
  auto w = FindOrFail(hwnd);
  if (!w || !p)
    return FALSE;
  POINT o = ClientOrigin(*w);
  p->x -= o.x;
  p->y -= o.y;
  return TRUE;
}

extern "C" BOOL WINAPI ClientToScreen(HWND hwnd, LPPOINT p)
{
  auto w = FindOrFail(hwnd);
  if (!w || !p)
    return FALSE;
  POINT o = ClientOrigin(*w);
  p->x += o.x;
  p->y += o.y;
  return TRUE;
}

// A null window stands for the screen, with origin 0,0. From a client origin of (100,50) to one of
// (30,20) the offset is (70,30), so the point (5,5) becomes (75,35).
extern "C" int WINAPI MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count)
{
  POINT a{0, 0}, b{0, 0};
  if (from) {
    auto w = FindOrFail(from);
    if (!w)
      return 0;
    a = ClientOrigin(*w);
  }
  if (to) {
    auto w = FindOrFail(to);
    if (!w)
      return 0;
    b = ClientOrigin(*w);
  }
  int dx = a.x - b.x, dy = a.y - b.y;
  for (UINT i = 0; points && i < count; ++i) {
    points[i].x += dx;
    points[i].y += dy;
  }
  // Zero is a valid result for two equal origins and also the failure value, so the last error is
  // cleared to let the caller tell them apart.
  SetLastError(ERROR_SUCCESS);
  // Each offset is cut to 16 bits, x in the low word: -10 and 0 give 0x0000FFF6.
  return MAKELONG(static_cast<WORD>(static_cast<SHORT>(dx)), static_cast<WORD>(static_cast<SHORT>(dy)));
}

extern "C" BOOL WINAPI AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle)
{
  if (!rect)
    return FALSE;
  // The insets are widths per edge, each added outwards: {4,24,4,4} turns a client area of
  // {0,0,292,92} into {-4,-24,296,96}.
  RECT in = FrameInsets(style, exStyle);
  rect->left -= in.left;
  rect->top -= in.top;
  rect->right += in.right;
  rect->bottom += in.bottom;
  if (menu)
    rect->top -= GetSystemMetrics(SM_CYMENU);
  return TRUE;
}

extern "C" BOOL WINAPI AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu)
{
  return AdjustWindowRectEx(rect, style, menu, 0);
}

extern "C" HWND WINAPI WindowFromPoint(POINT pt)
{
  HWND h = WindowAt(pt, nullptr);
  return h;
}

// Looks at direct children only and sends no hit test messages, unlike WindowAt, so the lock can
// be held throughout. The point and each child's `rect` are both in the parent's client
// coordinates. The parent itself is returned when no child matches, null when the point is outside
// its client area.
extern "C" HWND WINAPI ChildWindowFromPointEx(HWND parent, POINT pt, UINT flags)
{
  auto p = FindOrFail(parent);
  if (!p)
    return nullptr;
  Guard g(WindowLock());
  RECT client{0, 0, p->client.right - p->client.left, p->client.bottom - p->client.top};
  if (!IsDesktop(parent) && !Contains(client, pt))
    return nullptr;
  for (HWND c : p->children) {
    auto cw = Find(c);
    if (!cw)
      continue;
    if ((flags & CWP_SKIPINVISIBLE) && !(cw->style & WS_VISIBLE))
      continue;
    if ((flags & CWP_SKIPDISABLED) && (cw->style & WS_DISABLED))
      continue;
    if ((flags & CWP_SKIPTRANSPARENT) && (cw->exStyle & WS_EX_TRANSPARENT))
      continue;
    if (Contains(cw->rect, pt))
      return c;
  }
  return parent;
}

extern "C" HWND WINAPI ChildWindowFromPoint(HWND parent, POINT pt)
{
  return ChildWindowFromPointEx(parent, pt, CWP_ALL);
}

extern "C" HWND WINAPI RealChildWindowFromPoint(HWND parent, POINT pt)
{
  return ChildWindowFromPointEx(parent, pt, CWP_SKIPINVISIBLE);
}

// ------------------------------------------------------------ rectangles
extern "C" BOOL WINAPI SetRect(LPRECT r, int left, int top, int right, int bottom)
{
  if (!r)
    return FALSE;
  *r = RECT{left, top, right, bottom};
  return TRUE;
}

extern "C" BOOL WINAPI SetRectEmpty(LPRECT r)
{
  if (!r)
    return FALSE;
  *r = RECT{0, 0, 0, 0};
  return TRUE;
}

extern "C" BOOL WINAPI CopyRect(LPRECT dst, const RECT* src)
{
  if (!dst || !src)
    return FALSE;
  *dst = *src;
  return TRUE;
}

// Each side moves, so the width changes by twice dx. Negative values shrink without a limit: a
// width of 10 with dx -6 ends up inverted, which IsRectEmpty counts as empty.
extern "C" BOOL WINAPI InflateRect(LPRECT r, int dx, int dy)
{
  if (!r)
    return FALSE;
  r->left -= dx;
  r->top -= dy;
  r->right += dx;
  r->bottom += dy;
  return TRUE;
}

extern "C" BOOL WINAPI OffsetRect(LPRECT r, int dx, int dy)
{
  if (!r)
    return FALSE;
  r->left += dx;
  r->right += dx;
  r->top += dy;
  r->bottom += dy;
  return TRUE;
}

extern "C" BOOL WINAPI IsRectEmpty(const RECT* r) { return !r || r->right <= r->left || r->bottom <= r->top; }

extern "C" BOOL WINAPI EqualRect(const RECT* a, const RECT* b)
{
  if (!a || !b)
    return FALSE;
  return a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

extern "C" BOOL WINAPI PtInRect(const RECT* r, POINT p) { return r && Contains(*r, p); }

extern "C" BOOL WINAPI IntersectRect(LPRECT dst, const RECT* a, const RECT* b)
{
  if (!dst || !a || !b)
    return FALSE;
  // Built in a local, so dst may be the same rectangle as a or b. {0,0,10,10} and {10,0,20,10}
  // only touch: left and right are both 10, which counts as no overlap.
  RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
         std::min(a->bottom, b->bottom)};
  if (IsRectEmpty(a) || IsRectEmpty(b) || r.left >= r.right || r.top >= r.bottom) {
    *dst = RECT{0, 0, 0, 0};
    return FALSE;
  }
  *dst = r;
  return TRUE;
}

extern "C" BOOL WINAPI UnionRect(LPRECT dst, const RECT* a, const RECT* b)
{
  if (!dst || !a || !b)
    return FALSE;
  // An empty rectangle is left out of the union; otherwise {0,0,0,0} would stretch the result to
  // the origin.
  bool ea = IsRectEmpty(a), eb = IsRectEmpty(b);
  if (ea && eb) {
    *dst = RECT{0, 0, 0, 0};
    return FALSE;
  }
  if (ea) {
    *dst = *b;
    return TRUE;
  }
  if (eb) {
    *dst = *a;
    return TRUE;
  }
  *dst = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
              std::max(a->bottom, b->bottom)};
  return TRUE;
}

extern "C" BOOL WINAPI SubtractRect(LPRECT dst, const RECT* a, const RECT* b)
{
  if (!dst || !a || !b)
    return FALSE;
  RECT r = *a;
  RECT i;
  if (IntersectRect(&i, a, b)) {
    // Only a cut that leaves a rectangle changes it.
    if (i.top == r.top && i.bottom == r.bottom) {
      // {0,0,10,10} minus {6,0,20,10} overlaps in {6,0,10,10}, at full height and on the right,
      // leaving {0,0,6,10}. If b covers a completely, this first branch moves left to the right
      // edge and the result is empty. A hole in the middle or a cut corner leaves a unchanged.
      if (i.left == r.left)
        r.left = i.right;
      else if (i.right == r.right)
        r.right = i.left;
    } else if (i.left == r.left && i.right == r.right) {
      if (i.top == r.top)
        r.top = i.bottom;
      else if (i.bottom == r.bottom)
        r.bottom = i.top;
    }
  }
  if (IsRectEmpty(&r)) {
    *dst = RECT{0, 0, 0, 0};
    return FALSE;
  }
  *dst = r;
  return TRUE;
}
