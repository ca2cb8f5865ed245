// Painting: update regions, WM_PAINT, BeginPaint/EndPaint, window DCs over
// the backing bitmaps, and the system colours.
#include <algorithm>
#include <atomic>

#include "user_internal.h"
#include "win/thread.h"

namespace win::user::detail {

namespace {

// Tracks what each window has to repaint and hands out DCs that draw on the window's backing
// bitmap. The update area is a single box: invalidation grows it and wakes the window's thread,
// FindPaintWindow then offers the window for WM_PAINT, and BeginPaint takes the box, clears it and
// returns a DC clipped to it. MakeWindowDC enters each DC in an owner table, and ReleaseDC deletes
// only DCs found there. That table and the system colours are used under WindowLock.
struct DcTable {
  std::unordered_map<HDC, HWND> owners;
};

DcTable& Dcs()
{
  static auto* table = new DcTable;
  return *table;
}

// The client area moved to start at 0,0. The client field itself is measured from the window's
// corner, as MakeWindowDC relies on.
RECT ClientBox(const Window& w) { return RECT{0, 0, w.client.right - w.client.left, w.client.bottom - w.client.top}; }

// Also true for a box turned inside out, which is what Intersect gives for two boxes that do not
// meet.
bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

RECT Union(const RECT& a, const RECT& b)
{
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
}

RECT Intersect(const RECT& a, const RECT& b)
{
  return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
}

// Clips the box to the client area and joins it to the pending one. The result is a bounding box:
// 0,0,10,10 joined with 50,50,60,60 becomes 0,0,60,60. Waking the thread is left to the caller.
void AddUpdate(Window& w, RECT r, bool erase)
{
  r = Intersect(r, ClientBox(w));
  if (Empty(r))
    return;
  w.update = w.hasUpdate ? Union(w.update, r) : r;
  w.hasUpdate = true;
  // Only ever set here, so a later call without erase does not cancel an erase already asked for.
  if (erase)
    w.erase = true;
}

void SubtractUpdate(Window& w, const RECT& r)
{
  if (!w.hasUpdate)
    return;
  RECT left;
  // SubtractRect cuts only if a rectangle is left. From 0,0,100,100, taking 0,0,100,40 leaves
  // 0,40,100,100, while taking 10,10,20,20 leaves the box as it was. It fails when nothing is
  // left, which the other branch handles.
  if (SubtractRect(&left, &w.update, &r)) {
    w.update = left;
  } else {
    RECT i = Intersect(w.update, r);
    // The box stays whole unless the rectangle covers it.
    if (!Empty(i) && EqualRect(&i, &w.update)) {
      w.hasUpdate = false;
      w.erase = false;
    }
  }
}

bool Shown(const Window& w)
{
  // Visible all the way up, and drawing allowed.
  auto cur = Find(w.handle);
  while (cur) {
    // LockWindowUpdate clears redraw, so a locked window holds back its descendants too.
    if (!(cur->style & WS_VISIBLE) || !cur->redraw)
      return false;
    if (!cur->parent || IsDesktop(cur->parent))
      return true;
    cur = Find(cur->parent);
  }
  // Reached when a parent can no longer be found; such a window counts as hidden.
  return false;
}

}  // namespace

void InvalidateWhole(Window& w, bool erase, bool frame)
{
  AddUpdate(w, ClientBox(w), erase);
  if (frame)
    w.ncPaint = true;
  // An empty client area adds no update, but a pending frame paint still needs the thread to wake.
  if (w.internalPaint || w.hasUpdate || w.ncPaint)
    WakeThread(w.thread);
}

void ResizeBacking(Window& w)
{
  // At least 1 by 1, so that a window of no size still gets a bitmap. The bitmap covers the whole
  // window, frame included.
  int width = std::max<LONG>(1, w.rect.right - w.rect.left);
  int height = std::max<LONG>(1, w.rect.bottom - w.rect.top);
  if (w.backing && width == w.backingWidth && height == w.backingHeight)
    return;
  HDC screen = CreateCompatibleDC(nullptr);
  HBITMAP next = CreateCompatibleBitmap(screen, width, height);
  DeleteDC(screen);
  // On failure the old bitmap and its recorded size stay in use.
  if (!next)
    return;
  if (w.backing) {
    // What was drawn stays where it was.
    HDC to = win::gdi::CreateSurfaceDC(next, POINT{0, 0}, nullptr);
    HDC from = win::gdi::CreateSurfaceDC(w.backing, POINT{0, 0}, nullptr);
    // Copies the part common to both sizes: going from 100x50 to 80x90 keeps 80x50.
    BitBlt(to, 0, 0, std::min(width, w.backingWidth), std::min(height, w.backingHeight), from, 0, 0, SRCCOPY);
    DeleteDC(from);
    DeleteDC(to);
    DeleteObject(w.backing);
  }
  w.backing = next;
  w.backingWidth = width;
  w.backingHeight = height;
}

void FreeBacking(Window& w)
{
  if (w.backing)
    DeleteObject(w.backing);
  // The recorded size may stay, since ResizeBacking compares it only when there is a bitmap.
  w.backing = nullptr;
}

HWND FindPaintWindow(DWORD thread, HWND filter)
{
  Guard g(WindowLock());
  // Parents before children, in creation order.
  for (auto& w : AllWindows()) {
    if (w->thread != thread || w->destroyed || !(w->hasUpdate || w->ncPaint || w->internalPaint))
      continue;
    if (filter && filter != reinterpret_cast<HWND>(-1) && w->handle != filter && !IsChild(filter, w->handle))
      continue;
    // The filter -1 asks for messages without a window, and a paint always has one.
    if (filter == reinterpret_cast<HWND>(-1))
      continue;
    // A hidden window is passed over but keeps its update state, so it is found once it is shown.
    if (!Shown(*w))
      continue;
    return w->handle;
  }
  return nullptr;
}

// Makes a DC over the backing bitmap, for the whole window or for the client area, clipped to that
// area and to the optional region. Returns null if the window or its bitmap cannot be had.
HDC MakeWindowDC(HWND hwnd, bool wholeWindow, HRGN clip)
{
  auto w = FindOrFail(hwnd);
  if (!w)
    return nullptr;
  Guard g(WindowLock());
  if (!w->backing)
    ResizeBacking(*w);
  if (!w->backing)
    return nullptr;
  RECT area = wholeWindow ? RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top} : w->client;
  HRGN system = CreateRectRgnIndirect(&area);
  if (clip) {
    // The caller's region is in DC coordinates.
    HRGN moved = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(moved, clip, nullptr, RGN_COPY);
    // Moved from client to bitmap coordinates, in a copy so that the caller's region is unchanged.
    // With the client area at 4,23, a clip of 0,0,10,10 becomes 4,23,14,33.
    if (!wholeWindow)
      OffsetRgn(moved, w->client.left, w->client.top);
    CombineRgn(system, system, moved, RGN_AND);
    DeleteObject(moved);
  }
  POINT origin = wholeWindow ? POINT{0, 0} : POINT{w->client.left, w->client.top};
  HDC dc = win::gdi::CreateSurfaceDC(w->backing, origin, system);
  DeleteObject(system);
  if (dc)
    Dcs().owners[dc] = hwnd;
  return dc;
}

