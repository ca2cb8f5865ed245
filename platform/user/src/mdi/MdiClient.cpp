// The multiple-document client window ("MDICLIENT") and the default
// procedures of MDI frames and children.
#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include "win/mdi.h"
#include "win/user.h"

namespace {

// What each MDI client window remembers between messages. An entry is made at WM_NCCREATE and
// erased at WM_NCDESTROY, and the procedures below find it by window handle under one mutex. The
// client procedure does the work on WM_MDI messages; the frame and child procedures either send it
// those messages or call the same helpers. The helpers take a copy of the state, change windows
// without the lock held, and write single fields back through Change.
struct ClientState {
  HMENU windowMenu = nullptr;
  UINT firstChildId = 0;
  HWND active = nullptr;
  bool maximized = false;  // the active child is maximised (new ones follow)
  int cascadeStep = 0;     // next default position
};

std::mutex& StateLock()
{
  static auto* m = new std::mutex;  // used until the process ends
  return *m;
}

std::map<HWND, ClientState>& States()
{
  static auto* s = new std::map<HWND, ClientState>;
  return *s;
}

// Returns a copy, so no lock is held while the caller sends messages. The copy can go stale once
// messages are sent, and an unknown client yields the default state.
ClientState StateOf(HWND client)
{
  std::lock_guard g(StateLock());
  auto it = States().find(client);
  return it == States().end() ? ClientState{} : it->second;
}

// Runs f on the live entry with the mutex held. The mutex is not recursive, so f must not send
// messages or call StateOf, IsClient or Change. For an unknown client f is not run.
template <class F>
void Change(HWND client, F f)
{
  std::lock_guard g(StateLock());
  auto it = States().find(client);
  if (it != States().end())
    f(it->second);
}

bool IsClient(HWND hwnd)
{
  std::lock_guard g(StateLock());
  return States().count(hwnd) != 0;
}

// The children of a client in z order, the topmost first.
std::vector<HWND> Children(HWND client)
{
  std::vector<HWND> out;
  // Only windows with WS_EX_MDICHILD count, the style CreateChild gives, so other windows placed
  // in the client are left out of activation and arranging.
  for (HWND h = GetWindow(client, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
    if (GetWindowLongPtrW(h, GWL_EXSTYLE) & WS_EX_MDICHILD)
      out.push_back(h);
  return out;
}

int FrameStep() { return GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME); }

// Makes child the active one, or none if child is null: the old child is told first, then the new
// one is raised, told and given the focus. A window that is not a direct child of the client is
// ignored.
void Activate(HWND client, HWND child)
{
  ClientState s = StateOf(client);
  if (child && GetParent(child) != client)
    return;
  if (s.active == child) {
    if (child)
      BringWindowToTop(child);
    return;
  }
  HWND old = s.active;
  // Stored before any message is sent. A handler that comes back here for the same child then
  // takes the early return above instead of starting a second activation.
  Change(client, [&](ClientState& st) { st.active = child; });
  bool wasMaximized = old && IsWindow(old) && IsZoomed(old);
  if (old && IsWindow(old)) {
    SendMessageW(old, WM_NCACTIVATE, FALSE, 0);
    // Both children receive the same pair, the one left in wParam and the one entered in lParam,
    // so a child learns its role by comparing itself with lParam.
    SendMessageW(old, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(old), reinterpret_cast<LPARAM>(child));
  }
  if (!child)
    return;
  SetWindowPos(child, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // The maximised state passes from the old child to the new one. The old child is no longer the
  // active one at this point, so its SIZE_RESTORED does not clear the client's maximized flag in
  // DefMDIChildProcW.
  if (wasMaximized && !IsZoomed(child)) {
    ShowWindow(old, SW_RESTORE);
    ShowWindow(child, SW_MAXIMIZE);
  }
  SendMessageW(child, WM_NCACTIVATE, TRUE, 0);
  SendMessageW(child, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(old), reinterpret_cast<LPARAM>(child));
  // The focus follows unless it is inside the child already.
  HWND focus = GetFocus();
  if (focus != child && !IsChild(child, focus))
    SetFocus(child);
}

HWND CreateChild(HWND client, const MDICREATESTRUCTW& mcs)
{
  RECT area{};
  GetClientRect(client, &area);
  int x = mcs.x, y = mcs.y, cx = mcs.cx, cy = mcs.cy;
  if (x == CW_USEDEFAULT) {
    int step = 0;
    Change(client, [&](ClientState& st) { step = st.cascadeStep++; });
    int d = FrameStep();
    // The cascade wraps after about half the client height. With a step of 27 and a height of 600
    // there are 600 / 54 = 11 slots, so step 12 lands in slot 1, at (27, 27).
    int slots = std::max(1, (area.bottom - area.top) / (2 * std::max(1, d)));
    x = y = (step % slots) * d;
  }
  // A default width sets the height as well, whatever cy holds: an 800 by 600 client gives 600 by
  // 450.
  if (cx == CW_USEDEFAULT) {
    cx = (area.right - area.left) * 3 / 4;
    cy = (area.bottom - area.top) * 3 / 4;
  }
  DWORD style = mcs.style;
  if (!(GetWindowLongPtrW(client, GWL_STYLE) & MDIS_ALLCHILDSTYLES))
    style |= WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
  style |= WS_CHILD | WS_CLIPSIBLINGS;
  bool maximize = (style & WS_MAXIMIZE) || StateOf(client).maximized;
  // The child is created hidden and at normal size; ShowWindow below then shows or maximises it. A
  // new child is also maximised when the client's maximized flag is set.
  style &= ~static_cast<DWORD>(WS_MAXIMIZE | WS_VISIBLE);
  // Ids count up from firstChildId by the number of children present: with 100 as the first id and
  // two children the new one gets 102. DefFrameProcW uses this id to match a menu command to its
  // child.
  UINT id = StateOf(client).firstChildId + static_cast<UINT>(Children(client).size());
  HWND child = CreateWindowExW(WS_EX_MDICHILD, mcs.szClass, mcs.szTitle, style, x, y, cx, cy, client,
                               reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), static_cast<HINSTANCE>(mcs.hOwner),
                               const_cast<MDICREATESTRUCTW*>(&mcs));
  if (!child)
    return nullptr;
  ShowWindow(child, maximize ? SW_MAXIMIZE : SW_SHOW);
  Activate(client, child);
  return child;
}

// Picks the topmost other visible child and activates it before the window is destroyed, so
// activation passes between two live windows. With no such child the client is left without an
// active one.
void DestroyChild(HWND client, HWND child)
{
  if (!child || GetParent(child) != client)
    return;
  if (StateOf(client).active == child) {
    HWND next = nullptr;
    for (HWND h : Children(client))
      if (h != child && IsWindowVisible(h)) {
        next = h;
        break;
      }
    // Must be read before Activate, which restores a maximised child when it leaves it.
    bool maximized = IsZoomed(child) != FALSE;
    Activate(client, next);
    if (next && maximized)
      ShowWindow(next, SW_MAXIMIZE);
  }
  DestroyWindow(child);
}

void Next(HWND client, HWND from, bool previous)
{
  std::vector<HWND> kids = Children(client);
  std::erase_if(kids, [](HWND h) { return !IsWindowVisible(h) || !IsWindowEnabled(h); });
  if (kids.size() < 2)
    return;
  if (!from)
    from = StateOf(client).active;
  // Going back raises the bottommost child, which undoes a step forward. From A, B, C with A
  // active, forward activates B and sends A to the bottom, giving B, C, A; back then raises A and
  // gives A, B, C.
  if (previous) {
    Activate(client, kids.back());
    return;
  }
  auto it = std::find(kids.begin(), kids.end(), from);
  // Takes the child below from in z order and wraps to the topmost after the last, or when from is
  // not among the visible, enabled children.
  HWND target = (it == kids.end() || it + 1 == kids.end()) ? kids.front() : *(it + 1);
  Activate(client, target);
  // The child left goes to the bottom.
  if (from && from != target)
    SetWindowPos(from, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// Lists the children to arrange, topmost first, leaving out hidden and minimised ones. It also
// changes windows: maximised children are restored and the flag is cleared, since a maximised
// child could not take its place in the layout.
std::vector<HWND> Arrangeable(HWND client, UINT how)
{
  std::vector<HWND> kids = Children(client);
  std::erase_if(kids, [how](HWND h) {
    return !IsWindowVisible(h) || IsIconic(h) || ((how & MDITILE_SKIPDISABLED) && !IsWindowEnabled(h));
  });
  for (HWND h : kids)
    if (IsZoomed(h))
      ShowWindow(h, SW_RESTORE);
  Change(client, [](ClientState& st) { st.maximized = false; });
  return kids;
}

// The rectangle given, else the whole client.
RECT ArrangeArea(HWND client, const RECT* rect)
{
  RECT area{};
  if (rect)
    area = *rect;
  else
    GetClientRect(client, &area);
  return area;
}

WORD Cascade(HWND client, UINT how, const RECT* rect, std::vector<HWND> kids)
{
  RECT area = ArrangeArea(client, rect);
  if (kids.empty())
    return 0;
  int d = FrameStep();
  int n = static_cast<int>(kids.size());
  // Each window is shrunk so that the last one still ends at the area's edge. Three children with
  // a step of 27 in a width of 800 are 800 - 54 = 746 wide, and the last spans 54 to 800. The
  // minimum of four steps by three wins when space is short, and then windows can reach past the
  // edge.
  int w = std::max(d * 4, (area.right - area.left) - (n - 1) * d);
  int h = std::max(d * 3, (area.bottom - area.top) - (n - 1) * d);
  // The bottommost child first, the topmost last (most offset, in front).
  for (int i = 0; i < n; ++i) {
    HWND child = kids[static_cast<size_t>(n - 1 - i)];
    SetWindowPos(child, nullptr, area.left + i * d, area.top + i * d, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  (void)how;
  return static_cast<WORD>(n);
}

WORD Tile(HWND client, UINT how, const RECT* rect, std::vector<HWND> kids)
{
  RECT area = ArrangeArea(client, rect);
  if (kids.empty())
    return 0;
  int n = static_cast<int>(kids.size());
  int width = area.right - area.left;
  int height = area.bottom - area.top;
  // The topmost child takes the first place.
  for (int i = 0; i < n; ++i) {
    HWND child = kids[static_cast<size_t>(i)];
    if (how & MDITILE_HORIZONTAL) {
      // Both edges come from the same formula, so neighbours share an edge and rounding leaves no
      // gap. A height of 100 split in three gives edges 0, 33, 66 and 100.
      int top = area.top + height * i / n, bottom = area.top + height * (i + 1) / n;
      SetWindowPos(child, nullptr, area.left, top, width, bottom - top, SWP_NOZORDER | SWP_NOACTIVATE);
    } else {
      int left = area.left + width * i / n, right = area.left + width * (i + 1) / n;
      SetWindowPos(child, nullptr, left, area.top, right - left, height, SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  return static_cast<WORD>(n);
}

void ArrangeIcons(HWND client)
{
  RECT area{};
  GetClientRect(client, &area);
  int w = 160, h = GetSystemMetrics(SM_CYCAPTION) + 2 * GetSystemMetrics(SM_CYFRAME);
  int x = 0, y = area.bottom - h;
  for (HWND child : Children(client)) {
    if (!IsIconic(child))
      continue;
    SetWindowPos(child, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
    x += w;
    // Fills the bottom row from the left and starts a new row above when the next slot would not
    // fit. A client 500 wide holds three icons of 160, since a fourth would end at 640.
    if (x + w > area.right) {
      x = 0;
      y -= h;
    }
  }
}

LRESULT CALLBACK MdiClientProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  switch (msg) {
  case WM_NCCREATE: {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
    ClientState st;
    if (cs && cs->lpCreateParams) {
      auto* ccs = static_cast<CLIENTCREATESTRUCT*>(cs->lpCreateParams);
      st.windowMenu = static_cast<HMENU>(ccs->hWindowMenu);
      st.firstChildId = ccs->idFirstChild;
    }
    // The guard ends with this block, before DefWindowProcW runs below. Held any longer, it would
    // deadlock as soon as a message sent from there looked up the state.
    std::lock_guard g(StateLock());
    States()[hwnd] = st;
    break;
  }
  case WM_NCDESTROY: {
    std::lock_guard g(StateLock());
    States().erase(hwnd);
    break;
  }
  case WM_MDICREATE:
    if (!lParam)
      return 0;
    return reinterpret_cast<LRESULT>(CreateChild(hwnd, *reinterpret_cast<MDICREATESTRUCTW*>(lParam)));
  case WM_MDIDESTROY:
    DestroyChild(hwnd, reinterpret_cast<HWND>(wParam));
    return 0;
  case WM_MDIACTIVATE:
    Activate(hwnd, reinterpret_cast<HWND>(wParam));
    return 0;
  case WM_MDIGETACTIVE: {
    ClientState s = StateOf(hwnd);
    if (lParam)
      *reinterpret_cast<BOOL*>(lParam) = s.active && IsZoomed(s.active) ? TRUE : FALSE;
    return reinterpret_cast<LRESULT>(s.active);
  }
  case WM_MDINEXT:
    Next(hwnd, reinterpret_cast<HWND>(wParam), lParam != 0);
    return 0;
  case WM_MDIMAXIMIZE: {
    HWND child = reinterpret_cast<HWND>(wParam);
    if (child && GetParent(child) == hwnd) {
      ShowWindow(child, SW_MAXIMIZE);
      Change(hwnd, [](ClientState& st) { st.maximized = true; });
    }
    return 0;
  }
  case WM_MDIRESTORE: {
    HWND child = reinterpret_cast<HWND>(wParam);
    if (child && GetParent(child) == hwnd) {
      ShowWindow(child, SW_RESTORE);
      Change(hwnd, [](ClientState& st) { st.maximized = false; });
    }
    return 0;
  }
  case WM_MDICASCADE:
    return Cascade(hwnd, static_cast<UINT>(wParam), nullptr, Arrangeable(hwnd, static_cast<UINT>(wParam)));
  case WM_MDITILE:
    return Tile(hwnd, static_cast<UINT>(wParam), nullptr, Arrangeable(hwnd, static_cast<UINT>(wParam)));
  case WM_MDIICONARRANGE:
    ArrangeIcons(hwnd);
    return 0;
  case WM_MDISETMENU: {
    HMENU old = nullptr;
    Change(hwnd, [&](ClientState& st) {
      old = st.windowMenu;
      // A null menu changes nothing, so the message then only returns the current one.
      if (lParam)
        st.windowMenu = reinterpret_cast<HMENU>(lParam);
    });
    return reinterpret_cast<LRESULT>(old);
  }
  case WM_MDIREFRESHMENU:
    return reinterpret_cast<LRESULT>(StateOf(hwnd).windowMenu);
  case WM_SETFOCUS:
    // The client passes the focus on to its active child; only without one does the default
    // handling apply.
    if (HWND active = StateOf(hwnd).active; active && IsWindow(active)) {
      SetFocus(active);
      return 0;
    }
    break;
  case WM_SIZE: {
    // A maximised child keeps filling the client area.
    HWND active = StateOf(hwnd).active;
    if (active && IsZoomed(active)) {
      RECT r{};
      GetClientRect(hwnd, &r);
      SetWindowPos(active, nullptr, 0, 0, r.right, r.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    break;
  }
  case WM_ERASEBKGND: {
    RECT r{};
    GetClientRect(hwnd, &r);
    FillRect(reinterpret_cast<HDC>(wParam), &r, GetSysColorBrush(COLOR_APPWORKSPACE));
    // Nonzero tells the system that the background has been erased.
    return 1;
  }
  default:
    break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// The class exists from the library's start, found from every module.
struct Registrar {
  Registrar()
  {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_GLOBALCLASS | CS_DBLCLKS;
    wc.lpfnWndProc = MdiClientProc;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // A system colour used as a class brush is given as its index plus one, so that index 0 is not
    // mistaken for no brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_APPWORKSPACE + 1));
    wc.lpszClassName = u"MDICLIENT";
    RegisterClassExW(&wc);
  }
} registrar;

// Returns null unless the parent is a live MDI client. DefMDIChildProcW then treats the window
// like an ordinary one and leaves everything to DefWindowProcW.
HWND ClientOf(HWND child)
{
  HWND parent = GetParent(child);
  return parent && IsClient(parent) ? parent : nullptr;
}

}  // namespace

extern "C" {

LRESULT WINAPI DefFrameProcW(HWND hWnd, HWND hWndMDIClient, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
  if (hWndMDIClient && IsWindow(hWndMDIClient)) {
    switch (uMsg) {
    case WM_SIZE: {
      RECT r{};
      GetClientRect(hWnd, &r);
      MoveWindow(hWndMDIClient, 0, 0, r.right, r.bottom, TRUE);
      return 0;
    }
    case WM_SETFOCUS:
      SetFocus(hWndMDIClient);
      return 0;
    case WM_COMMAND: {
      ClientState s = StateOf(hWndMDIClient);
      UINT id = LOWORD(wParam);
      // lParam is 0 for menu and accelerator commands, while a control sends its handle. Ids from
      // firstChildId up are looked up among the children; an id that matches none goes on to the
      // default procedure. A firstChildId of 0 turns this off.
      if (lParam == 0 && s.firstChildId && id >= s.firstChildId) {
        for (HWND h : Children(hWndMDIClient))
          if (static_cast<UINT>(GetDlgCtrlID(h)) == id) {
            if (IsIconic(h))
              ShowWindow(h, SW_RESTORE);
            Activate(hWndMDIClient, h);
            return 0;
          }
      }
      break;
    }
    default:
      break;
    }
  }
  return DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

LRESULT WINAPI DefMDIChildProcW(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
  HWND client = ClientOf(hWnd);
  if (client) {
    switch (uMsg) {
    case WM_CLOSE:
      // Closing goes through the client, so that DestroyChild can activate a successor before the
      // window is gone.
      SendMessageW(client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(hWnd), 0);
      return 0;
    case WM_CHILDACTIVATE:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
      // The press activates the child and then still reaches the default procedure, so it is not
      // swallowed.
      if (StateOf(client).active != hWnd)
        Activate(client, hWnd);
      break;
    case WM_SYSCOMMAND:
      // The system uses the low four bits of the command itself, so they are masked off before the
      // comparison: 0xF032 matches SC_MAXIMIZE, 0xF030.
      switch (wParam & 0xFFF0) {
      case SC_MAXIMIZE:
        SendMessageW(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(hWnd), 0);
        return 0;
      case SC_RESTORE:
        SendMessageW(client, WM_MDIRESTORE, reinterpret_cast<WPARAM>(hWnd), 0);
        return 0;
      case SC_MINIMIZE:
        ShowWindow(hWnd, SW_MINIMIZE);
        return 0;
      case SC_NEXTWINDOW:
        SendMessageW(client, WM_MDINEXT, reinterpret_cast<WPARAM>(hWnd), 0);
        return 0;
      default:
        break;
      }
      break;
    case WM_SIZE:
      if (wParam == SIZE_MAXIMIZED)
        Change(client, [](ClientState& st) { st.maximized = true; });
      else if (wParam == SIZE_RESTORED && StateOf(client).active == hWnd)
        Change(client, [](ClientState& st) { st.maximized = false; });
      break;
    case WM_NCDESTROY:
      Change(client, [&](ClientState& st) {
        // Drops the handle if this child is still the active one, as when it is destroyed without
        // going through DestroyChild.
        if (st.active == hWnd)
          st.active = nullptr;
      });
      break;
    default:
      break;
    }
  }
  return DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

BOOL WINAPI TranslateMDISysAccel(HWND hWndClient, LPMSG lpMsg)
{
  if (!lpMsg || !IsClient(hWndClient))
    return FALSE;
  if (lpMsg->message != WM_KEYDOWN && lpMsg->message != WM_SYSKEYDOWN)
    return FALSE;
  // A negative key state means the key is down, so this goes on only with Ctrl held and Alt not.
  if (GetKeyState(VK_CONTROL) >= 0 || GetKeyState(VK_MENU) < 0)
    return FALSE;
  HWND active = StateOf(hWndClient).active;
  if (!active || !IsWindowEnabled(active))
    return FALSE;
  switch (lpMsg->wParam) {
  case VK_F4:
    // Posted and not sent, so the child closes after this call has returned to the message loop.
    PostMessageW(active, WM_SYSCOMMAND, SC_CLOSE, 0);
    return TRUE;
  case VK_F6:
  case VK_TAB:
    // A wParam of 0 makes Next start from the active child; Shift turns the direction round.
    SendMessageW(hWndClient, WM_MDINEXT, 0, GetKeyState(VK_SHIFT) < 0 ? 1 : 0);
    return TRUE;
  default:
    return FALSE;
  }
}

WORD WINAPI CascadeWindows(HWND hwndParent, UINT wHow, const RECT* lpRect, UINT cKids, const HWND* lpKids)
{
  if (!hwndParent)
    return 0;
  // A list from the caller is used as it stands, so hidden, minimised or maximised windows in it
  // are neither skipped nor restored. Without a list cKids is ignored and Arrangeable chooses the
  // children.
  std::vector<HWND> kids = lpKids ? std::vector<HWND>(lpKids, lpKids + cKids) : Arrangeable(hwndParent, wHow);
  return Cascade(hwndParent, wHow, lpRect, kids);
}

WORD WINAPI TileWindows(HWND hwndParent, UINT wHow, const RECT* lpRect, UINT cKids, const HWND* lpKids)
{
  if (!hwndParent)
    return 0;
  std::vector<HWND> kids = lpKids ? std::vector<HWND>(lpKids, lpKids + cKids) : Arrangeable(hwndParent, wHow);
  return Tile(hwndParent, wHow, lpRect, kids);
}

}  // extern "C"
