// TrackPopupMenu: a modal loop over pop-up menu windows (class "#32768"),
// one per open level, that takes the keyboard and the mouse until an item
// is chosen or the menu is dismissed.
#include <algorithm>
#include <mutex>
#include <vector>

#include "controls/ControlCommon.h"
#include "menus/MenuBar.h"
#include "menus/MenuTable.h"

namespace win::user::menus {
namespace {

using namespace win::user::controls;

constexpr int kSeparatorHeight = 8;
constexpr int kCheckSpace = 18;  // left of the text, for the check mark
constexpr int kArrowSpace = 16;  // right of the text, for the sub-menu arrow
constexpr int kTabGap = 16;      // between the text and its accelerator

// A copy of one menu item plus its rectangle in the level's window. Painting and hit testing work
// on these copies, so the menu lock need not be held while messages go to the owner.
struct Row {
  RECT rc{};
  UINT id = 0;
  UINT type = 0;
  UINT state = 0;
  HMENU subMenu = nullptr;
  ULONG_PTR data = 0;
  std::u16string text;
};

// One open pop-up window. `hilite` indexes `rows`, with -1 for no highlight.
struct Level {
  HMENU menu = nullptr;
  HWND window = nullptr;
  std::vector<Row> rows;
  int hilite = -1;
};

// State of one menu session, living on the stack of the call that started it. levels[0] is the
// first pop-up and each later entry is a sub-menu opened from the one before. The loop runs until
// `done`; `chosen` stays 0 unless a command was picked.
struct Tracker {
  HWND owner = nullptr;
  UINT flags = 0;
  std::vector<Level> levels;
  bool done = false;
  UINT chosen = 0;
  BarLink* bar = nullptr;  // set for the pop-up of a menu bar item
};

// Ends a bar pop-up's loop with how it ended.
void EndForBar(Tracker& t, BarExit exit, int switchTo = -1)
{
  t.bar->exit = exit;
  t.bar->switchTo = switchTo;
  t.done = true;
}

// The session running on this thread, or null. It lets the window procedure find its level, lets
// EndMenu reach the loop, and refuses a second menu while one is open. It points at a stack
// object, so RunTracker clears it on both of its ways out.
thread_local Tracker* current = nullptr;

bool Notifying(const Tracker& t) { return !(t.flags & TPM_NONOTIFY); }

// Copies the items under the lock and releases it on return, before any message is sent. An
// unknown handle gives no rows.
std::vector<Row> Snapshot(HMENU menu)
{
  std::vector<Row> rows;
  std::lock_guard g(MenuLock());
  Menu* m = FindMenu(menu);
  if (!m)
    return rows;
  for (const MenuItem& it : m->items) {
    Row r;
    r.id = it.id;
    r.type = it.type;
    r.state = it.state;
    r.subMenu = it.subMenu;
    r.data = it.data;
    r.text = it.text;
    rows.push_back(std::move(r));
  }
  return rows;
}

// Grayed items count as selectable: they can be highlighted, but Choose and OpenSubMenu also ask
// Enabled and do nothing for them.
bool Selectable(const Row& r) { return !(r.type & MFT_SEPARATOR); }
bool Enabled(const Row& r) { return !(r.state & (MF_GRAYED | MF_DISABLED)); }

// Sizes the rows (asking the owner for owner-drawn ones) and returns the
// window size.
SIZE Layout(Tracker& t, Level& level)
{
  HFONT font = DefaultFont();
  int lineHeight = LineHeight(font) + 4;
  int width = 0;
  std::vector<int> heights;
  for (Row& r : level.rows) {
    int w = 0, h = lineHeight;
    if (r.type & MFT_SEPARATOR) {
      h = kSeparatorHeight;
    } else if (r.type & MFT_OWNERDRAW) {
      MEASUREITEMSTRUCT mis{};
      mis.CtlType = ODT_MENU;
      mis.itemID = r.id;
      // The default height stands if the owner leaves it alone or there is no owner; the width
      // then stays 0.
      mis.itemHeight = static_cast<UINT>(lineHeight);
      mis.itemData = r.data;
      if (t.owner)
        SendMessageW(t.owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis));
      w = static_cast<int>(mis.itemWidth);
      h = static_cast<int>(mis.itemHeight);
    } else {
      // Text after a tab is the accelerator. Without a tab, find gives npos and substr returns the
      // whole text.
      size_t tab = r.text.find(u'\t');
      std::u16string label = r.text.substr(0, tab);
      RECT calc{0, 0, 0, 0};
      HDC dc = CreateCompatibleDC(nullptr);
      HGDIOBJ old = SelectObject(dc, font);
      DrawTextW(dc, label.c_str(), static_cast<int>(label.size()), &calc, DT_CALCRECT | DT_SINGLELINE);
      int accel = 0;
      if (tab != std::u16string::npos) {
        std::u16string rest = r.text.substr(tab + 1);
        RECT a{0, 0, 0, 0};
        DrawTextW(dc, rest.c_str(), static_cast<int>(rest.size()), &a, DT_CALCRECT | DT_SINGLELINE);
        accel = kTabGap + (a.right - a.left);
      }
      SelectObject(dc, old);
      DeleteDC(dc);
      // A label 50 wide with an accelerator 30 wide needs 18 + 50 + (16 + 30) + 16 = 130.
      w = kCheckSpace + (calc.right - calc.left) + accel + kArrowSpace;
    }
    width = std::max(width, w);
    heights.push_back(h);
  }
  // Rows are placed in a second pass because they share the widest row's width. The 2 pixels on
  // each side leave room for the raised edge. Heights 20, 8 and 20 put the tops at 2, 22 and 30,
  // the last bottom at 50, and the window height at 52.
  int y = 2;
  for (size_t i = 0; i < level.rows.size(); ++i) {
    level.rows[i].rc = RECT{2, y, 2 + width, y + heights[i]};
    y += heights[i];
  }
  return SIZE{width + 4, y + 2};
}

void DrawCheck(HDC dc, const RECT& rc, COLORREF color, bool radio)
{
  // Centred in the check column: a row starting at x = 2 gets its mark around x = 11.
  int cx = rc.left + kCheckSpace / 2, cy = (rc.top + rc.bottom) / 2;
  if (radio) {
    RECT dot{cx - 3, cy - 3, cx + 3, cy + 3};
    FillSolid(dc, dot, color);
    return;
  }
  HPEN pen = CreatePen(PS_SOLID, 2, color);
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, cx - 4, cy, nullptr);
  LineTo(dc, cx - 1, cy + 3);
  LineTo(dc, cx + 4, cy - 3);
  // The pen must be out of the DC before it is deleted.
  SelectObject(dc, old);
  DeleteObject(pen);
}

