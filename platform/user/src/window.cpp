// HWND handles, the window tree, creation and destruction, window longs,
// properties, texts, enumeration and search.
#include <algorithm>
#include <cstring>

#include "menus/MenuBar.h"
#include "standin/clock.h"
#include "standin/text.h"
#include "user_internal.h"
#include "win/ControlScrollBars.h"
#include "win/codepage.h"
#include "win/process.h"
#include "win/thread.h"

namespace win::user::detail {

// Recursive because functions holding it call others that take it again, as WindowOrigin does
// through Find.
std::recursive_mutex& WindowLock()
{
  static auto* lock = new std::recursive_mutex;  // used until the process ends
  return *lock;
}

namespace {

// Two views of the same windows: map resolves handles, order keeps creation order. The desktop is
// in map but not in order, so walks over order, such as AllWindows, do not meet it. Access is
// under WindowLock.
struct WindowTable {
  std::unordered_map<HWND, WindowPtr> map;
  std::vector<WindowPtr> order;
  uintptr_t next = 0x10010;
  WindowPtr desktop;
};

WindowTable& Table()
{
  static auto* table = new WindowTable;
  return *table;
}

// Handles rise by 4 (0x10010, 0x10014, ...) and freed ones are not handed out again, so a stale
// handle does not come to mean a newer window. Callers hold WindowLock.
HWND NewHandle()
{
  auto& t = Table();
  HWND h = reinterpret_cast<HWND>(t.next);
  t.next += 4;
  return h;
}

// Made on first need by Find or Desktop, both holding the lock. Its thread stays 0 and its parent
// null; the null parent is what ends walks up the tree.
WindowPtr MakeDesktop()
{
  auto& t = Table();
  if (t.desktop)
    return t.desktop;
  auto d = std::make_shared<Window>();
  d->handle = NewHandle();
  d->cls = std::make_shared<WindowClass>();
  d->cls->name = u"#32769";
  d->cls->background = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_DESKTOP + 1));
  d->style = WS_VISIBLE | WS_CLIPCHILDREN | WS_POPUP;
  d->proc = DefWindowProcW;
  d->created = true;
  t.desktop = d;
  t.map.emplace(d->handle, d);
  return d;
}

}  // namespace

// The desktop is made first so that its handle resolves too. The returned pointer keeps the Window
// object alive after FreeWindow, so code that sent messages in between must ask again whether the
// handle still exists.
WindowPtr Find(HWND hwnd)
{
  if (!hwnd)
    return nullptr;
  Guard g(WindowLock());
  auto& t = Table();
  if (!t.desktop)
    MakeDesktop();
  auto it = t.map.find(hwnd);
  if (it == t.map.end() || it->second->destroyed)
    return nullptr;
  return it->second;
}

WindowPtr FindOrFail(HWND hwnd)
{
  auto w = Find(hwnd);
  if (!w)
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return w;
}

HWND Desktop()
{
  Guard g(WindowLock());
  return MakeDesktop()->handle;
}

bool IsDesktop(HWND hwnd) { return hwnd && hwnd == Desktop(); }

// A copy, so the caller can go through it while windows are created or freed; entries may by then
// be marked destroyed.
std::vector<WindowPtr> AllWindows()
{
  Guard g(WindowLock());
  return Table().order;
}

bool IsTopLevel(const Window& w) { return IsDesktop(w.parent); }

// Works with ClientOrigin up the tree, since rect is relative to the parent's client area. A
// top-level window at (100,50) whose client area starts at (4,24), with a child at (10,10), puts
// the child at (114,84).
POINT WindowOrigin(const Window& w)
{
  Guard g(WindowLock());
  POINT p{w.rect.left, w.rect.top};
  if (w.parent && !IsDesktop(w.parent)) {
    if (auto parent = Find(w.parent)) {
      POINT o = ClientOrigin(*parent);
      p.x += o.x;
      p.y += o.y;
    }
  }
  return p;
}

POINT ClientOrigin(const Window& w)
{
  if (IsDesktop(w.handle))
    return POINT{0, 0};
  POINT p = WindowOrigin(w);
  return POINT{p.x + w.client.left, p.y + w.client.top};
}

// Follows parents and ignores owners, so an owned dialog is its own root. An unknown handle gives
// null.
HWND RootOf(HWND hwnd)
{
  Guard g(WindowLock());
  auto w = Find(hwnd);
  while (w && w->parent && !IsDesktop(w->parent))
    w = Find(w->parent);
  return w ? w->handle : nullptr;
}

// Follows the parent links whatever the styles, where IsChild stops at a window without WS_CHILD.
// A window is not its own descendant.
bool IsDescendant(HWND ancestor, HWND hwnd)
{
  Guard g(WindowLock());
  auto w = Find(hwnd);
  while (w && w->parent) {
    if (w->parent == ancestor)
      return true;
    w = Find(w->parent);
  }
  return false;
}

// At most one of the three outer frames counts, the thickest style first; the edges add to it.
// WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME, so the caption test must compare
// both: a plain border would otherwise gain a title bar's height.
RECT FrameInsets(DWORD style, DWORD exStyle)
{
  RECT r{0, 0, 0, 0};
  auto add = [&](int x, int y) {
    r.left += x;
    r.right += x;
    r.top += y;
    r.bottom += y;
  };
  if (style & WS_THICKFRAME)
    add(GetSystemMetrics(SM_CXFRAME), GetSystemMetrics(SM_CYFRAME));
  else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME))
    add(GetSystemMetrics(SM_CXDLGFRAME), GetSystemMetrics(SM_CYDLGFRAME));
  else if (style & WS_BORDER)
    add(GetSystemMetrics(SM_CXBORDER), GetSystemMetrics(SM_CYBORDER));
  if ((style & WS_CAPTION) == WS_CAPTION)
    r.top += GetSystemMetrics(SM_CYCAPTION);
  if (exStyle & WS_EX_CLIENTEDGE)
    add(GetSystemMetrics(SM_CXEDGE), GetSystemMetrics(SM_CYEDGE));
  if (exStyle & WS_EX_STATICEDGE)
    add(GetSystemMetrics(SM_CXBORDER), GetSystemMetrics(SM_CYBORDER));
  return r;
}

void Unlink(Window& w)
{
  if (auto parent = Find(w.parent)) {
    auto& c = parent->children;
    c.erase(std::remove(c.begin(), c.end(), w.handle), c.end());
  }
}