// Clears the owner but keeps the entry, because ReleaseDC deletes only DCs it finds in the table.
void ForgetWindowDCs(HWND hwnd)
{
  Guard g(WindowLock());
  for (auto& [dc, owner] : Dcs().owners)
    if (owner == hwnd)
      owner = nullptr;
}

}  // namespace win::user::detail

using namespace win::user::detail;

extern "C" BOOL WINAPI InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase)
{
  // No window means all of them except the desktop, each with its frame.
  if (!hwnd) {
    for (auto& w : AllWindows()) {
      Guard g(WindowLock());
      if (!w->destroyed && !IsDesktop(w->handle))
        InvalidateWhole(*w, erase != FALSE, true);
    }
    return TRUE;
  }
  auto w = FindOrFail(hwnd);
  if (!w)
    return FALSE;
  Guard g(WindowLock());
  AddUpdate(*w, rect ? *rect : ClientBox(*w), erase != FALSE);
  // Tests the whole pending box, so the thread is woken for older updates even if this rectangle
  // was clipped away.
  if (w->hasUpdate)
    WakeThread(w->thread);
  return TRUE;
}

extern "C" BOOL WINAPI InvalidateRgn(HWND hwnd, HRGN rgn, BOOL erase)
{
  RECT box;
  // The region is reduced to its bounding box; a null region stands for the whole client area.
  if (rgn && GetRgnBox(rgn, &box) == NULLREGION)
    return TRUE;
  return InvalidateRect(hwnd, rgn ? &box : nullptr, erase);
}

