// The menu bar of top-level windows (see MenuBar.h): its geometry in the
// non-client area, its painting, and the menu loop that runs the bar and
// the pop-ups of its items.
#include "menus/MenuBar.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "controls/ControlCommon.h"
#include "menus/MenuTable.h"
#include "user_internal.h"

namespace win::user::menus {
namespace {

using namespace win::user::controls;

constexpr int kItemPadding = 7;  // left and right of an item's text

// A copy of a menu item's display data plus its place on the bar. Being a copy, it can be used
// without MenuLock, but it does not follow later changes to the menu.
struct BarItem {
  std::u16string text;
  UINT id = 0;
  UINT type = 0;
  UINT state = 0;
  HMENU subMenu = nullptr;
  RECT rc{};  // in window coordinates
};

// The highlighted item of each window's bar (-1 or absent: none).
std::mutex& HotLock()
{
  static std::mutex m;
  return m;
}

std::map<HWND, int>& HotItems()
{
  // Never freed: globals freed at exit still use it.
  static auto* hot = new std::map<HWND, int>;
  return *hot;
}

// Takes HotLock, which is not recursive, so it must not be called with that mutex held.
int HotItem(HWND hwnd)
{
  std::lock_guard g(HotLock());
  auto it = HotItems().find(hwnd);
  return it == HotItems().end() ? -1 : it->second;
}

// Any negative index removes the highlight. The mutex is released before the redraw, because
// RDW_UPDATENOW paints at once and PaintMenuBar reads the highlight through HotItem, which locks
// the same mutex.
void SetHotItem(HWND hwnd, int item)
{
  {
    std::lock_guard g(HotLock());
    if (item < 0)
      HotItems().erase(hwnd);
    else
      HotItems()[hwnd] = item;
  }
  RedrawWindow(hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_NOERASE | RDW_UPDATENOW);
}

// Either bit is enough to disable an item, since EnableMenuItem can set one without the other.
bool Enabled(const BarItem& item) { return !(item.state & (MF_GRAYED | MF_DISABLED)); }

// The bar's items laid out from left to right inside `bar`.
std::vector<BarItem> Items(HMENU menu, const RECT& bar)
{
  // The items are copied under MenuLock and measured after it is released. Separators stay in the
  // list with zero width, so an index here is also the item's position in the menu. An unknown
  // menu gives an empty list.
  std::vector<BarItem> items;
  {
    std::lock_guard g(MenuLock());
    Menu* m = FindMenu(menu);
    if (!m)
      return items;
    for (const MenuItem& it : m->items) {
      BarItem b;
      b.text = it.text;
      b.id = it.id;
      b.type = it.type;
      b.state = it.state;
      b.subMenu = it.subMenu;
      items.push_back(std::move(b));
    }
  }
  HFONT font = DefaultFont();
  // A memory DC is enough to measure text. It needs the same font that PaintMenuBar draws with, or
  // the rectangles would not fit the text.
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  int x = bar.left;
  for (BarItem& b : items) {
    int width = 0;
    if (!(b.type & MFT_SEPARATOR)) {
      RECT calc{0, 0, 0, 0};
      DrawTextW(dc, b.text.c_str(), static_cast<int>(b.text.size()), &calc, DT_CALCRECT | DT_SINGLELINE);
      width = (calc.right - calc.left) + 2 * kItemPadding;
    }
    // With the bar at 4 to 90 and texts 40, 32 and 20 wide, the items start at 4, 58 and 104. The
    // second is cut to 58..90, and the third ends before it starts, so no point can hit it.
    b.rc = RECT{x, bar.top, std::min<LONG>(x + width, bar.right), bar.bottom};
    x += width;
  }
  // The old font goes back first, so that ours is not selected in the DC when it is deleted.
  SelectObject(dc, old);
  DeleteDC(dc);
  return items;
}

int ItemAtScreen(HWND hwnd, POINT screen) { return MenuBarItemAt(hwnd, screen); }

// Item rectangles count from the window's top left corner, while a pop-up is placed in screen
// coordinates.
POINT WindowToScreen(HWND hwnd, POINT p)
{
  RECT wr;
  GetWindowRect(hwnd, &wr);
  return POINT{wr.left + p.x, wr.top + p.y};
}

// Must fold the same ranges as Mnemonic, or a typed capital would not match the item's letter.
char16_t Lower(char16_t c)
{
  if (c >= u'A' && c <= u'Z')
    return static_cast<char16_t>(c - u'A' + u'a');
  if (c >= 0x0410 && c <= 0x042F)
    return static_cast<char16_t>(c + 0x20);
  return c;
}

// The first match wins, and disabled items match too; TrackMenuBar decides what to do with them.
int ItemOfMnemonic(const std::vector<BarItem>& items, char16_t ch)
{
  char16_t key = Lower(ch);
  for (size_t i = 0; i < items.size(); ++i)
    if (!(items[i].type & MFT_SEPARATOR) && Mnemonic(items[i].text) == key)
      return static_cast<int>(i);
  return -1;
}

// The next item that is not a separator, going round.
int StepItem(const std::vector<BarItem>& items, int from, int direction)
{
  int n = static_cast<int>(items.size());
  if (n == 0)
    return -1;
  // A negative start enters from the end that suits the direction. Adding n keeps the remainder
  // from going negative: with 3 items, left from 0 is (0 - 1 + 3) % 3 = 2. At most n steps are
  // tried, so a bar of nothing but separators gives -1.
  int i = from;
  for (int k = 0; k < n; ++k) {
    i = i < 0 ? (direction > 0 ? 0 : n - 1) : (i + direction + n) % n;
    if (!(items[i].type & MFT_SEPARATOR))
      return i;
  }
  return -1;
}

void NotifySelect(HWND hwnd, HMENU menu, const BarItem& item, int index)
{
  UINT flags = (item.type | item.state | (item.subMenu ? MF_POPUP : 0) | MF_HILITE) & 0xFFFF;
  // WM_MENUSELECT carries the position for a pop-up item and the command id for any other.
  UINT what = item.subMenu ? static_cast<UINT>(index) : item.id;
  SendMessageW(hwnd, WM_MENUSELECT, MAKEWPARAM(what, flags), reinterpret_cast<LPARAM>(menu));
}

// Stops a second menu loop on the same thread, which a message handler could start while the first
// is running. It is per thread, so windows of other threads are not held up.
thread_local bool tracking = false;

}  // namespace

// Zero means no bar. Otherwise the height is one system menu row, whatever the number of items.
int MenuBarHeight(HWND hwnd)
{
  if (GetWindowLongW(hwnd, GWL_STYLE) & WS_CHILD)
    return 0;
  return GetMenu(hwnd) ? GetSystemMetrics(SM_CYMENU) : 0;
}

bool MenuBarRect(HWND hwnd, RECT* rect)
{
  int height = MenuBarHeight(hwnd);
  if (height == 0)
    return false;
  auto style = static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE));
  auto ex = static_cast<DWORD>(GetWindowLongW(hwnd, GWL_EXSTYLE));
  // Below the border and the caption, above the client edges.
  RECT in = detail::FrameInsets(style, ex & ~(WS_EX_CLIENTEDGE | WS_EX_STATICEDGE));
  RECT wr;
  GetWindowRect(hwnd, &wr);
  // With insets of 4 on each side, a width of 300 gives 4 to 296. For a width of 6 the right edge
  // is held at 4, so the rectangle is empty rather than inverted.
  int width = wr.right - wr.left;
  *rect = RECT{in.left, in.top, std::max<LONG>(in.left, width - in.right), in.top + height};
  return true;
}