// Places a new window or moves an existing one; taking the handle out first keeps it from being
// listed twice. Callers set w.parent themselves, since just the parent's child list changes here.
void LinkAt(Window& parent, Window& w, HWND insertAfter)
{
  auto& c = parent.children;
  c.erase(std::remove(c.begin(), c.end(), w.handle), c.end());
  bool topLevel = IsDesktop(parent.handle);
  // A window owned by a topmost window is topmost too: an owned window
  // always stands over its owner.
  auto isTopmost = [&](HWND h) {
    // Climbs the owners, so a window without the style still counts when an owner further up has
    // it.
    for (auto x = Find(h); x; x = Find(x->owner))
      if (x->exStyle & WS_EX_TOPMOST)
        return true;
    return false;
  };
  bool topmost = topLevel && isTopmost(w.handle);
  // The band of the window: topmost windows stay over the others.
  size_t bandStart = 0, bandEnd = c.size();
  if (topLevel) {
    // Topmost windows come first in the list, so their number is the border between the bands.
    // With two topmost among five, a topmost window goes to positions 0 to 2 and a normal one to 2
    // to 5.
    size_t firstNormal = 0;
    while (firstNormal < c.size() && isTopmost(c[firstNormal]))
      ++firstNormal;
    if (topmost)
      bandEnd = firstNormal;
    else
      bandStart = firstNormal;
  }
  size_t at = bandStart;
  if (insertAfter == HWND_BOTTOM) {
    at = bandEnd;
  } else if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
    at = bandStart;
  } else {
    // A sibling in the other band cannot pull the window across: a normal window put after the
    // topmost at index 0 would go to 1 and is clamped to 2. An unknown sibling leaves it at the
    // head of its band.
    auto it = std::find(c.begin(), c.end(), insertAfter);
    if (it != c.end())
      at = std::clamp<size_t>(static_cast<size_t>(it - c.begin()) + 1, bandStart, bandEnd);
  }
  c.insert(c.begin() + static_cast<std::ptrdiff_t>(at), w.handle);
}

}  // namespace win::user::detail

using namespace win::user::detail;

namespace {

// The arguments of both CreateWindowEx forms in one shape. The pointers are borrowed and need to
// stay valid until CreateInternal returns, because window procedures and hooks read them through
// the CREATESTRUCT.
struct CreateArgs {
  DWORD exStyle;
  LPCWSTR className;
  LPCWSTR title;
  DWORD style;
  int x, y, cx, cy;
  HWND parent;
  HMENU menu;
  HINSTANCE instance;
  LPVOID param;
  bool ansi;
  LPCSTR ansiClass;  // the caller's narrow texts for CREATESTRUCTA
  LPCSTR ansiTitle;
};

// Where CW_USEDEFAULT puts top-level windows: cascading from the top-left.
POINT NextDefaultPosition()
{
  static int step = 0;
  // Steps of 24 pixels that start over after eight windows: 0, 24, ... 168, then 0 again.
  int d = (step++ % 8) * 24;
  return POINT{d, d};
}

// Sets both rectangles together: rect in the parent's client coordinates, client relative to the
// window's own corner. A 100 by 50 window with insets 4, 24, 4, 4 gets the client area
// (4,24)-(96,46). In a window smaller than its frame the client area becomes empty, not negative.
void SetWindowRectRaw(Window& w, const RECT& r)
{
  w.rect = r;
  // The client area from the frame; WM_NCCALCSIZE may change it.
  RECT in = FrameInsets(w.style, w.exStyle);
  int width = r.right - r.left, height = r.bottom - r.top;
  w.client =
      RECT{in.left, in.top, std::max<LONG>(in.left, width - in.right), std::max<LONG>(in.top, height - in.bottom)};
}

// WM_NCCALCSIZE with the window's new rectangle; sets the client area.
void CalcClient(HWND hwnd)
{
  auto w = Find(hwnd);
  if (!w)
    return;
  // The message goes out between two locked sections, since no window procedure may run with the
  // lock held. The shared pointer keeps the window object valid even if the procedure destroys the
  // window.
  NCCALCSIZE_PARAMS p{};
  {
    Guard g(WindowLock());
    p.rgrc[0] = w->rect;
    p.rgrc[1] = w->rect;
    p.rgrc[2] = RECT{w->rect.left + w->client.left, w->rect.top + w->client.top, w->rect.left + w->client.right,
                     w->rect.top + w->client.bottom};
  }
  Send(hwnd, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&p.rgrc[0]));
  Guard g(WindowLock());
  RECT& c = p.rgrc[0];
  // A procedure may answer with an inverted rectangle; it is collapsed to an empty one so that
  // widths and heights stay at 0 or more.
  if (c.right < c.left)
    c.right = c.left;
  if (c.bottom < c.top)
    c.bottom = c.top;
  // The answer is in the parent's coordinates like rect, while client is kept relative to the
  // window's corner.
  w->client = RECT{c.left - w->rect.left, c.top - w->rect.top, c.right - w->rect.left, c.bottom - w->rect.top};
}

void FreeWindow(HWND hwnd, bool sendMessages);