extern "C" BOOL WINAPI ValidateRect(HWND hwnd, const RECT* rect)
{
  auto w = FindOrFail(hwnd);
  if (!w)
    return FALSE;
  Guard g(WindowLock());
  // Without a rectangle everything pending is dropped, the frame and internal paints too. With
  // one, only the update box can shrink.
  if (!rect) {
    w->hasUpdate = false;
    w->erase = false;
    w->ncPaint = false;
    w->internalPaint = false;
  } else {
    SubtractUpdate(*w, *rect);
  }
  return TRUE;
}

extern "C" BOOL WINAPI ValidateRgn(HWND hwnd, HRGN rgn)
{
  RECT box;
  if (!rgn)
    return ValidateRect(hwnd, nullptr);
  GetRgnBox(rgn, &box);
  return ValidateRect(hwnd, &box);
}

extern "C" BOOL WINAPI GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase)
{
  auto w = FindOrFail(hwnd);
  if (!w)
    return FALSE;
  bool has, needErase;
  RECT r;
  {
    Guard g(WindowLock());
    has = w->hasUpdate;
    needErase = w->erase;
    r = w->hasUpdate ? w->update : RECT{0, 0, 0, 0};
  }
  if (rect)
    *rect = r;
  if (has && erase && needErase) {
    HDC dc = GetDC(hwnd);
    if (!Send(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0)) {}
    ReleaseDC(hwnd, dc);
    // The lock was released for the send, since the window procedure runs there. Only the erase
    // mark is cleared; the update box stays until it is painted or validated.
    Guard g(WindowLock());
    w->erase = false;
  }
  return has;
}

extern "C" int WINAPI GetUpdateRgn(HWND hwnd, HRGN rgn, BOOL erase)
{
  RECT r;
  BOOL has = GetUpdateRect(hwnd, &r, erase);
  if (!rgn)
    return ERROR;
  SetRectRgn(rgn, r.left, r.top, r.right, r.bottom);
  return has ? SIMPLEREGION : NULLREGION;
}

extern "C" BOOL WINAPI UpdateWindow(HWND hwnd)
{
  auto w = FindOrFail(hwnd);
  if (!w)
    return FALSE;
  bool need;
  {
    Guard g(WindowLock());
    need = (w->hasUpdate || w->ncPaint || w->internalPaint) && IsWindowVisible(hwnd) && w->redraw;
  }
  // Sends WM_PAINT past the message queue. The send comes after the lock is released, because it
  // may wait for another thread that needs that lock.
  if (need)
    Send(hwnd, WM_PAINT, 0, 0);
  return TRUE;
}

extern "C" BOOL WINAPI RedrawWindow(HWND hwnd, const RECT* rect, HRGN rgn, UINT flags)
{
  if (!hwnd)
    hwnd = Desktop();
  auto w = FindOrFail(hwnd);
  if (!w)
    return FALSE;
  std::vector<HWND> targets{hwnd};
  if (flags & RDW_ALLCHILDREN) {
    EnumChildWindows(
        hwnd,
        [](HWND c, LPARAM p) {
          reinterpret_cast<std::vector<HWND>*>(p)->push_back(c);
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&targets));
  }
  RECT box{};
  bool partial = rect || rgn;
  if (rect)
    box = *rect;
  // If both are given, the region's box replaces the rectangle.
  if (rgn)
    GetRgnBox(rgn, &box);
  for (HWND h : targets) {
    auto t = Find(h);
    if (!t)
      continue;
    Guard g(WindowLock());
    // The given box is in hwnd's coordinates, so it applies to hwnd alone; the children are taken
    // whole.
    RECT r = (partial && h == hwnd) ? box : ClientBox(*t);
    if (flags & RDW_INVALIDATE) {
      AddUpdate(*t, r, (flags & RDW_ERASE) != 0);
      if (flags & RDW_FRAME)
        t->ncPaint = true;
    }
    if (flags & RDW_INTERNALPAINT)
      t->internalPaint = true;
    if (flags & RDW_NOINTERNALPAINT)
      t->internalPaint = false;
    if (flags & RDW_VALIDATE) {
      if (partial && h == hwnd)
        SubtractUpdate(*t, r);
      else
        t->hasUpdate = false;
      if (flags & RDW_NOFRAME)
        t->ncPaint = false;
      if (flags & RDW_NOERASE)
        t->erase = false;
    }
    WakeThread(t->thread);
  }
  // A second pass, so that all targets are marked before any window procedure runs.
  if (flags & (RDW_UPDATENOW | RDW_ERASENOW))
    for (HWND h : targets)
      UpdateWindow(h);
  return TRUE;
}