// Repaints the whole window from the row copies, background first, which is why WM_ERASEBKGND has
// nothing to do. In a text row the highlight is filled before the mark and the text, as it would
// cover them.
void PaintLevel(Tracker& t, Level& level, HDC dc)
{
  RECT client;
  GetClientRect(level.window, &client);
  FillSolid(dc, client, GetSysColor(COLOR_MENU));
  RECT frame = client;
  DrawEdge(dc, &frame, EDGE_RAISED, BF_RECT);
  Selected font(dc, DefaultFont());
  SetBkMode(dc, TRANSPARENT);
  for (size_t i = 0; i < level.rows.size(); ++i) {
    const Row& r = level.rows[i];
    const bool hot = static_cast<int>(i) == level.hilite;
    if (r.type & MFT_SEPARATOR) {
      int y = (r.rc.top + r.rc.bottom) / 2;
      RECT line{r.rc.left + 2, y - 1, r.rc.right - 2, y};
      FillSolid(dc, line, GetSysColor(COLOR_BTNSHADOW));
      RECT light{r.rc.left + 2, y, r.rc.right - 2, y + 1};
      FillSolid(dc, light, GetSysColor(COLOR_BTNHIGHLIGHT));
      continue;
    }
    if (r.type & MFT_OWNERDRAW) {
      DRAWITEMSTRUCT dis{};
      dis.CtlType = ODT_MENU;
      dis.itemID = r.id;
      dis.itemAction = ODA_DRAWENTIRE;
      dis.itemState = (hot ? ODS_SELECTED : 0) | ((r.state & MF_GRAYED) ? ODS_GRAYED : 0) |
                      ((r.state & MF_DISABLED) ? ODS_DISABLED : 0) | ((r.state & MF_CHECKED) ? ODS_CHECKED : 0);
      // For menus, hwndItem carries the menu handle rather than a window.
      dis.hwndItem = reinterpret_cast<HWND>(level.menu);
      dis.hDC = dc;
      dis.rcItem = r.rc;
      dis.itemData = r.data;
      if (t.owner)
        SendMessageW(t.owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
      continue;
    }
    // Gray wins over the highlight colour, so a disabled row still reads as disabled when
    // highlighted.
    COLORREF text = GetSysColor(!Enabled(r) ? COLOR_GRAYTEXT : hot ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
    if (hot)
      FillSolid(dc, r.rc, GetSysColor(COLOR_HIGHLIGHT));
    if (r.state & MF_CHECKED)
      DrawCheck(dc, r.rc, text, (r.type & MFT_RADIOCHECK) != 0);
    SetTextColor(dc, text);
    size_t tab = r.text.find(u'\t');
    std::u16string label = r.text.substr(0, tab);
    RECT tr{r.rc.left + kCheckSpace, r.rc.top, r.rc.right - kArrowSpace, r.rc.bottom};
    DrawTextW(dc, label.c_str(), static_cast<int>(label.size()), &tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    if (tab != std::u16string::npos) {
      std::u16string rest = r.text.substr(tab + 1);
      // Drawn in the same rectangle as the label but right-aligned, so the accelerators of all
      // rows end at one edge.
      DrawTextW(dc, rest.c_str(), static_cast<int>(rest.size()), &tr, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
    }
    if (r.subMenu) {
      RECT arrow{r.rc.right - kArrowSpace, r.rc.top, r.rc.right, r.rc.bottom};
      DrawArrow(dc, arrow, 3, text);
    }
  }
}

// Null while a window is being created or destroyed, since it is in `levels` only between those
// two.
Level* LevelOf(HWND hwnd)
{
  if (!current)
    return nullptr;
  for (Level& l : current->levels)
    if (l.window == hwnd)
      return &l;
  return nullptr;
}

LRESULT CALLBACK MenuWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  switch (msg) {
  case WM_MOUSEACTIVATE:
    // A click must not activate the pop-up, so the active window stays as it was.
    return MA_NOACTIVATE;
  case WM_ERASEBKGND:
    // Reports the background as erased; PaintLevel fills it, which avoids a flash between the two.
    return 1;
  case WM_PAINT:
  case WM_PRINTCLIENT: {
    PaintScope paint(hwnd, wParam);
    if (Level* level = LevelOf(hwnd))
      PaintLevel(*current, *level, paint.dc());
    return 0;
  }
  default:
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

void RegisterMenuClass()
{
  static std::once_flag once;
  // Runs once per process, whichever thread opens a menu first.
  std::call_once(once, [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_SAVEBITS | CS_DBLCLKS | CS_GLOBALCLASS;
    wc.lpfnWndProc = MenuWindowProc;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = WC_MENUW;
    RegisterClassExW(&wc);
  });
}

// Moves the highlight and tells the owner with WM_MENUSELECT. An index of -1 clears the highlight
// without a message.
void Select(Tracker& t, Level& level, int index)
{
  // Mouse moves within one row stop here, so they cause no repaint and no repeated message.
  if (index == level.hilite)
    return;
  level.hilite = index;
  // Painted at once, as the highlight follows the keys.
  InvalidateRect(level.window, nullptr, TRUE);
  UpdateWindow(level.window);
  if (Notifying(t) && t.owner && index >= 0) {
    const Row& r = level.rows[index];
    UINT flags = (r.type | r.state | (r.subMenu ? MF_POPUP : 0)) & 0xFFFF;
    // WM_MENUSELECT names a sub-menu item by position and a command by id; MF_POPUP in the flags
    // tells the owner which it got.
    UINT item = r.subMenu ? static_cast<UINT>(index) : r.id;
    SendMessageW(t.owner, WM_MENUSELECT, MAKEWPARAM(item, flags), reinterpret_cast<LPARAM>(level.menu));
  }
}

// Opens a level at a screen point; false when the menu is not there.
bool OpenLevel(Tracker& t, HMENU menu, POINT at, UINT align, int parentIndex)
{
  if (Notifying(t) && t.owner)
    SendMessageW(t.owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu),
                 MAKELPARAM(parentIndex < 0 ? 0 : parentIndex, FALSE));
  Level level;
  level.menu = menu;
  // Taken after WM_INITMENUPOPUP, as the owner may add, gray or check items in its handler. It may
  // also destroy the menu there, hence the IsMenu test below.
  level.rows = Snapshot(menu);
  if (!IsMenu(menu))
    return false;
  SIZE size = Layout(t, level);
  int x = at.x, y = at.y;
  if (align & TPM_RIGHTALIGN)
    x -= size.cx;
  else if (align & TPM_CENTERALIGN)
    x -= size.cx / 2;
  if (align & TPM_BOTTOMALIGN)
    y -= size.cy;
  else if (align & TPM_VCENTERALIGN)
    y -= size.cy / 2;
  // Kept on the screen.
  int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  // On a screen 1024 wide, a menu 200 wide asked for at x = 900 moves to 824. The outer max wins
  // when the menu is larger than the screen, so its top left corner stays visible.
  x = std::max(0, std::min(x, sw - size.cx));
  y = std::max(0, std::min(y, sh - size.cy));
  level.window = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, WC_MENUW, u"", WS_POPUP, x, y,
                                 size.cx, size.cy, t.owner, nullptr, nullptr, nullptr);
  if (!level.window)
    return false;
  // Must come before the window is shown: UpdateWindow paints at once, and the window procedure
  // finds the rows through `levels`.
  t.levels.push_back(std::move(level));
  ShowWindow(t.levels.back().window, SW_SHOWNOACTIVATE);
  UpdateWindow(t.levels.back().window);
  return true;
}

void CloseLevelsAbove(Tracker& t, size_t keep)
{
  while (t.levels.size() > keep) {
    // The handle is copied out and the level removed first, so messages sent during DestroyWindow
    // no longer find it.
    HWND w = t.levels.back().window;
    t.levels.pop_back();
    DestroyWindow(w);
  }
}

// Opens the pop-up of the highlighted row beside its level, after closing deeper levels. Nothing
// happens without a highlight, or for a row that is disabled or has no sub-menu; OnKey detects
// that by the unchanged level count.
void OpenSubMenu(Tracker& t, size_t levelIndex, bool selectFirst)
{
  Level& level = t.levels[levelIndex];
  if (level.hilite < 0)
    return;
  // A copy, so it does not depend on `levels`. OpenLevel appends to that vector and may move its
  // elements, so `level` must not be used after that call.
  const Row row = level.rows[level.hilite];
  if (!row.subMenu || !Enabled(row))
    return;
  CloseLevelsAbove(t, levelIndex + 1);
  RECT wr;
  GetWindowRect(level.window, &wr);
  // Overlaps the parent by 2 pixels and lines up the first row. With the window at y = 100 and the
  // row at 22, the sub-menu opens at 120 and its first row, 2 below, lies at 122, level with the
  // parent row.
  POINT at{wr.right - 2, wr.top + row.rc.top - 2};
  if (OpenLevel(t, row.subMenu, at, TPM_LEFTALIGN, level.hilite) && selectFirst) {
    Level& sub = t.levels.back();
    for (size_t i = 0; i < sub.rows.size(); ++i)
      if (Selectable(sub.rows[i])) {
        Select(t, sub, static_cast<int>(i));
        break;
      }
  }
}

// Enter or a click on an item: a command ends the loop, a sub-menu opens.
void Choose(Tracker& t, size_t levelIndex)
{
  Level& level = t.levels[levelIndex];
  if (level.hilite < 0)
    return;
  // A separator or disabled row is ignored and the menu stays open.
  const Row& row = level.rows[level.hilite];
  if (!Selectable(row) || !Enabled(row))
    return;
  if (row.subMenu) {
    OpenSubMenu(t, levelIndex, true);
    return;
  }
  t.chosen = row.id;
  t.done = true;
  if (t.bar)
    t.bar->exit = BarExit::Chosen;
}

// The next selectable row from `from`, wrapping round at the ends, or -1 if there is none. A
// negative `from` starts at the first or last row, which is how Home and End work.
int Step(const Level& level, int from, int direction)
{
  int n = static_cast<int>(level.rows.size());
  if (n == 0)
    return -1;
  int i = from;
  for (int k = 0; k < n; ++k) {
    // Adding n keeps the left side of % from going negative: with 4 rows, up from row 0 gives (0 -
    // 1 + 4) % 4 = 3, and down from row 3 gives 0. After n steps the search is back at `from`, so
    // a lone selectable row finds itself.
    i = i < 0 ? (direction > 0 ? 0 : n - 1) : (i + direction + n) % n;
    if (Selectable(level.rows[i]))
      return i;
  }
  return -1;
}

// Keys act on the deepest open level. The loop keeps at least one level open while it runs, so
// `top` does not underflow.
void OnKey(Tracker& t, WPARAM vk)
{
  size_t top = t.levels.size() - 1;
  Level& level = t.levels[top];
  switch (vk) {
  case VK_UP:
    Select(t, level, Step(level, level.hilite, -1));
    break;
  case VK_DOWN:
    Select(t, level, Step(level, level.hilite, 1));
    break;
  case VK_HOME:
    Select(t, level, Step(level, -1, 1));
    break;
  case VK_END:
    Select(t, level, Step(level, -1, -1));
    break;
  case VK_RIGHT: {
    size_t before = t.levels.size();
    OpenSubMenu(t, top, true);
    // Nothing to open: a bar pop-up gives way to the next bar item.
    if (t.levels.size() == before && t.bar)
      EndForBar(t, BarExit::Right);
    break;
  }
  case VK_LEFT:
    // Left closes one sub-menu. In the first level it moves along the bar, or does nothing when
    // there is no bar; Escape there ends the menu either way.
    if (top > 0)
      CloseLevelsAbove(t, top);
    else if (t.bar)
      EndForBar(t, BarExit::Left);
    break;
  case VK_ESCAPE:
    if (top > 0)
      CloseLevelsAbove(t, top);
    else if (t.bar)
      EndForBar(t, BarExit::Cancelled);
    else
      t.done = true;
    break;
  case VK_RETURN:
    Choose(t, top);
    break;
  default:
    break;
  }
}

// An item's & letter chooses it (one match) or moves to it (several); the
// owner is asked with WM_MENUCHAR when none matches.
void OnChar(Tracker& t, char16_t ch)
{
  size_t top = t.levels.size() - 1;
  Level& level = t.levels[top];
  char16_t key = ch;
  // Mnemonic returns lower case, so the typed letter is folded to match: A to Z here, then the
  // Cyrillic capitals, where 0x0410 becomes 0x0430. The owner still gets the character as typed.
  if (key >= u'A' && key <= u'Z')
    key = static_cast<char16_t>(key - u'A' + u'a');
  if (key >= 0x0410 && key <= 0x042F)
    key = static_cast<char16_t>(key + 0x20);
  std::vector<int> matches;
  for (size_t i = 0; i < level.rows.size(); ++i)
    if (Selectable(level.rows[i]) && Mnemonic(level.rows[i].text) == key)
      matches.push_back(static_cast<int>(i));
  if (matches.empty()) {
    if (Notifying(t) && t.owner) {
      LRESULT r = SendMessageW(t.owner, WM_MENUCHAR, MAKEWPARAM(ch, MF_POPUP), reinterpret_cast<LPARAM>(level.menu));
      // The owner answers with an action in the high word and a row position in the low word. The
      // position is checked against the rows before it is used; another action leaves the menu as
      // it is.
      WORD action = HIWORD(r);
      int index = static_cast<int>(LOWORD(r));
      if ((action == MNC_EXECUTE || action == MNC_SELECT) && index < static_cast<int>(level.rows.size())) {
        Select(t, level, index);
        if (action == MNC_EXECUTE)
          Choose(t, top);
      } else if (action == MNC_CLOSE) {
        t.done = true;
      }
    }
    return;
  }
  // Takes the first match below the highlight, else wraps to the first of all. With matches 1 and
  // 4, a highlight on 1 moves to 4, and one on 4 goes back to 1.
  int next = matches.front();
  for (int m : matches)
    if (m > level.hilite) {
      next = m;
      break;
    }
  Select(t, level, next);
  if (matches.size() == 1)
    Choose(t, top);
}

// The level and row under a screen point; false when outside every level.
bool HitTest(Tracker& t, POINT screen, size_t& levelIndex, int& row)
{
  // Deepest level first, since a sub-menu overlaps its parent and lies on top.
  for (size_t l = t.levels.size(); l-- > 0;) {
    RECT wr;
    GetWindowRect(t.levels[l].window, &wr);
    if (!PtInRect(&wr, screen))
      continue;
    levelIndex = l;
    // A point on the window's edge is inside the level but on no row, so it returns true with row
    // -1.
    row = -1;
    // The window is a plain WS_POPUP without border or caption, so window and client coordinates
    // share an origin.
    POINT client{screen.x - wr.left, screen.y - wr.top};
    for (size_t i = 0; i < t.levels[l].rows.size(); ++i)
      if (PtInRect(&t.levels[l].rows[i].rc, client))
        row = static_cast<int>(i);
    return true;
  }
  return false;
}

void OnMouse(Tracker& t, const MSG& m)
{
  POINT pt{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
  // The position is relative to the window that got the message, which under capture is the first
  // level even when the pointer is elsewhere. Screen coordinates let the levels and the bar be
  // compared alike.
  ClientToScreen(m.hwnd, &pt);
  size_t l = 0;
  int row = -1;
  bool inside = HitTest(t, pt, l, row);
  // The bar is asked only when no level is hit, so a pop-up lying over the bar takes precedence.
  int barItem = !inside && t.bar && t.bar->itemAt ? t.bar->itemAt(t.bar->frame, pt) : -1;
  switch (m.message) {
  case WM_MOUSEMOVE:
    // Over another item of the bar: its pop-up replaces this one.
    if (barItem >= 0 && barItem != t.bar->item)
      EndForBar(t, BarExit::SwitchTo, barItem);
    if (inside && row >= 0 && Selectable(t.levels[l].rows[row])) {
      CloseLevelsAbove(t, l + 1);
      Select(t, t.levels[l], row);
      if (t.levels[l].rows[row].subMenu)
        OpenSubMenu(t, l, false);
    }
    break;
  case WM_LBUTTONDOWN:
  case WM_RBUTTONDOWN:
    if (!inside) {
      // A press outside dismisses the menu; on the bar item that opened
      // it, it closes it; on another bar item, that item's pop-up opens.
      if (barItem >= 0 && barItem != t.bar->item)
        EndForBar(t, BarExit::SwitchTo, barItem);
      else if (t.bar)
        EndForBar(t, BarExit::Closed);
      else
        t.done = true;
    }
    break;
  case WM_LBUTTONUP:
  case WM_RBUTTONUP:
    // The right button chooses only with TPM_RIGHTBUTTON.
    if (m.message == WM_RBUTTONUP && !(t.flags & TPM_RIGHTBUTTON))
      break;
    if (inside && row >= 0) {
      CloseLevelsAbove(t, l + 1);
      Select(t, t.levels[l], row);
      Choose(t, l);
    }
    break;
  default:
    break;
  }
}

// The loop of one pop-up menu and its sub-menus: opens it at `at`, takes
// the capture and the input until an item is chosen or the menu ends.
// `opened` is false when the menu could not be shown.
void RunTracker(Tracker& t, HMENU menu, POINT at, UINT align, int parentIndex, bool selectFirst, bool* opened)
{
  *opened = false;
  if (!OpenLevel(t, menu, at, align, parentIndex)) {
    current = nullptr;
    return;
  }
  *opened = true;
  if (selectFirst) {
    Level& first = t.levels.front();
    Select(t, first, Step(first, -1, 1));
  }
  // With the capture, presses outside the menu also reach this loop and can dismiss it.
  SetCapture(t.levels.front().window);
  bool quit = false;
  int quitCode = 0;
  while (!t.done) {
    // Handlers run during the loop may destroy the owner; clearing it stops further messages to a
    // dead handle.
    if (!t.owner || !IsWindow(t.owner))
      t.owner = nullptr;
    MSG m;
    if (!GetMessageW(&m, nullptr, 0, 0)) {
      quit = true;
      quitCode = static_cast<int>(m.wParam);
      break;
    }
    switch (m.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      // Alt or F10 closes all levels at once, unlike Escape, which steps back one.
      if (m.wParam == VK_MENU || m.wParam == VK_F10) {
        t.done = true;
        if (t.bar)
          t.bar->exit = BarExit::Closed;
      } else {
        OnKey(t, m.wParam);
        // Turns the key into a WM_CHAR, which is what brings letters to OnChar.
        TranslateMessage(&m);
      }
      break;
    case WM_CHAR:
    case WM_SYSCHAR:
      OnChar(t, static_cast<char16_t>(m.wParam));
      break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      break;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
      // The class has CS_DBLCLKS, so a quick second press arrives as a double click. It is passed
      // on as an ordinary press.
      OnMouse(t, m.message == WM_LBUTTONDBLCLK   ? MSG{m.hwnd, WM_LBUTTONDOWN, m.wParam, m.lParam, m.time, m.pt}
                 : m.message == WM_RBUTTONDBLCLK ? MSG{m.hwnd, WM_RBUTTONDOWN, m.wParam, m.lParam, m.time, m.pt}
                                                 : m);
      break;
    default:
      // Paints, timers and other messages of this thread still go to their windows while the menu
      // is open.
      DispatchMessageW(&m);
      break;
    }
    if (GetCapture() != t.levels.front().window && !t.done) {
      // Someone took the capture (a window of the menu's owner, a dialog):
      // the menu ends as the original's does.
      t.done = true;
      if (t.bar)
        t.bar->exit = BarExit::Closed;
    }
  }
  ReleaseCapture();
  CloseLevelsAbove(t, 0);
  current = nullptr;
  if (quit) {
    if (t.bar)
      t.bar->exit = BarExit::Closed;
    // GetMessageW has consumed WM_QUIT, so it is posted again with the same code for the outer
    // message loop to end as well.
    PostQuitMessage(quitCode);
  }
}

}  // namespace

UINT TrackBarPopup(HMENU popup, HWND owner, POINT at, int parentIndex, bool selectFirst, BarLink& bar)
{
  bar.exit = BarExit::Closed;
  // `exit` was set to Closed first, so a refused pop-up reads as closed to the bar.
  if (current || !IsMenu(popup))
    return 0;
  RegisterMenuClass();
  Tracker t;
  t.owner = owner;
  t.bar = &bar;
  current = &t;
  bool opened = false;
  RunTracker(t, popup, at, TPM_LEFTALIGN | TPM_TOPALIGN, parentIndex, selectFirst, &opened);
  // Only a chosen command returns its id; for other endings the caller reads `exit` and, for
  // SwitchTo, `switchTo`.
  return bar.exit == BarExit::Chosen ? t.chosen : 0;
}

}  // namespace win::user::menus

using namespace win::user::menus;

extern "C" {

BOOL WINAPI TrackPopupMenuEx(HMENU hMenu, UINT uFlags, int x, int y, HWND hwnd, LPTPMPARAMS /*lptpm*/)
{
  if (!IsMenu(hMenu)) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  if (hwnd && !IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Also reached when an owner's handler asks for a menu while one is open on this thread.
  if (current) {
    SetLastError(ERROR_POPUP_ALREADY_ACTIVE);
    return FALSE;
  }
  RegisterMenuClass();
  Tracker t;
  t.owner = hwnd;
  t.flags = uFlags;
  // Set before the messages below, so a handler that tries to open another menu is refused.
  current = &t;
  if (Notifying(t) && hwnd) {
    SendMessageW(hwnd, WM_ENTERMENULOOP, TRUE, 0);
    SendMessageW(hwnd, WM_INITMENU, reinterpret_cast<WPARAM>(hMenu), 0);
  }
  bool opened = false;
  RunTracker(t, hMenu, POINT{x, y}, uFlags, -1, false, &opened);
  if (!opened)
    return FALSE;
  // The owner may have been destroyed during the loop, so it is tested again here and before the
  // command is posted.
  if (hwnd && IsWindow(hwnd) && Notifying(t))
    SendMessageW(hwnd, WM_EXITMENULOOP, TRUE, 0);
  // The id is returned instead of a WM_COMMAND; 0 means the menu was dismissed.
  if (uFlags & TPM_RETURNCMD)
    return static_cast<BOOL>(t.chosen);
  // Posted, not sent, so the command is handled after this call has returned and the menu windows
  // are gone.
  if (t.chosen && hwnd && IsWindow(hwnd) && !(uFlags & TPM_NONOTIFY))
    PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(t.chosen, 0), 0);
  return TRUE;
}

BOOL WINAPI TrackPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, int /*nReserved*/, HWND hWnd,
                           const RECT* /*prcRect*/)
{
  return TrackPopupMenuEx(hMenu, uFlags, x, y, hWnd, nullptr);
}

BOOL WINAPI EndMenu()
{
  if (!current)
    return FALSE;
  current->done = true;
  // The loop tests `done` only between messages and may be waiting in GetMessageW; the empty
  // message wakes it. Before the first level exists, it goes to the thread's queue instead.
  PostMessageW(current->levels.empty() ? nullptr : current->levels.front().window, WM_NULL, 0, 0);
  return TRUE;
}

}  // extern "C"