// Checks class and parent, registers and links the window under the lock, then runs the hook and
// the creation messages without it: WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE,
// WM_SIZE, WM_MOVE, the parents' notification and the first show. Any of these may destroy the
// window, hence the repeated IsWindow checks; the local pointer alone does not prove that the
// handle lives.
HWND CreateInternal(CreateArgs a)
{
  CurrentQueue();  // the thread's windows live as long as its queue
  MaybeStartPresenter();
  EnsureScreen();
  EnsureSystemClasses();
  auto cls = FindClass(a.className, a.instance);
  if (!cls) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  // HWND_MESSAGE counts as no parent: a WS_CHILD window is then refused with
  // ERROR_TLW_WITH_WSCHILD, and others go under the desktop.
  HWND parentHwnd = a.parent == HWND_MESSAGE ? nullptr : a.parent;
  if ((a.style & WS_CHILD) && (!parentHwnd || !Find(parentHwnd))) {
    SetLastError(parentHwnd ? ERROR_INVALID_WINDOW_HANDLE : ERROR_TLW_WITH_WSCHILD);
    return nullptr;
  }
  if (parentHwnd && !Find(parentHwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  bool child = (a.style & WS_CHILD) != 0;
  auto w = std::make_shared<Window>();
  CREATESTRUCTW cs{};
  HWND hwnd;
  {
    Guard g(WindowLock());
    w->handle = NewHandle();
    w->cls = cls;
    w->thread = GetCurrentThreadId();
    win::SetThreadHasWindows();
    w->style = a.style;
    // The style kept may differ from the one asked for. Windows that are not children clip their
    // siblings, and those without WS_POPUP also get a caption; the CREATESTRUCT below carries the
    // completed style.
    if (!child)
      w->style |= WS_CLIPSIBLINGS;
    if (!child && !(a.style & WS_POPUP))
      w->style |= WS_CAPTION;  // overlapped windows have one
    w->exStyle = a.exStyle;
    if ((w->style & WS_CAPTION) == WS_CAPTION || (a.exStyle & WS_EX_DLGMODALFRAME))
      w->exStyle |= WS_EX_WINDOWEDGE;
    w->instance = a.instance;
    w->proc = cls->proc;
    w->ansi = cls->ansi;
    // The extra bytes start at zero and keep this size; the window long and word functions check
    // their offsets against it.
    w->extra.assign(static_cast<size_t>(cls->wndExtra), 0);
    // The menu argument has two meanings: a child's numeric id, or the menu of any other window.
    if (child) {
      w->parent = parentHwnd;
      w->id = reinterpret_cast<UINT_PTR>(a.menu);
    } else {
      w->parent = Desktop();
      // The owner is a top-level window: passing a button as parent makes the button's root the
      // owner.
      w->owner = parentHwnd ? RootOf(parentHwnd) : nullptr;
      w->menu = a.menu;
    }
    // Positions: CW_USEDEFAULT for top-level windows.
    int x = a.x, y = a.y, cx = a.cx, cy = a.cy;
    SIZE screen{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (!child) {
      // A default x replaces y as well, whatever y holds, and a default cx likewise replaces cy.
      // On a 640 by 480 screen the default size is 480 by 360. Children get 0 instead.
      if (x == CW_USEDEFAULT) {
        POINT p = NextDefaultPosition();
        x = p.x;
        y = p.y;
      }
      if (cx == CW_USEDEFAULT) {
        cx = screen.cx * 3 / 4;
        cy = screen.cy * 3 / 4;
      }
    } else {
      if (x == CW_USEDEFAULT)
        x = y = 0;
      if (cx == CW_USEDEFAULT)
        cx = cy = 0;
    }
    // Negative sizes become 0, so right and bottom do not fall before left and top.
    cx = std::max(cx, 0);
    cy = std::max(cy, 0);
    SetWindowRectRaw(*w, RECT{x, y, x + cx, y + cy});
    // The handle must resolve before the first hook or message, because procedures call back into
    // this API with it.
    Table().map.emplace(w->handle, w);
    Table().order.push_back(w);
    // FreeWindow takes this count back, so each registered window must end there, refused ones
    // included.
    cls->windows++;
    auto parent = Find(w->parent);
    // New windows go to the top of their band, children to the top of
    // their siblings (Win32 puts children at the top of the z-order too).
    LinkAt(*parent, *w, HWND_TOP);
    hwnd = w->handle;
    cs.lpCreateParams = a.param;
    cs.hInstance = a.instance;
    cs.hMenu = a.menu;
    cs.hwndParent = parentHwnd;
    cs.cx = cx;
    cs.cy = cy;
    cs.x = x;
    cs.y = y;
    cs.style = static_cast<LONG>(w->style);
    cs.lpszName = a.title;
    cs.lpszClass = a.className;
    cs.dwExStyle = w->exStyle;
  }
  // A top-level window's menu is its menu bar from the start.
  if (!child && a.menu)
    win::user::menus::SetMenuAtCreation(hwnd, a.menu);
  // Clients of the WH_CBT hook see the window before any message.
  if (HasHooks(WH_CBT)) {
    CBT_CREATEWNDW cbt{&cs, HWND_TOP};
    // A nonzero answer refuses the window. It is already linked, so it has to be destroyed like
    // any other.
    if (CallHooks(WH_CBT, HCBT_CREATEWND, reinterpret_cast<WPARAM>(hwnd), reinterpret_cast<LPARAM>(&cbt))) {
      DestroyWindow(hwnd);
      SetLastError(ERROR_CANCELLED);
      return nullptr;
    }
  }
  if (!child) {
    MINMAXINFO mmi{};
    mmi.ptMaxSize = POINT{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    mmi.ptMaxTrackSize = mmi.ptMaxSize;
    Send(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
  }
  if (!Send(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    // Refused before it was created: only WM_NCDESTROY follows.
    if (IsWindow(hwnd))
      FreeWindow(hwnd, true);
    SetLastError(ERROR_CANCELLED);
    return nullptr;
  }
  // The procedure may have accepted WM_NCCREATE and still destroyed the window.
  if (!IsWindow(hwnd))
    return nullptr;
  CalcClient(hwnd);
  if (Send(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    if (IsWindow(hwnd))
      DestroyWindow(hwnd);
    SetLastError(ERROR_CANCELLED);
    return nullptr;
  }
  if (!IsWindow(hwnd))
    return nullptr;
  RECT client;
  POINT clientPos;
  {
    // The client size and position are copied in one locked step, so that WM_SIZE and WM_MOVE
    // describe the same layout even if the WM_SIZE handler moves the window.
    Guard g(WindowLock());
    w->created = true;
    ResizeBacking(*w);
    InvalidateWhole(*w, true, true);
    client = w->client;
    clientPos = POINT{w->rect.left + w->client.left, w->rect.top + w->client.top};
  }
  Send(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right - client.left, client.bottom - client.top));
  Send(hwnd, WM_MOVE, 0, MAKELPARAM(clientPos.x, clientPos.y));
  if (child && !(a.exStyle & WS_EX_NOPARENTNOTIFY)) {
    // Every ancestor up to the first that does not want it.
    HWND at = hwnd;
    // The low word stays WM_CREATE and lParam stays the new window at each level; the id is that
    // of the child just below the window being told.
    while (true) {
      auto cw = Find(at);
      if (!cw || !(cw->style & WS_CHILD) || (cw->exStyle & WS_EX_NOPARENTNOTIFY))
        break;
      Send(cw->parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, cw->id), reinterpret_cast<LPARAM>(hwnd));
      at = cw->parent;
    }
  }
  if (!IsWindow(hwnd))
    return nullptr;
  if (a.style & WS_VISIBLE) {
    {
      // The style carried WS_VISIBLE through the creation messages. It is taken off so that
      // ShowWindow starts from a hidden window.
      Guard g(WindowLock());
      w->style &= ~WS_VISIBLE;
    }
    ShowWindow(hwnd, SW_SHOW);
  }
  if (!child)
    PublishWindows();
  // Showing the window runs procedures too, so the handle is checked a last time.
  return IsWindow(hwnd) ? hwnd : nullptr;
}

// WM_DESTROY to a window, then to its children.
void SendDestroy(HWND hwnd)
{
  Send(hwnd, WM_DESTROY, 0, 0);
  // The children are copied after the parent's WM_DESTROY, whose handler may have destroyed some,
  // and because the handlers below can change the list again.
  std::vector<HWND> children;
  if (auto w = Find(hwnd)) {
    Guard g(WindowLock());
    children = w->children;
  }
  for (HWND c : children) {
    if (auto cw = Find(c)) {
      {
        Guard g(WindowLock());
        // A child already going down, for example by its own DestroyWindow call further up the
        // stack, gets no second WM_DESTROY.
        if (cw->destroying)
          continue;
        cw->destroying = true;
      }
      SendDestroy(c);
    }
  }
}

// Ends a window and its descendants, children first. Each window still resolves while WM_NCDESTROY
// runs and is then taken out of the tree and the table. WM_DESTROY is not sent here: DestroyWindow
// does that before, and a window refused at WM_NCCREATE gets none.
void FreeWindow(HWND hwnd, bool sendMessages)
{
  auto w = Find(hwnd);
  if (!w)
    return;
  std::vector<HWND> children;
  {
    Guard g(WindowLock());
    children = w->children;
  }
  for (HWND c : children)
    FreeWindow(c, sendMessages);
  KillWindowTimers(hwnd);
  // With messages the procedure cleans up on WM_NCDESTROY. A thread that has ended can run no
  // procedure, so the releaseState callback frees a control's state instead.
  if (sendMessages)
    Send(hwnd, WM_NCDESTROY, 0, 0);
  else if (w->releaseState)
    w->releaseState(hwnd);
  w->releaseState = nullptr;
  win::user::ReleaseWindowScrollBars(hwnd);
  // Locked from here to the end, after the last message, so that other threads see the window
  // either whole or gone.
  Guard g(WindowLock());
  ForgetWindowDCs(hwnd);
  Unlink(*w);
  // Code still holding the shared pointer can tell by this flag that the window is gone; the
  // object itself lives until the last pointer is dropped.
  w->destroyed = true;
  w->cls->windows--;
  // Just the entries go; the handles stored in the properties belong to whoever set them.
  w->props.clear();
  FreeBacking(*w);
  if (w->shape)
    DeleteObject(w->shape);
  w->shape = nullptr;
  auto& t = Table();
  t.map.erase(hwnd);
  t.order.erase(std::remove(t.order.begin(), t.order.end(), w), t.order.end());
  // Windows it owned stay alive without an owner. DestroyWindow has dealt with owned windows
  // before, so this matters mainly when a thread ended.
  for (auto& other : t.order)
    if (other->owner == hwnd)
      other->owner = nullptr;
}

}  // namespace

namespace win::user::detail {

// Collects first and frees afterwards, since FreeWindow changes the list being walked. A window
// counts as a root here when its parent belongs to another thread, so descendants go with their
// root and not a second time.
void ThreadEnded(DWORD thread)
{
  std::vector<HWND> roots;
  {
    Guard g(WindowLock());
    for (auto& w : Table().order)
      if (w->thread == thread && !w->destroyed) {
        auto parent = Find(w->parent);
        if (!parent || parent->thread != thread)
          roots.push_back(w->handle);
      }
  }
  for (HWND h : roots) {
    WindowGoingSilently(h);
    FreeWindow(h, false);
  }
  KillThreadTimers(thread);
  RemoveThreadHooks(thread);
  PublishWindows();
}

}  // namespace win::user::detail

extern "C" HWND WINAPI CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR title, DWORD style, int x, int y,
                                       int cx, int cy, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
  return CreateInternal(CreateArgs{exStyle, className, title, style, x, y, cx, cy, parent, menu, instance, param, false,
                                   nullptr, nullptr});
}

extern "C" HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y, int cx,
                                       int cy, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
  // The converted texts are locals that outlive CreateInternal, so the pointers hold during the
  // creation messages. A class given as an atom is passed on unconverted, since it is a number and
  // not an address.
  std::u16string c = className && !IS_INTRESOURCE(className) ? ToU16(className) : u"";
  std::u16string t = ToU16(title);
  LPCWSTR cw = className && !IS_INTRESOURCE(className) ? c.c_str() : reinterpret_cast<LPCWSTR>(className);
  return CreateInternal(CreateArgs{exStyle, cw, title ? t.c_str() : nullptr, style, x, y, cx, cy, parent, menu,
                                   instance, param, true, className, title});
}

// Runs in a fixed order: the hook may refuse, parents are told, owned windows go, the window is
// hidden and loses focus and capture, WM_DESTROY goes down the tree, and FreeWindow ends it from
// the leaves up. A window can be destroyed just by its own thread. A call for a window already
// being destroyed returns TRUE and does nothing.
extern "C" BOOL WINAPI DestroyWindow(HWND hwnd)
{
  auto w = FindOrFail(hwnd);
  if (!w)
    return FALSE;
  if (IsDesktop(hwnd) || w->thread != GetCurrentThreadId()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  {
    Guard g(WindowLock());
    if (w->destroying)
      return TRUE;
  }
  if (HasHooks(WH_CBT) && CallHooks(WH_CBT, HCBT_DESTROYWND, reinterpret_cast<WPARAM>(hwnd), 0))
    return FALSE;
  bool child = (w->style & WS_CHILD) != 0;
  // Same climb as at creation: it stops at the first window that is not a child or has
  // WS_EX_NOPARENTNOTIFY.
  if (child && !(w->exStyle & WS_EX_NOPARENTNOTIFY)) {
    HWND at = hwnd;
    while (true) {
      auto cw = Find(at);
      if (!cw || !(cw->style & WS_CHILD) || (cw->exStyle & WS_EX_NOPARENTNOTIFY))
        break;
      Send(cw->parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_DESTROY, cw->id), reinterpret_cast<LPARAM>(hwnd));
      at = cw->parent;
    }
  }
  // Owned windows go first.
  if (!child) {
    // Handles are collected first because each destruction changes the table; they are looked up
    // again since one owned window may take another with it.
    std::vector<HWND> owned;
    {
      Guard g(WindowLock());
      for (auto& o : Table().order)
        if (o->owner == hwnd && !o->destroying)
          owned.push_back(o->handle);
    }
    for (HWND o : owned) {
      auto ow = Find(o);
      if (!ow)
        continue;
      if (ow->thread == GetCurrentThreadId()) {
        DestroyWindow(o);
      } else {
        // A window of another thread cannot be destroyed from here, so it just loses its owner.
        Guard g(WindowLock());
        ow->owner = nullptr;
      }
    }
  }
  // The notified parents or the owned windows' handlers may already have destroyed it.
  if (!IsWindow(hwnd))
    return TRUE;
  {
    Guard g(WindowLock());
    // From here on a nested DestroyWindow from a handler returns at once instead of starting over.
    w->destroying = true;
  }
  if (w->style & WS_VISIBLE)
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
  WindowGoing(hwnd, true);
  SendDestroy(hwnd);
  // Repeated because a WM_DESTROY handler may have given focus, activation or capture back to the
  // window or its children.
  WindowGoing(hwnd, true);
  FreeWindow(hwnd, true);
  if (!child)
    PublishWindows();
  return TRUE;
}

// Windows of other processes are not in the table, so those handles are asked for through
// RemoteInfo.
extern "C" BOOL WINAPI IsWindow(HWND hwnd)
{
  if (IsRemote(hwnd))
    return RemoteInfo(hwnd, nullptr, nullptr);
  return Find(hwnd) != nullptr;
}

// Climbs while the windows have WS_CHILD, so a popup is not a child of its owner, and a window is
// not its own child.
extern "C" BOOL WINAPI IsChild(HWND parent, HWND hwnd)
{
  Guard g(WindowLock());
  auto w = Find(hwnd);
  while (w && (w->style & WS_CHILD)) {
    if (w->parent == parent)
      return TRUE;
    w = Find(w->parent);
  }
  return FALSE;
}

// The style bit must be set on the window and on each ancestor below the desktop: a child with
// WS_VISIBLE in a hidden parent gives FALSE. Being covered by others does not matter.
extern "C" BOOL WINAPI IsWindowVisible(HWND hwnd)
{
  Guard g(WindowLock());
  auto w = Find(hwnd);
  if (!w)
    return FALSE;
  while (w) {
    if (!(w->style & WS_VISIBLE))
      return FALSE;
    if (IsDesktop(w->parent) || !w->parent)
      return TRUE;
    w = Find(w->parent);
  }
  return FALSE;
}

extern "C" BOOL WINAPI IsWindowEnabled(HWND hwnd)
{
  auto w = Find(hwnd);
  return w && !(w->style & WS_DISABLED);
}

extern "C" BOOL WINAPI IsWindowUnicode(HWND hwnd)
{
  auto w = Find(hwnd);
  return w && !w->ansi;
}

extern "C" BOOL WINAPI IsIconic(HWND hwnd)
{
  auto w = Find(hwnd);
  return w && (w->style & WS_MINIMIZE);
}

extern "C" BOOL WINAPI IsZoomed(HWND hwnd)
{
  auto w = Find(hwnd);
  return w && (w->style & WS_MAXIMIZE);
}

// Returns whether the window was disabled before, not whether the call worked. When nothing
// changes no message is sent.
extern "C" BOOL WINAPI EnableWindow(HWND hwnd, BOOL enable)
{
  auto w = FindOrFail(hwnd);
  if (!w)
    return FALSE;
  bool wasDisabled;
  {
    Guard g(WindowLock());
    wasDisabled = (w->style & WS_DISABLED) != 0;
    if (wasDisabled == !enable)
      return wasDisabled;
    if (enable)
      w->style &= ~WS_DISABLED;
    else
      w->style |= WS_DISABLED;
  }
  if (!enable) {
    // Focus and capture are taken from the window and its children, as a disabled window gets no
    // input. The lock is released by now because these calls can send messages.
    HWND focus = GetFocus();
    if (focus == hwnd || IsChild(hwnd, focus))
      SetFocus(nullptr);
    HWND capture = GetCapture();
    if (capture == hwnd || IsChild(hwnd, capture))
      ReleaseCapture();
  }
  Send(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
  return wasDisabled;
}

extern "C" HWND WINAPI GetDesktopWindow() { return Desktop(); }

// A child gives its parent, a popup its owner. An overlapped window gives null even when it has an
// owner; GetWindow with GW_OWNER finds that one.
extern "C" HWND WINAPI GetParent(HWND hwnd)
{
  auto w = FindOrFail(hwnd);
  if (!w)
    return nullptr;
  if (w->style & WS_CHILD)
    return w->parent;
  if (w->style & WS_POPUP)
    return w->owner;
  return nullptr;
}

// A null parent means the desktop. The style and the rectangle's numbers stay as they are, so the
// same numbers now count from the new parent's client area. Returns the former parent, which is
// the desktop for a top-level window.
extern "C" HWND WINAPI SetParent(HWND hwnd, HWND newParent)
{
  auto w = FindOrFail(hwnd);
  if (!w || IsDesktop(hwnd))
    return nullptr;
  if (!newParent)
    newParent = Desktop();
  auto p = FindOrFail(newParent);
  if (!p)
    return nullptr;
  // Refuses the window itself or one of its descendants: the tree would close into a ring, and the
  // walks up the parents would not end.
  if (newParent == hwnd || IsDescendant(hwnd, newParent)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HWND old;
  bool visible = (w->style & WS_VISIBLE) != 0;
  // Hidden while it moves, so that both the old and the new place are redrawn through the ordinary
  // hide and show.
  if (visible)
    ShowWindow(hwnd, SW_HIDE);
  {
    Guard g(WindowLock());
    old = w->parent;
    Unlink(*w);
    w->parent = newParent;
    LinkAt(*p, *w, HWND_TOP);
  }
  if (visible)
    ShowWindow(hwnd, SW_SHOWNA);
  PublishWindows();
  return old;
}

extern "C" HWND WINAPI GetWindow(HWND hwnd, UINT cmd)
{
  Guard g(WindowLock());
  auto w = FindOrFail(hwnd);
  if (!w)
    return nullptr;
  if (cmd == GW_CHILD)
    return w->children.empty() ? nullptr : w->children.front();
  if (cmd == GW_OWNER)
    return w->owner;
  if (cmd == GW_ENABLEDPOPUP) {
    // Takes the first match in creation order, not in z-order.
    for (auto& o : Table().order)
      if (o->owner == hwnd && (o->style & WS_VISIBLE) && !(o->style & WS_DISABLED) && (o->style & WS_POPUP))
        return o->handle;
    return nullptr;
  }
  auto parent = Find(w->parent);
  if (!parent)
    return nullptr;
  // Siblings are listed top first, so GW_HWNDNEXT goes down the z-order and GW_HWNDPREV up. Past
  // either end the result is null without an error.
  auto& sib = parent->children;
  auto it = std::find(sib.begin(), sib.end(), hwnd);
  if (it == sib.end())
    return nullptr;
  switch (cmd) {
  case GW_HWNDFIRST:
    return sib.front();
  case GW_HWNDLAST:
    return sib.back();
  case GW_HWNDNEXT:
    return it + 1 == sib.end() ? nullptr : *(it + 1);
  case GW_HWNDPREV:
    return it == sib.begin() ? nullptr : *(it - 1);
  default:
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
}

// GA_PARENT gives the desktop for a top-level window, where GetParent gives the owner or null. The
// desktop itself has no ancestor.
extern "C" HWND WINAPI GetAncestor(HWND hwnd, UINT flags)
{
  Guard g(WindowLock());
  auto w = FindOrFail(hwnd);
  if (!w || IsDesktop(hwnd))
    return nullptr;
  switch (flags) {
  case GA_PARENT:
    return w->parent;
  case GA_ROOT:
    return RootOf(hwnd);
  case GA_ROOTOWNER: {
    HWND root = RootOf(hwnd);
    // Needs no climb through parents between owners, because creation stores a root as the owner.
    for (auto r = Find(root); r && r->owner; r = Find(r->owner))
      root = r->owner;
    return root;
  }
  default:
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
}

extern "C" HWND WINAPI GetTopWindow(HWND hwnd) { return GetWindow(hwnd ? hwnd : Desktop(), GW_CHILD); }

extern "C" HWND WINAPI GetNextWindow(HWND hwnd, UINT cmd) { return GetWindow(hwnd, cmd); }

extern "C" HWND WINAPI GetLastActivePopup(HWND hwnd)
{
  HWND popup = GetWindow(hwnd, GW_ENABLEDPOPUP);
  return popup ? popup : hwnd;
}

namespace {

// A copy taken under the lock, so that callers can run callbacks without it. With recursive, each
// window is followed directly by its descendants before its next sibling.
std::vector<HWND> Snapshot(HWND parent, bool recursive)
{
  std::vector<HWND> out;
  Guard g(WindowLock());
  auto w = Find(parent);
  if (!w)
    return out;
  for (HWND c : w->children) {
    out.push_back(c);
    if (recursive) {
      auto sub = Snapshot(c, true);
      out.insert(out.end(), sub.begin(), sub.end());
    }
  }
  return out;
}

}  // namespace

extern "C" BOOL WINAPI EnumWindows(WNDENUMPROC proc, LPARAM lParam)
{
  if (!proc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  for (HWND h : Snapshot(Desktop(), false))
    if (IsWindow(h) && !proc(h, lParam))
      return FALSE;
  return TRUE;
}

extern "C" BOOL WINAPI EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam)
{
  if (!proc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  for (HWND h : Snapshot(parent ? parent : Desktop(), true))
    if (IsWindow(h) && !proc(h, lParam))
      return FALSE;
  return TRUE;
}

extern "C" BOOL WINAPI EnumThreadWindows(DWORD thread, WNDENUMPROC proc, LPARAM lParam)
{
  if (!proc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Goes through top-level windows alone. A thread without any gives TRUE, as nothing stopped the
  // walk.
  for (HWND h : Snapshot(Desktop(), false)) {
    auto w = Find(h);
    if (w && w->thread == thread && !proc(h, lParam))
      return FALSE;
  }
  return TRUE;
}

namespace {

// A null name matches anything. An atom is compared by number and is allowed just for classes;
// texts, titles included, are compared without regard to case.
bool NameMatches(const std::u16string& have, LPCWSTR want, bool atomAllowed, ATOM atom)
{
  if (!want)
    return true;
  if (atomAllowed && IS_INTRESOURCE(want))
    return atom == LOWORD(reinterpret_cast<ULONG_PTR>(want));
  return win::EqualNoCase(have, want);
}

}  // namespace

// Searches direct children, not deeper levels. For the top level, windows of other processes
// follow those of this one. The search starts behind `after`, which must itself be in the list, so
// passing each result back in finds the next match.
extern "C" HWND WINAPI FindWindowExW(HWND parent, HWND after, LPCWSTR cls, LPCWSTR title)
{
  bool topLevel = !parent || IsDesktop(parent) || parent == HWND_MESSAGE;
  std::vector<HWND> list = Snapshot(topLevel ? Desktop() : parent, false);
  if (topLevel) {
    auto remote = RemoteTopLevels();
    list.insert(list.end(), remote.begin(), remote.end());
  }
  size_t start = 0;
  if (after) {
    auto it = std::find(list.begin(), list.end(), after);
    if (it == list.end()) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    start = static_cast<size_t>(it - list.begin()) + 1;
  }
  for (size_t i = start; i < list.size(); ++i) {
    HWND h = list[i];
    std::u16string className, text;
    // Stays 0 for windows of other processes, so a class given as an atom does not match them;
    // they are found by class name.
    ATOM atom = 0;
    if (IsRemote(h)) {
      if (!RemoteInfo(h, &className, &text))
        continue;
    } else {
      auto w = Find(h);
      if (!w)
        continue;
      Guard g(WindowLock());
      className = w->cls->name;
      atom = w->cls->atom;
      text = w->text;
    }
    if (NameMatches(className, cls, true, atom) && NameMatches(text, title, false, 0))
      return h;
  }
  // Clears the error so that a caller can tell a search without result from a bad `after` handle.
  SetLastError(ERROR_SUCCESS);
  return nullptr;
}

extern "C" HWND WINAPI FindWindowW(LPCWSTR cls, LPCWSTR title) { return FindWindowExW(nullptr, nullptr, cls, title); }

extern "C" HWND WINAPI FindWindowExA(HWND parent, HWND after, LPCSTR cls, LPCSTR title)
{
  std::u16string c = cls && !IS_INTRESOURCE(cls) ? ToU16(cls) : u"";
  std::u16string t = ToU16(title);
  LPCWSTR cw = cls && !IS_INTRESOURCE(cls) ? c.c_str() : reinterpret_cast<LPCWSTR>(cls);
  return FindWindowExW(parent, after, cw, title ? t.c_str() : nullptr);
}

extern "C" HWND WINAPI FindWindowA(LPCSTR cls, LPCSTR title) { return FindWindowExA(nullptr, nullptr, cls, title); }

extern "C" DWORD WINAPI GetWindowThreadProcessId(HWND hwnd, LPDWORD pid)
{
  auto w = FindOrFail(hwnd);
  if (!w)
    return 0;
  if (pid)
    *pid = GetCurrentProcessId();
  return w->thread;
}

// ------------------------------------------------------------------ text
extern "C" int WINAPI GetWindowTextW(HWND hwnd, LPWSTR buffer, int count)
{
  if (!buffer || count <= 0)
    return 0;
  // The buffer holds an empty string even when the window turns out to be unknown.
  buffer[0] = 0;
  if (IsRemote(hwnd)) {
    std::u16string t;
    if (!RemoteInfo(hwnd, nullptr, &t))
      return 0;
    // One unit is kept for the NUL: count 5 with "Notepad" gives "Note" and returns 4.
    int n = std::min<int>(count - 1, static_cast<int>(t.size()));
    std::memcpy(buffer, t.data(), static_cast<size_t>(n) * 2);
    buffer[n] = 0;
    return n;
  }
  if (!FindOrFail(hwnd))
    return 0;
  // Asked by message so that a control can answer with text it keeps itself; InternalGetWindowText
  // reads the stored text instead.
  return static_cast<int>(Send(hwnd, WM_GETTEXT, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(buffer)));
}

// The full wide text is fetched and converted before it is cut, so count and the result are bytes
// of the ANSI code page.
extern "C" int WINAPI GetWindowTextA(HWND hwnd, LPSTR buffer, int count)
{
  if (!buffer || count <= 0)
    return 0;
  buffer[0] = 0;
  int len = GetWindowTextLengthW(hwnd);
  std::vector<WCHAR> wide(static_cast<size_t>(len) + 1);
  int n = GetWindowTextW(hwnd, wide.data(), len + 1);
  std::string a = ToAnsi(std::u16string_view(wide.data(), static_cast<size_t>(n)));
  int m = std::min<int>(count - 1, static_cast<int>(a.size()));
  std::memcpy(buffer, a.data(), static_cast<size_t>(m));
  buffer[m] = 0;
  return m;
}

extern "C" int WINAPI GetWindowTextLengthW(HWND hwnd)
{
  if (IsRemote(hwnd)) {
    std::u16string t;
    return RemoteInfo(hwnd, nullptr, &t) ? static_cast<int>(t.size()) : 0;
  }
  if (!FindOrFail(hwnd))
    return 0;
  return static_cast<int>(Send(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

// Converts the text to count its bytes, since one UTF-16 unit can take more than one byte in the
// ANSI code page.
extern "C" int WINAPI GetWindowTextLengthA(HWND hwnd)
{
  int len = GetWindowTextLengthW(hwnd);
  std::vector<WCHAR> wide(static_cast<size_t>(len) + 1);
  int n = GetWindowTextW(hwnd, wide.data(), len + 1);
  return static_cast<int>(ToAnsi(std::u16string_view(wide.data(), static_cast<size_t>(n))).size());
}

extern "C" BOOL WINAPI SetWindowTextW(HWND hwnd, LPCWSTR text)
{
  if (!FindOrFail(hwnd))
    return FALSE;
  return Send(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : u"")) != 0;
}

extern "C" BOOL WINAPI SetWindowTextA(HWND hwnd, LPCSTR text)
{
  std::u16string t = ToU16(text);
  return SetWindowTextW(hwnd, t.c_str());
}

// Sends no message, so it does not wait for the window's thread, and a procedure that handles
// WM_GETTEXT has no say in the result.
extern "C" int WINAPI InternalGetWindowText(HWND hwnd, LPWSTR buffer, int count)
{
  auto w = FindOrFail(hwnd);
  if (!w || !buffer || count <= 0)
    return 0;
  Guard g(WindowLock());
  int n = std::min<int>(count - 1, static_cast<int>(w->text.size()));
  std::memcpy(buffer, w->text.data(), static_cast<size_t>(n) * 2);
  buffer[n] = 0;
  return n;
}

// ----------------------------------------------------------- window longs
namespace {

// An index of 0 or more is an offset into the extra bytes, a negative one names a field. 0 is also
// a possible value, so just the last error tells a failure apart.
LONG_PTR GetLongInternal(HWND hwnd, int index, bool ansi)
{
  auto w = FindOrFail(hwnd);
  if (!w)
    return 0;
  Guard g(WindowLock());
  if (index >= 0) {
    // The whole value must fit: with 12 extra bytes and an 8-byte LONG_PTR, offset 4 is the last
    // one accepted.
    if (index + static_cast<int>(sizeof(LONG_PTR)) > static_cast<int>(w->extra.size())) {
      // A 32-bit read of the last 4 bytes is allowed through GetWindowLong.
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
    }
    LONG_PTR v = 0;
    // Copied bytewise because the offset need not be aligned.
    std::memcpy(&v, w->extra.data() + index, sizeof(v));
    return v;
  }
  switch (index) {
  case GWLP_WNDPROC:
    (void)ansi;
    return reinterpret_cast<LONG_PTR>(w->proc);
  case GWLP_HINSTANCE:
    return reinterpret_cast<LONG_PTR>(w->instance);
  case GWLP_HWNDPARENT:
    return reinterpret_cast<LONG_PTR>((w->style & WS_CHILD) ? w->parent : w->owner);
  case GWLP_ID:
    return (w->style & WS_CHILD) ? static_cast<LONG_PTR>(w->id) : reinterpret_cast<LONG_PTR>(w->menu);
  case GWLP_USERDATA:
    return w->userData;
  case GWL_STYLE:
    // The cast to LONG extends the sign: a style with WS_POPUP, the top bit, comes back as a
    // negative number.
    return static_cast<LONG>(w->style);
  case GWL_EXSTYLE:
    return static_cast<LONG>(w->exStyle);
  default:
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
}

// Returns the old value and clears the last error on success, so that an old value of 0 can be
// told from a failure. Styles take their own path because they send messages, which must not
// happen under the lock held for the other fields.
LONG_PTR SetLongInternal(HWND hwnd, int index, LONG_PTR value, bool ansi)
{
  auto w = FindOrFail(hwnd);
  if (!w)
    return 0;
  if (index == GWL_STYLE || index == GWL_EXSTYLE) {
    STYLESTRUCT ss{};
    {
      Guard g(WindowLock());
      ss.styleOld = index == GWL_STYLE ? w->style : w->exStyle;
    }
    ss.styleNew = static_cast<DWORD>(value);
    // The procedure gets a pointer to ss and may change styleNew; what it leaves there is stored
    // and then reported by WM_STYLECHANGED.
    Send(hwnd, WM_STYLECHANGING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
    {
      Guard g(WindowLock());
      if (index == GWL_STYLE) {
        // WS_CHILD does not change here (SetParent does).
        w->style = (ss.styleNew & ~WS_CHILD) | (w->style & WS_CHILD);
      } else {
        w->exStyle = ss.styleNew;
      }
    }
    Send(hwnd, WM_STYLECHANGED, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
    SetLastError(ERROR_SUCCESS);
    return static_cast<LONG>(ss.styleOld);
  }
  Guard g(WindowLock());
  LONG_PTR old = 0;
  if (index >= 0) {
    if (index + static_cast<int>(sizeof(LONG_PTR)) > static_cast<int>(w->extra.size())) {
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
    }
    std::memcpy(&old, w->extra.data() + index, sizeof(old));
    std::memcpy(w->extra.data() + index, &value, sizeof(value));
    SetLastError(ERROR_SUCCESS);
    return old;
  }
  switch (index) {
  case GWLP_WNDPROC:
    if (!value) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    old = reinterpret_cast<LONG_PTR>(w->proc);
    w->proc = reinterpret_cast<WNDPROC>(value);
    // The A form marks the procedure before the lookup. With the W form a procedure marked narrow
    // earlier, such as one saved and now put back, keeps its narrow treatment.
    if (ansi)
      MarkAnsiProc(w->proc);
    w->ansi = IsAnsiProc(w->proc);
    break;
  case GWLP_HINSTANCE:
    old = reinterpret_cast<LONG_PTR>(w->instance);
    w->instance = reinterpret_cast<HINSTANCE>(value);
    break;
  case GWLP_HWNDPARENT:
    // A child's parent is changed through SetParent, which also relinks the tree; here just the
    // owner of other windows can be set.
    if (w->style & WS_CHILD) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    old = reinterpret_cast<LONG_PTR>(w->owner);
    w->owner = reinterpret_cast<HWND>(value);
    break;
  case GWLP_ID:
    if (w->style & WS_CHILD) {
      old = static_cast<LONG_PTR>(w->id);
      w->id = static_cast<UINT_PTR>(value);
    } else {
      old = reinterpret_cast<LONG_PTR>(w->menu);
      w->menu = reinterpret_cast<HMENU>(value);
    }
    break;
  case GWLP_USERDATA:
    old = w->userData;
    w->userData = value;
    break;
  default:
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  SetLastError(ERROR_SUCCESS);
  return old;
}

}  // namespace

extern "C" LONG_PTR WINAPI GetWindowLongPtrW(HWND hwnd, int index) { return GetLongInternal(hwnd, index, false); }

extern "C" LONG_PTR WINAPI GetWindowLongPtrA(HWND hwnd, int index) { return GetLongInternal(hwnd, index, true); }

extern "C" LONG_PTR WINAPI SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value)
{
  return SetLongInternal(hwnd, index, value, false);
}

extern "C" LONG_PTR WINAPI SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value)
{
  return SetLongInternal(hwnd, index, value, true);
}

// The 32-bit forms read and write 4 bytes of the extra bytes.
extern "C" LONG WINAPI GetWindowLongW(HWND hwnd, int index)
{
  // Negative indexes name fields and share the pointer-sized code, cut to 32 bits.
  if (index < 0)
    return static_cast<LONG>(GetWindowLongPtrW(hwnd, index));
  auto w = FindOrFail(hwnd);
  if (!w)
    return 0;
  Guard g(WindowLock());
  // Four bytes must fit, so with 8 extra bytes offset 4 is valid here, though an 8-byte read
  // through GetWindowLongPtr is refused there.
  if (index + 4 > static_cast<int>(w->extra.size())) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  LONG v;
  std::memcpy(&v, w->extra.data() + index, 4);
  return v;
}

extern "C" LONG WINAPI SetWindowLongW(HWND hwnd, int index, LONG value)
{
  if (index < 0)
    return static_cast<LONG>(SetWindowLongPtrW(hwnd, index, value));
  auto w = FindOrFail(hwnd);
  if (!w)
    return 0;
  Guard g(WindowLock());
  // The old four bytes are read before the new ones are written, and a bad offset changes nothing.
  if (index + 4 > static_cast<int>(w->extra.size())) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  LONG old;
  std::memcpy(&old, w->extra.data() + index, 4);
  std::memcpy(w->extra.data() + index, &value, 4);
  return old;
}

// Reaches the extra bytes alone: negative indexes, which name fields in the long forms, are
// refused.
extern "C" WORD WINAPI GetWindowWord(HWND hwnd, int index)
{
  auto w = FindOrFail(hwnd);
  if (!w)
    return 0;
  Guard g(WindowLock());
  if (index < 0 || index + 2 > static_cast<int>(w->extra.size())) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  WORD v;
  std::memcpy(&v, w->extra.data() + index, 2);
  return v;
}

extern "C" WORD WINAPI SetWindowWord(HWND hwnd, int index, WORD value)
{
  auto w = FindOrFail(hwnd);
  if (!w)
    return 0;
  Guard g(WindowLock());
  if (index < 0 || index + 2 > static_cast<int>(w->extra.size())) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  WORD old;
  std::memcpy(&old, w->extra.data() + index, 2);
  std::memcpy(w->extra.data() + index, &value, 2);
  return old;
}

extern "C" int WINAPI GetDlgCtrlID(HWND hwnd)
{
  auto w = FindOrFail(hwnd);
  if (!w || !(w->style & WS_CHILD))
    return 0;
  return static_cast<int>(w->id);
}

// Looks at direct children in z-order, so with duplicate ids the topmost is found. Ids are
// compared as int, so an id of -1 matches however widely it was stored.
extern "C" HWND WINAPI GetDlgItem(HWND dlg, int id)
{
  Guard g(WindowLock());
  auto w = FindOrFail(dlg);
  if (!w)
    return nullptr;
  for (HWND c : w->children) {
    auto cw = Find(c);
    if (cw && static_cast<int>(cw->id) == id)
      return c;
  }
  SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
  return nullptr;
}

// ------------------------------------------------------------ properties
namespace {

// Gives atoms and strings one kind of key: atom 49 becomes "#49", the same entry as the string
// "#49". A null name would pass as atom 0, so callers turn it away first.
std::u16string PropKey(LPCWSTR name)
{
  if (IS_INTRESOURCE(name))
    return u"#" + win::Utf8ToUtf16(std::to_string(LOWORD(reinterpret_cast<ULONG_PTR>(name))));
  return FoldName(name);
}

}  // namespace

// Setting a name again replaces its handle; the old one is neither returned nor freed, so its
// owner has to fetch it first.
extern "C" BOOL WINAPI SetPropW(HWND hwnd, LPCWSTR name, HANDLE data)
{
  auto w = FindOrFail(hwnd);
  if (!w || !name)
    return FALSE;
  Guard g(WindowLock());
  auto key = PropKey(name);
  for (auto& p : w->props)
    if (p.first == key) {
      p.second = data;
      return TRUE;
    }
  w->props.emplace_back(key, data);
  return TRUE;
}

extern "C" HANDLE WINAPI GetPropW(HWND hwnd, LPCWSTR name)
{
  auto w = Find(hwnd);
  if (!w || !name)
    return nullptr;
  Guard g(WindowLock());
  auto key = PropKey(name);
  for (auto& p : w->props)
    if (p.first == key)
      return p.second;
  return nullptr;
}

// Hands the stored handle back to the caller, who has to free whatever it refers to. Null means
// there was no such entry, or that null was stored.
extern "C" HANDLE WINAPI RemovePropW(HWND hwnd, LPCWSTR name)
{
  auto w = Find(hwnd);
  if (!w || !name)
    return nullptr;
  Guard g(WindowLock());
  auto key = PropKey(name);
  for (auto it = w->props.begin(); it != w->props.end(); ++it)
    if (it->first == key) {
      HANDLE h = it->second;
      w->props.erase(it);
      return h;
    }
  return nullptr;
}

// Atoms are passed on as they are, for they are not addresses to convert. A null name takes the
// same way and is refused by the W form.
extern "C" BOOL WINAPI SetPropA(HWND hwnd, LPCSTR name, HANDLE data)
{
  if (IS_INTRESOURCE(name))
    return SetPropW(hwnd, reinterpret_cast<LPCWSTR>(name), data);
  return SetPropW(hwnd, ToU16(name).c_str(), data);
}

extern "C" HANDLE WINAPI GetPropA(HWND hwnd, LPCSTR name)
{
  if (IS_INTRESOURCE(name))
    return GetPropW(hwnd, reinterpret_cast<LPCWSTR>(name));
  return GetPropW(hwnd, ToU16(name).c_str());
}

extern "C" HANDLE WINAPI RemovePropA(HWND hwnd, LPCSTR name)
{
  if (IS_INTRESOURCE(name))
    return RemovePropW(hwnd, reinterpret_cast<LPCWSTR>(name));
  return RemovePropW(hwnd, ToU16(name).c_str());
}

extern "C" int WINAPI EnumPropsW(HWND hwnd, PROPENUMPROCW proc)
{
  auto w = Find(hwnd);
  if (!w || !proc)
    return -1;
  // The callback runs on a copy and without the lock, so it may add or remove properties. It sees
  // the case-folded names, with atoms as "#" and the number.
  std::vector<std::pair<std::u16string, HANDLE>> props;
  {
    Guard g(WindowLock());
    props = w->props;
  }
  // Stays -1 when there are no properties; otherwise the result is the last callback's answer, and
  // an answer of 0 ends the walk.
  int last = -1;
  for (auto& p : props) {
    last = proc(hwnd, p.first.c_str(), p.second);
    if (!last)
      break;
  }
  return last;
}