namespace {
// Paints begun and ended, and paints under way: a picture of the screen is
// whole only if no paint ran while it was taken.
std::atomic<uint64_t> g_paintEvents{0};
std::atomic<int> g_paintsOpen{0};
}  // namespace

namespace win::user::detail {
// Read before and after taking a picture: an equal count with no paint under way means that none
// began or ended in between.
uint64_t PaintEvents(bool* underWay)
{
  if (underWay)
    *underWay = g_paintsOpen.load() > 0;
  return g_paintEvents.load();
}
}  // namespace win::user::detail

extern "C" HDC WINAPI BeginPaint(HWND hwnd, LPPAINTSTRUCT ps)
{
  auto w = FindOrFail(hwnd);
  if (!w || !ps)
    return nullptr;
  ++g_paintsOpen;
  ++g_paintEvents;
  bool frame;
  {
    Guard g(WindowLock());
    frame = w->ncPaint;
    // Cleared before WM_NCPAINT is sent, so that a frame paint asked for meanwhile is kept for the
    // next time.
    w->ncPaint = false;
  }
  if (frame)
    Send(hwnd, WM_NCPAINT, 1, 0);
  RECT update;
  bool erase;
  {
    Guard g(WindowLock());
    update = w->hasUpdate ? w->update : RECT{0, 0, 0, 0};
    erase = w->erase;
    // Taken and cleared in one hold of the lock, before any drawing: what is invalidated during
    // the paint then brings a new WM_PAINT.
    w->hasUpdate = false;
    w->erase = false;
    w->internalPaint = false;
  }
  HRGN clip = CreateRectRgnIndirect(&update);
  // With no pending update the clip is empty, so drawing through this DC shows nothing.
  HDC dc = MakeWindowDC(hwnd, false, clip);
  DeleteObject(clip);
  *ps = PAINTSTRUCT{};
  ps->hdc = dc;
  ps->rcPaint = update;
  ps->fErase = FALSE;
  // A result of 0 from WM_ERASEBKGND means the background was not erased, so fErase tells the
  // caller to do it.
  if (erase && dc)
    ps->fErase = Send(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) == 0;
  return dc;
}

extern "C" BOOL WINAPI EndPaint(HWND hwnd, const PAINTSTRUCT* ps)
{
  if (!ps)
    return FALSE;
  ReleaseDC(hwnd, ps->hdc);
  int open = g_paintsOpen.load();
  // Counts down but not below 0, so an EndPaint without a BeginPaint does no harm to the count. A
  // failed exchange reloads open and tries again.
  while (open > 0 && !g_paintsOpen.compare_exchange_weak(open, open - 1)) {}
  ++g_paintEvents;
  return TRUE;
}

namespace win::user::detail {
HDC ScreenDC();
}

extern "C" HDC WINAPI GetDCEx(HWND hwnd, HRGN clip, DWORD flags)
{
  if (!hwnd || IsDesktop(hwnd))
    return ScreenDC();
  return MakeWindowDC(hwnd, (flags & DCX_WINDOW) != 0, (flags & (DCX_INTERSECTRGN | DCX_EXCLUDERGN)) ? clip : nullptr);
}

extern "C" HDC WINAPI GetDC(HWND hwnd) { return GetDCEx(hwnd, nullptr, 0); }

extern "C" HDC WINAPI GetWindowDC(HWND hwnd) { return GetDCEx(hwnd, nullptr, DCX_WINDOW); }

extern "C" int WINAPI ReleaseDC(HWND, HDC dc)
{
  if (!dc)
    return 0;
  {
    Guard g(WindowLock());
    auto it = Dcs().owners.find(dc);
    if (it == Dcs().owners.end())
      return 0;
    // The entry goes before the DC is deleted. In the other order a new DC could get the same
    // handle value and lose its entry here.
    Dcs().owners.erase(it);
  }
  DeleteDC(dc);
  return 1;
}