// bar and the item rectangles are in window coordinates, so dc must have its origin at the
// window's top left corner and not at the client area's.
void PaintMenuBar(HWND hwnd, HDC dc, const RECT& bar)
{
  HMENU menu = GetMenu(hwnd);
  if (!menu)
    return;
  FillSolid(dc, bar, GetSysColor(COLOR_MENU));
  int hot = HotItem(hwnd);
  std::vector<BarItem> items = Items(menu, bar);
  Selected font(dc, DefaultFont());
  SetBkMode(dc, TRANSPARENT);
  for (size_t i = 0; i < items.size(); ++i) {
    const BarItem& b = items[i];
    if (b.type & MFT_SEPARATOR)
      continue;
    bool isHot = static_cast<int>(i) == hot;
    if (isHot)
      FillSolid(dc, b.rc, GetSysColor(COLOR_HIGHLIGHT));
    // Disabled wins over highlighted: such an item keeps gray text even on the highlight colour.
    SetTextColor(dc, GetSysColor(!Enabled(b) ? COLOR_GRAYTEXT : isHot ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
    RECT text = b.rc;
    DrawTextW(dc, b.text.c_str(), static_cast<int>(b.text.size()), &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
}

int MenuBarItemAt(HWND hwnd, POINT screen)
{
  RECT bar;
  if (!MenuBarRect(hwnd, &bar))
    return -1;
  RECT wr;
  GetWindowRect(hwnd, &wr);
  // The point is moved into window coordinates to match the bar and item rectangles.
  POINT p{screen.x - wr.left, screen.y - wr.top};
  if (!PtInRect(&bar, p))
    return -1;
  std::vector<BarItem> items = Items(GetMenu(hwnd), bar);
  for (size_t i = 0; i < items.size(); ++i)
    if (!(items[i].type & MFT_SEPARATOR) && PtInRect(&items[i].rc, p))
      return static_cast<int>(i);
  return -1;
}

// Runs the bar until a command is chosen or the menu is left, and returns only then. With open
// set, a pop-up handles the input; otherwise this loop reads the messages itself. A mouse start or
// a mnemonic opens at once, while a plain keyboard start only highlights.
void TrackMenuBar(HWND hwnd, int item, bool byMouse, char16_t mnemonic)
{
  HMENU menu = GetMenu(hwnd);
  RECT bar;
  if (!menu || tracking || !MenuBarRect(hwnd, &bar))
    return;
  std::vector<BarItem> items = Items(menu, bar);
  int current = item;
  // A mnemonic overrides the item passed in. If no item has it, the call ends before any message
  // is sent to the owner.
  if (mnemonic) {
    current = ItemOfMnemonic(items, mnemonic);
    if (current < 0)
      return;
  } else if (current < 0 || current >= static_cast<int>(items.size())) {
    if (byMouse)
      return;
    current = StepItem(items, -1, 1);
  }
  if (current < 0)
    return;
  tracking = true;
  SendMessageW(hwnd, WM_ENTERMENULOOP, FALSE, 0);
  SendMessageW(hwnd, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
  // The owner may change the menu in WM_INITMENU.
  if (!IsMenu(menu))
    menu = nullptr;
  // The list is read again, because the first copy may be out of date after WM_INITMENU. The start
  // item may no longer exist, which the test for done covers.
  items = menu ? Items(menu, bar) : std::vector<BarItem>{};
  bool open = byMouse || mnemonic != 0;
  // Pop-ups opened from the keyboard start with their first item selected; those opened by the
  // mouse do not.
  bool selectFirst = !byMouse;
  bool done = items.empty() || current >= static_cast<int>(items.size());
  bool quit = false;
  int quitCode = 0;
  UINT chosen = 0;
  int shown = -1;
  // Redraws and notifies only when the index really changes, so mouse moves within one item do not
  // repeat WM_MENUSELECT.
  auto show = [&](int index) {
    if (index == shown)
      return;
    shown = index;
    SetHotItem(hwnd, index);
    NotifySelect(hwnd, menu, items[index], index);
  };
  while (!done && IsWindow(hwnd)) {
    show(current);
    const BarItem& it = items[current];
    if (open) {
      if (!it.subMenu) {
        // A command on the bar itself.
        if (Enabled(it))
          chosen = it.id;
        done = true;
        break;
      }
      // A disabled pop-up does not open. The loop goes on in keyboard mode with the item still
      // highlighted.
      if (!Enabled(it)) {
        open = false;
        continue;
      }
      BarLink link;
      link.frame = hwnd;
      link.item = current;
      link.itemAt = ItemAtScreen;
      POINT at = WindowToScreen(hwnd, POINT{it.rc.left, it.rc.bottom});
      // The return value is used only when link.exit says Chosen. For Left, Right and SwitchTo,
      // open stays set, so the next round opens the pop-up of the new current item.
      UINT command = TrackBarPopup(it.subMenu, hwnd, at, current, selectFirst, link);
      switch (link.exit) {
      case BarExit::Chosen:
        chosen = command;
        done = true;
        break;
      case BarExit::Cancelled:
        open = false;
        break;
      case BarExit::Left:
        current = StepItem(items, current, -1);
        selectFirst = true;
        break;
      case BarExit::Right:
        current = StepItem(items, current, 1);
        selectFirst = true;
        break;
      case BarExit::SwitchTo:
        current = link.switchTo;
        selectFirst = false;
        break;
      case BarExit::Closed:
        done = true;
        break;
      }
      // A WM_QUIT seen by the pop-up was posted again: end here too.
      MSG peek;
      // PM_NOREMOVE leaves WM_QUIT in the queue for the caller's own message loop.
      if (PeekMessageW(&peek, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE))
        done = true;
      continue;
    }
    // Keyboard mode: the item is highlighted and no pop-up is open.
    if (GetCapture() != hwnd)
      SetCapture(hwnd);
    MSG m;
    // Zero means WM_QUIT, which GetMessageW has now taken from the queue. Its code is kept and
    // posted again at the end so that the outer loop also stops.
    if (!GetMessageW(&m, nullptr, 0, 0)) {
      quit = true;
      quitCode = static_cast<int>(m.wParam);
      break;
    }
    switch (m.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      switch (m.wParam) {
      case VK_LEFT:
        current = StepItem(items, current, -1);
        break;
      case VK_RIGHT:
        current = StepItem(items, current, 1);
        break;
      // These keys only set open; the next round opens the pop-up or, for an item without one,
      // chooses its command.
      case VK_DOWN:
      case VK_UP:
      case VK_RETURN:
        open = true;
        selectFirst = true;
        break;
      case VK_ESCAPE:
      case VK_MENU:
      case VK_F10:
        done = true;
        break;
      default:
        // Other keys are translated so that they come back as WM_CHAR or WM_SYSCHAR, where the
        // mnemonics are looked up.
        TranslateMessage(&m);
        break;
      }
      break;
    case WM_CHAR:
    case WM_SYSCHAR: {
      int found = ItemOfMnemonic(items, static_cast<char16_t>(m.wParam));
      if (found >= 0) {
        current = found;
        open = true;
        selectFirst = true;
      }
      break;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP:
      break;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_NCMOUSEMOVE:
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN: {
      // The macros keep the sign, which is needed on monitors left of or above the primary one.
      // Client messages are relative to the window that got them, so they are converted;
      // non-client messages already hold screen coordinates.
      POINT pt{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
      bool client = m.message == WM_MOUSEMOVE || m.message == WM_LBUTTONDOWN || m.message == WM_RBUTTONDOWN;
      if (client)
        ClientToScreen(m.hwnd, &pt);
      int under = MenuBarItemAt(hwnd, pt);
      bool press = m.message != WM_MOUSEMOVE && m.message != WM_NCMOUSEMOVE;
      if (under >= 0) {
        current = under;
        if (press) {
          open = true;
          selectFirst = false;
        }
      } else if (press) {
        done = true;  // a press elsewhere leaves the menu
      }
      break;
    }
    // Releases are swallowed, so the button that opened or moved the menu does not act on a window
    // below it.
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_NCLBUTTONUP:
    case WM_NCRBUTTONUP:
      break;
    default:
      DispatchMessageW(&m);
      break;
    }
    // Checked only in keyboard mode. When open has just been set, the next round goes to the
    // pop-up and does not rely on this capture.
    if (!done && !open && GetCapture() != hwnd)
      done = true;  // taken by someone else
  }
  if (GetCapture() == hwnd)
    ReleaseCapture();
  // Cleared before the closing messages are sent, so their handlers may start a new menu loop.
  tracking = false;
  // The owner may have been destroyed while the loop ran, and then there is nothing to notify.
  if (IsWindow(hwnd)) {
    SetHotItem(hwnd, -1);
    // Flags of 0xFFFF with a null menu tell the owner that the menu has closed.
    SendMessageW(hwnd, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    SendMessageW(hwnd, WM_EXITMENULOOP, FALSE, 0);
    // The command is posted, not sent, so it is handled after WM_EXITMENULOOP. An id of 0 counts
    // as no choice.
    if (chosen)
      PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
  }
  if (quit)
    PostQuitMessage(quitCode);
}

}  // namespace win::user::menus

using namespace win::user::menus;

extern "C" BOOL WINAPI GetMenuItemRect(HWND hWnd, HMENU hMenu, UINT uItem, LPRECT lprcItem)
{
  // Only the menu on this window's bar is answered for; any other menu, pop-ups included, gives
  // FALSE.
  if (!lprcItem || !IsWindow(hWnd) || !hMenu || GetMenu(hWnd) != hMenu)
    return FALSE;
  RECT bar;
  if (!MenuBarRect(hWnd, &bar))
    return FALSE;
  std::vector<BarItem> items = Items(hMenu, bar);
  if (uItem >= items.size())
    return FALSE;
  RECT wr;
  GetWindowRect(hWnd, &wr);
  *lprcItem = items[uItem].rc;
  // The result is in screen coordinates: an item at 4 to 58 in a window whose left edge is at 100
  // becomes 104 to 158.
  OffsetRect(lprcItem, wr.left, wr.top);
  return TRUE;
}