extern "C" HWND WINAPI WindowFromDC(HDC dc)
{
  Guard g(WindowLock());
  auto it = Dcs().owners.find(dc);
  return it == Dcs().owners.end() ? nullptr : it->second;
}

namespace win::user::detail {
// Enters a screen DC as the desktop's, so that ReleaseDC accepts it and WindowFromDC returns the
// desktop.
void RegisterScreenDC(HDC dc)
{
  Guard g(WindowLock());
  Dcs().owners[dc] = Desktop();
}
}  // namespace win::user::detail

extern "C" int WINAPI ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clipRect,
                                     HRGN updateRgn, LPRECT updateRect, UINT flags)
{
  auto w = FindOrFail(hwnd);
  if (!w)
    return ERROR;
  RECT area, clip;
  {
    Guard g(WindowLock());
    area = scroll ? *scroll : ClientBox(*w);
    clip = clipRect ? Intersect(*clipRect, ClientBox(*w)) : ClientBox(*w);
  }
  // Moves the pixels of the area inside the clip, then invalidates what was
  // uncovered.
  HDC dc = GetDC(hwnd);
  RECT src = Intersect(area, clip);
  RECT dst = src;
  OffsetRect(&dst, dx, dy);
  dst = Intersect(dst, clip);
  // With area and clip 0,0,100,50 and dy = -10, the target is 0,0,100,40 and is copied from 10
  // lines further down.
  if (!Empty(dst))
    BitBlt(dc, dst.left, dst.top, dst.right - dst.left, dst.bottom - dst.top, dc, dst.left - dx, dst.top - dy, SRCCOPY);
  ReleaseDC(hwnd, dc);
  // Cut down to the strip left behind. In the same example top becomes max(0, 50 - 10) = 40,
  // giving 0,40,100,50; a shift larger than the area leaves all of it uncovered.
  RECT uncovered = src;
  if (dx > 0)
    uncovered.right = std::min(src.right, src.left + dx);
  if (dx < 0)
    uncovered.left = std::max(src.left, src.right + dx);
  if (dy > 0)
    uncovered.bottom = std::min(src.bottom, src.top + dy);
  if (dy < 0)
    uncovered.top = std::max(src.top, src.bottom + dy);
  if (dx && dy)
    uncovered = src;  // both ways: the box of the uncovered L
  if (updateRect)
    *updateRect = uncovered;
  if (updateRgn)
    SetRectRgn(updateRgn, uncovered.left, uncovered.top, uncovered.right, uncovered.bottom);
  if (flags & SW_INVALIDATE)
    InvalidateRect(hwnd, &uncovered, (flags & SW_ERASE) ? TRUE : FALSE);
  if (flags & SW_SCROLLCHILDREN) {
    std::vector<HWND> children;
    {
      Guard g(WindowLock());
      // Copied under the lock, since SetWindowPos is called for each child after it is released.
      children = w->children;
    }
    for (HWND c : children) {
      RECT r;
      GetWindowRect(c, &r);
      // From screen coordinates to those of the scrolled window's client area, in which a child's
      // position is set.
      MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&r), 2);
      SetWindowPos(c, nullptr, r.left + dx, r.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  return Empty(uncovered) ? NULLREGION : SIMPLEREGION;
}

// The children move along only when the whole client area scrolls; with a rectangle they stay in
// place.
extern "C" BOOL WINAPI ScrollWindow(HWND hwnd, int dx, int dy, const RECT* rect, const RECT* clip)
{
  return ScrollWindowEx(hwnd, dx, dy, rect, clip, nullptr, nullptr,
                        SW_INVALIDATE | SW_ERASE | (rect ? 0 : SW_SCROLLCHILDREN)) != ERROR;
}

extern "C" BOOL WINAPI LockWindowUpdate(HWND hwnd)
{
  // One window at a time may be locked; the lock only holds its painting.
  static HWND locked = nullptr;
  Guard g(WindowLock());
  if (hwnd && locked)
    return FALSE;
  // A window given is locked; null releases the one locked before and repaints it in full, frame
  // included, since its painting was held back.
  if (auto w = Find(hwnd ? hwnd : locked)) {
    w->redraw = hwnd == nullptr;
    if (!hwnd)
      InvalidateWhole(*w, true, true);
  }
  locked = hwnd;
  return TRUE;
}

// ---------------------------------------------------------- system colours
namespace {

constexpr int kColourCount = 31;

// The brushes start out null and are made by GetSysColorBrush when first asked for.
struct SysColours {
  COLORREF colours[kColourCount];
  HBRUSH brushes[kColourCount] = {};
};

// The classic scheme.
constexpr COLORREF kDefaultColours[kColourCount] = {
    RGB(200, 200, 200),  // COLOR_SCROLLBAR
    RGB(0, 128, 128),    // COLOR_BACKGROUND
    RGB(0, 0, 128),      // COLOR_ACTIVECAPTION
    RGB(128, 128, 128),  // COLOR_INACTIVECAPTION
    RGB(192, 192, 192),  // COLOR_MENU
    RGB(255, 255, 255),  // COLOR_WINDOW
    RGB(0, 0, 0),        // COLOR_WINDOWFRAME
    RGB(0, 0, 0),        // COLOR_MENUTEXT
    RGB(0, 0, 0),        // COLOR_WINDOWTEXT
    RGB(255, 255, 255),  // COLOR_CAPTIONTEXT
    RGB(192, 192, 192),  // COLOR_ACTIVEBORDER
    RGB(192, 192, 192),  // COLOR_INACTIVEBORDER
    RGB(128, 128, 128),  // COLOR_APPWORKSPACE
    RGB(0, 0, 128),      // COLOR_HIGHLIGHT
    RGB(255, 255, 255),  // COLOR_HIGHLIGHTTEXT
    RGB(192, 192, 192),  // COLOR_BTNFACE
    RGB(128, 128, 128),  // COLOR_BTNSHADOW
    RGB(128, 128, 128),  // COLOR_GRAYTEXT
    RGB(0, 0, 0),        // COLOR_BTNTEXT
    RGB(192, 192, 192),  // COLOR_INACTIVECAPTIONTEXT
    RGB(255, 255, 255),  // COLOR_BTNHIGHLIGHT
    RGB(0, 0, 0),        // COLOR_3DDKSHADOW
    RGB(223, 223, 223),  // COLOR_3DLIGHT
    RGB(0, 0, 0),        // COLOR_INFOTEXT
    RGB(255, 255, 225),  // COLOR_INFOBK
    RGB(192, 192, 192),  // 25: COLOR_STATIC
    RGB(0, 0, 255),      // 26: COLOR_HOTLIGHT / COLOR_STATICTEXT
    RGB(16, 132, 208),   // COLOR_GRADIENTACTIVECAPTION
    RGB(181, 181, 181),  // COLOR_GRADIENTINACTIVECAPTION
    RGB(0, 0, 128),      // COLOR_MENUHILIGHT
    RGB(192, 192, 192),  // COLOR_MENUBAR
};

SysColours& Colours()
{
  static auto* c = [] {
    auto* s = new SysColours;
    std::copy(std::begin(kDefaultColours), std::end(kDefaultColours), s->colours);
    return s;
  }();
  return *c;
}

}  // namespace

extern "C" DWORD WINAPI GetSysColor(int index)
{
  if (index < 0 || index >= kColourCount)
    return 0;
  Guard g(WindowLock());
  return Colours().colours[index];
}

extern "C" HBRUSH WINAPI GetSysColorBrush(int index)
{
  if (index < 0 || index >= kColourCount)
    return nullptr;
  Guard g(WindowLock());
  auto& c = Colours();
  // Each caller gets the same brush until SetSysColors changes that colour, so callers must not
  // delete it.
  if (!c.brushes[index])
    c.brushes[index] = CreateSolidBrush(c.colours[index]);
  return c.brushes[index];
}

extern "C" BOOL WINAPI SetSysColors(int count, const INT* indexes, const COLORREF* values)
{
  if (count < 0 || (count && (!indexes || !values)))
    return FALSE;
  {
    Guard g(WindowLock());
    auto& c = Colours();
    for (int i = 0; i < count; ++i) {
      int k = indexes[i];
      // An index out of range is skipped and the remaining ones still apply.
      if (k < 0 || k >= kColourCount)
        continue;
      c.colours[k] = values[i];
      // The old brush stays valid for whoever holds it.
      c.brushes[k] = nullptr;
    }
  }
  // Sent after the lock is released, because a broadcast can wait for other threads' windows.
  SendMessageW(HWND_BROADCAST, WM_SYSCOLORCHANGE, 0, 0);
  InvalidateRect(nullptr, nullptr, TRUE);
  return TRUE;
}
