// "ListBox" (and "ComboLBox", the drop-down list of a combo box): items with
// texts or item data, sorted or not, single, multiple or extended
// selection, owner-drawn items of fixed or variable height.
#include <algorithm>
#include <vector>

#include "controls/ControlClasses.h"
#include "controls/ControlCommon.h"

namespace win::user::controls {
namespace {

// One row of the list. Which fields matter depends on the window style: lists with strings compare
// and draw the text, the others hand data to the owner for measuring, comparing and drawing.
struct Item {
  std::u16string text;
  // In a list without strings this is the item itself, the value passed when it was added. In a
  // list with strings it stays 0 until LB_SETITEMDATA sets it.
  ULONG_PTR data = 0;
  // For multiple and extended selection this flag is the only record of what is selected. In a
  // single-selection list SetCurSel keeps it in step with curSel.
  bool selected = false;
  // Used only with LBS_OWNERDRAWVARIABLE; otherwise the shared itemHeight of the list applies.
  int height = 0;
};

// State of one list window, attached at WM_NCCREATE and detached at WM_NCDESTROY. The indexes
// curSel, caret and anchor use -1 for none and must be adjusted whenever items are inserted or
// removed.
struct ListBoxState {
  std::vector<Item> items;
  int curSel = -1;  // single selection
  int caret = -1;   // the item with the focus rectangle
  int anchor = -1;  // start of extended ranges
  // Index of the first item shown. Scrolling counts whole items, not pixels, so the window always
  // starts at an item's upper edge.
  int top = 0;
  // Height of every item unless heights are variable. In variable lists it is the value suggested
  // to the owner in WM_MEASUREITEM and the fallback for an index that is not valid.
  int itemHeight = 0;
  // Null means that painting uses DefaultFont().
  HFONT font = nullptr;
  bool focused = false;
  // True from a button press on an item until the release or the loss of the mouse capture.
  bool tracking = false;
  HWND owner = nullptr;  // the combo box this list belongs to
  int horizontalExtent = 0;
};

DWORD Style(HWND hwnd) { return StyleOf(hwnd); }
bool OwnerDraw(HWND hwnd) { return (Style(hwnd) & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0; }
bool Variable(HWND hwnd) { return (Style(hwnd) & LBS_OWNERDRAWVARIABLE) != 0; }
// A list that is not owner-drawn always has strings; an owner-drawn one has them only with
// LBS_HASSTRINGS. This decides how lParam is read when items are added, searched and fetched.
bool HasStrings(HWND hwnd) { return !OwnerDraw(hwnd) || (Style(hwnd) & LBS_HASSTRINGS); }
bool MultiSel(HWND hwnd) { return (Style(hwnd) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }
bool Extended(HWND hwnd) { return (Style(hwnd) & LBS_EXTENDEDSEL) != 0; }

int Count(const ListBoxState* s) { return static_cast<int>(s->items.size()); }
bool Valid(const ListBoxState* s, int i) { return i >= 0 && i < Count(s); }

// Where owner-draw messages go, the id and the handle they carry.
HWND OwnerTarget(HWND hwnd, const ListBoxState* s) { return s->owner ? NotifyTarget(s->owner) : NotifyTarget(hwnd); }
UINT OwnerId(HWND hwnd, const ListBoxState* s) { return static_cast<UINT>(GetDlgCtrlID(s->owner ? s->owner : hwnd)); }
UINT OwnerType(const ListBoxState* s) { return s->owner ? ODT_COMBOBOX : ODT_LISTBOX; }
HWND ItemWindow(HWND hwnd, const ListBoxState* s) { return s->owner ? s->owner : hwnd; }

// A combo box is told of every event, as it needs them to follow its list. A list of its own
// reports to its parent only when created with LBS_NOTIFY.
void NotifySel(HWND hwnd, const ListBoxState* s, UINT code)
{
  if (s->owner) {
    Notify(s->owner, hwnd, code);
    return;
  }
  if (Style(hwnd) & LBS_NOTIFY)
    Notify(NotifyTarget(hwnd), hwnd, code);
}

// The result is at least 1, so code that divides by a height or adds heights up always makes
// progress. An index that is not valid, as in an empty list, gets the shared height.
int HeightOf(HWND hwnd, const ListBoxState* s, int i)
{
  if (Variable(hwnd) && Valid(s, i))
    return std::max(1, s->items[static_cast<size_t>(i)].height);
  return std::max(1, s->itemHeight);
}

int ClientHeight(HWND hwnd)
{
  RECT rc;
  GetClientRect(hwnd, &rc);
  return rc.bottom - rc.top;
}

// Items that fit whole from `top` on (at least one).
int VisibleFrom(HWND hwnd, const ListBoxState* s, int top)
{
  int h = ClientHeight(hwnd);
  int n = 0;
  int used = 0;
  for (int i = top; i < Count(s); ++i) {
    used += HeightOf(hwnd, s, i);
    if (used > h)
      break;
    ++n;
  }
  // Nothing fits when the first item is taller than the window or when the list is empty. The
  // guess is then made from one height: a client height of 100 and items of 16 give 6, while an
  // item of 150 gives 0, raised to 1.
  if (n == 0) {
    n = std::max(1, h / std::max(1, HeightOf(hwnd, s, top)));
  }
  return n;
}

// Adds up heights from the top item, downwards or upwards, so items scrolled out above get
// negative coordinates. With top 2 and heights of 16, item 4 starts at 32 and item 1 at -16. Left
// and right are those of the client area.
RECT ItemRect(HWND hwnd, const ListBoxState* s, int i)
{
  RECT rc;
  GetClientRect(hwnd, &rc);
  int y = 0;
  if (i >= s->top) {
    for (int k = s->top; k < i; ++k)
      y += HeightOf(hwnd, s, k);
  } else {
    for (int k = i; k < s->top; ++k)
      y -= HeightOf(hwnd, s, k);
  }
  rc.top = y;
  rc.bottom = y + HeightOf(hwnd, s, i);
  return rc;
}

// Maps a client y to an item, also outside the window while the mouse is captured. Above the
// window it gives the item just before top, and below it goes on through the items not yet in
// view, so that a drag scrolls the list. Below the last item it gives the last one; -1 comes back
// only for an empty list.
int ItemAt(HWND hwnd, const ListBoxState* s, int y)
{
  if (y < 0)
    return s->top > 0 ? s->top - 1 : (Count(s) ? 0 : -1);
  int at = 0;
  for (int i = s->top; i < Count(s); ++i) {
    int h = HeightOf(hwnd, s, i);
    if (y < at + h)
      return i;
    at += h;
  }
  return Count(s) - 1;
}

// The range runs over item indexes, and the page is the number of items that fit. With 20 items
// and a page of 5 the thumb stops at 15, the top index of the last page when the heights are
// equal.
void UpdateScrollBar(HWND hwnd, const ListBoxState* s)
{
  if (!(Style(hwnd) & WS_VSCROLL))
    return;
  SCROLLINFO si{sizeof(SCROLLINFO),
                SIF_RANGE | SIF_PAGE | SIF_POS,
                0,
                std::max(0, Count(s) - 1),
                static_cast<UINT>(VisibleFrom(hwnd, s, s->top)),
                s->top,
                0};
  SetScrollInfo(hwnd, SB_VERT, &si, TRUE);
}

void Redraw(HWND hwnd) { InvalidateRect(hwnd, nullptr, TRUE); }

// All scrolling goes through here, so callers may pass any index, even a negative one or one past
// the end.
void SetTop(HWND hwnd, ListBoxState* s, int top)
{
  int maxTop = 0;
  // The last page: the top from which the last item is still shown whole.
  int h = ClientHeight(hwnd), used = 0;
  // Walks back from the last item until the heights overflow the window. With a height of 100 and
  // ten items of 30, the sum reaches 120 at item 6, so the last top is 7. If everything fits,
  // maxTop stays 0 and the list can't scroll.
  for (int i = Count(s) - 1; i >= 0; --i) {
    used += HeightOf(hwnd, s, i);
    if (used > h) {
      maxTop = i + 1;
      break;
    }
  }
  // The inner limits cover a last item taller than the window, where maxTop equals the count, and
  // the empty list, where Count - 1 is -1.
  top = std::clamp(top, 0, std::max(0, std::min(maxTop, Count(s) - 1)));
  if (top != s->top) {
    s->top = top;
    Redraw(hwnd);
  }
  // Done even when top stays the same, because the window size and with it the page may have
  // changed.
  UpdateScrollBar(hwnd, s);
}

void EnsureVisible(HWND hwnd, ListBoxState* s, int i)
{
  if (!Valid(s, i))
    return;
  if (i < s->top) {
    SetTop(hwnd, s, i);
    return;
  }
  // Goes down one item at a time, since with variable heights the number that fits changes with
  // each top. It ends when the item fits, when it is itself the top one, or when SetTop refuses to
  // go further.
  while (i >= s->top + VisibleFrom(hwnd, s, s->top) && s->top < i) {
    int before = s->top;
    SetTop(hwnd, s, s->top + 1);
    if (s->top == before)
      break;
  }
}

int MeasureItem(HWND hwnd, ListBoxState* s, int index, ULONG_PTR data)
{
  MEASUREITEMSTRUCT mis{};
  mis.CtlType = OwnerType(s);
  mis.CtlID = OwnerId(hwnd, s);
  mis.itemID = static_cast<UINT>(index);
  RECT rc;
  GetClientRect(hwnd, &rc);
  mis.itemWidth = static_cast<UINT>(rc.right - rc.left);
  // Filled in beforehand, so the current height is kept if there is no target or the owner leaves
  // the field alone.
  mis.itemHeight = static_cast<UINT>(s->itemHeight);
  mis.itemData = data;
  HWND target = OwnerTarget(hwnd, s);
  if (target)
    SendMessageW(target, WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
  return static_cast<int>(mis.itemHeight);
}

// Returns below, equal to or above zero for a before, equal to or after b. Without strings only
// the owner knows the order; with no one to ask, all items count as equal and a sorted insert
// appends.
int CompareItems(HWND hwnd, ListBoxState* s, const Item& a, int indexA, const Item& b, int indexB)
{
  if (HasStrings(hwnd))
    return CompareNoCase(a.text, b.text);
  COMPAREITEMSTRUCT cis{};
  cis.CtlType = OwnerType(s);
  cis.CtlID = OwnerId(hwnd, s);
  cis.hwndItem = ItemWindow(hwnd, s);
  cis.itemID1 = static_cast<UINT>(indexA);
  cis.itemData1 = a.data;
  cis.itemID2 = static_cast<UINT>(indexB);
  cis.itemData2 = b.data;
  HWND target = OwnerTarget(hwnd, s);
  return target ? static_cast<int>(SendMessageW(target, WM_COMPAREITEM, cis.CtlID, reinterpret_cast<LPARAM>(&cis))) : 0;
}

Item MakeItem(HWND hwnd, LPARAM lParam)
{
  Item item;
  if (HasStrings(hwnd))
    item.text = ToString(reinterpret_cast<LPCWSTR>(lParam));
  else
    item.data = static_cast<ULONG_PTR>(lParam);
  return item;
}

// Moves an index along with its item when something is inserted at or before it: with an insert at
// 3, index 3 becomes 4 and index 2 stays. The value -1 is never shifted, because the position is
// not negative by then.
void Shift(int& index, int at, int delta)
{
  if (index >= at)
    index += delta;
}

// Adds one item and returns the index it got. If sorted is set, the position passed in is ignored
// and searched for; otherwise -1 means the end.
LRESULT Insert(HWND hwnd, ListBoxState* s, int at, Item item, bool sorted)
{
  if (sorted) {
    // After equal items, as the original keeps insertion order.
    at = 0;
    // The new item has no index yet, so the owner sees -1 for it. Adding "b" to "a", "b", "c"
    // passes the equal "b" and stops at "c", giving 2.
    while (at < Count(s) && CompareItems(hwnd, s, s->items[static_cast<size_t>(at)], at, item, -1) <= 0)
      ++at;
  }
  if (at < 0 || at > Count(s))
    at = Count(s);
  // Measured once the final position is known, since the owner is told the index the item is about
  // to have.
  if (Variable(hwnd))
    item.height = MeasureItem(hwnd, s, at, item.data);
  s->items.insert(s->items.begin() + at, std::move(item));
  Shift(s->curSel, at, 1);
  Shift(s->caret, at, 1);
  Shift(s->anchor, at, 1);
  Redraw(hwnd);
  UpdateScrollBar(hwnd, s);
  return at;
}

// Tells the owner that an item goes away, so that it can free what data refers to. Plain lists
// send this only for items with nonzero data. Call it while the item is still in the vector, as it
// reads the item there.
void SendDeleteItem(HWND hwnd, ListBoxState* s, int i)
{
  const Item& item = s->items[static_cast<size_t>(i)];
  if (!OwnerDraw(hwnd) && item.data == 0)
    return;
  DELETEITEMSTRUCT dis{};
  dis.CtlType = OwnerType(s);
  dis.CtlID = OwnerId(hwnd, s);
  dis.itemID = static_cast<UINT>(i);
  dis.hwndItem = ItemWindow(hwnd, s);
  dis.itemData = item.data;
  HWND target = OwnerTarget(hwnd, s);
  if (target)
    SendMessageW(target, WM_DELETEITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
}

// Returns the number of items left. The owner is notified before the erase, while the index still
// names the item.
LRESULT Delete(HWND hwnd, ListBoxState* s, int i)
{
  if (!Valid(s, i))
    return LB_ERR;
  SendDeleteItem(hwnd, s, i);
  s->items.erase(s->items.begin() + i);
  // An index on the deleted item becomes none and those behind it move up: after deleting item 2,
  // an index of 2 turns into -1 and 5 into 4.
  auto fix = [&](int& index) {
    if (index == i)
      index = -1;
    else if (index > i)
      --index;
  };
  fix(s->curSel);
  fix(s->caret);
  fix(s->anchor);
  if (s->top >= Count(s))
    s->top = std::max(0, Count(s) - 1);
  Redraw(hwnd);
  UpdateScrollBar(hwnd, s);
  return Count(s);
}

void Reset(HWND hwnd, ListBoxState* s)
{
  // All notifications go out before the vector is cleared, so every index sent matches the item it
  // had.
  for (int i = 0; i < Count(s); ++i)
    SendDeleteItem(hwnd, s, i);
  s->items.clear();
  s->curSel = s->caret = s->anchor = -1;
  s->top = 0;
  Redraw(hwnd);
  UpdateScrollBar(hwnd, s);
}

// Sends no notification itself; UserSelect adds that for choices made by the user. An index out of
// range, such as -1, clears the selection and also returns LB_ERR, but leaves the caret where it
// was.
LRESULT SetCurSel(HWND hwnd, ListBoxState* s, int i)
{
  if (MultiSel(hwnd))
    return LB_ERR;
  for (auto& item : s->items)
    item.selected = false;
  if (!Valid(s, i)) {
    s->curSel = -1;
    Redraw(hwnd);
    return LB_ERR;
  }
  s->items[static_cast<size_t>(i)].selected = true;
  s->curSel = s->caret = i;
  EnsureVisible(hwnd, s, i);
  Redraw(hwnd);
  return i;
}

// Texts only; lists without strings compare item data instead (at the call).
LRESULT Find(const ListBoxState* s, int start, const std::u16string& text, bool exact)
{
  int n = Count(s);
  if (n == 0)
    return LB_ERR;
  // The search begins after start and wraps round, testing start itself last: with 5 items and
  // start 3 the order is 4, 0, 1, 2, 3. From -1 it runs 0 to 4. As k starts at 1, the sum is never
  // negative.
  int from = (start < -1 || start >= n) ? -1 : start;
  for (int k = 1; k <= n; ++k) {
    int i = (from + k) % n;
    const Item& item = s->items[static_cast<size_t>(i)];
    if (exact ? CompareNoCase(item.text, text) == 0 : StartsWithNoCase(item.text, text))
      return i;
  }
  return LB_ERR;
}

// Selection by the user at item i: the rules of each selection style.
void UserSelect(HWND hwnd, ListBoxState* s, int i, bool shift, bool ctrl, bool toggle)
{
  if (!Valid(s, i) || (Style(hwnd) & LBS_NOSEL))
    return;
  if (!MultiSel(hwnd)) {
    // Has to be worked out before SetCurSel overwrites curSel; choosing the same item again sends
    // no LBN_SELCHANGE.
    bool changed = i != s->curSel;
    SetCurSel(hwnd, s, i);
    if (changed)
      NotifySel(hwnd, s, LBN_SELCHANGE);
    return;
  }
  if (!Extended(hwnd)) {
    if (toggle)
      s->items[static_cast<size_t>(i)].selected = !s->items[static_cast<size_t>(i)].selected;
    s->caret = s->anchor = i;
  } else if (shift) {
    // A Shift selection with no anchor yet starts its range at the item itself.
    if (!Valid(s, s->anchor))
      s->anchor = i;
    // Shift alone replaces the selection, while Ctrl with Shift adds the range to it.
    if (!ctrl)
      for (auto& item : s->items)
        item.selected = false;
    // The range may run either way: anchor 5 and item 2 select 2 to 5. The anchor is not moved, so
    // a further Shift click spans a new range from the same start.
    int a = std::min(s->anchor, i), b = std::max(s->anchor, i);
    for (int k = a; k <= b; ++k)
      s->items[static_cast<size_t>(k)].selected = true;
    s->caret = i;
  } else if (ctrl) {
    if (toggle)
      s->items[static_cast<size_t>(i)].selected = !s->items[static_cast<size_t>(i)].selected;
    s->caret = s->anchor = i;
  } else {
    for (auto& item : s->items)
      item.selected = false;
    s->items[static_cast<size_t>(i)].selected = true;
    s->caret = s->anchor = i;
  }
  EnsureVisible(hwnd, s, i);
  Redraw(hwnd);
  NotifySel(hwnd, s, LBN_SELCHANGE);
}

// Clamps the target, so callers may step past either end, for example caret - 1 at item 0.
// Extended lists with Ctrl held take the same caret-only path as multiple selection, leaving all
// selected flags alone.
void KeyNavigate(HWND hwnd, ListBoxState* s, int target)
{
  if (Count(s) == 0)
    return;
  target = std::clamp(target, 0, Count(s) - 1);
  bool shift = GetKeyState(VK_SHIFT) < 0;
  bool ctrl = GetKeyState(VK_CONTROL) < 0;
  if (MultiSel(hwnd) && (!Extended(hwnd) || ctrl)) {
    // Multiple selection moves only the focus rectangle.
    s->caret = target;
    EnsureVisible(hwnd, s, target);
    Redraw(hwnd);
    return;
  }
  UserSelect(hwnd, s, target, shift, false, false);
}

void Paint(HWND hwnd, HDC dc, ListBoxState* s)
{
  RECT rc;
  GetClientRect(hwnd, &rc);
  HBRUSH brush = win::user::SendCtlColor(s->owner ? s->owner : hwnd, dc, WM_CTLCOLORLISTBOX);
  FillRect(dc, &rc, brush);
  Selected font(dc, s->font ? s->font : DefaultFont());
  // Read after SendCtlColor, so a text color set on the DC by the handler of that message is the
  // one used for normal items.
  COLORREF text = GetTextColor(dc);
  bool enabled = IsWindowEnabled(hwnd);
  bool owner = OwnerDraw(hwnd);
  for (int i = s->top; i < Count(s); ++i) {
    RECT ir = ItemRect(hwnd, s, i);
    // Tests the upper edge only, so an item cut off at the bottom is still drawn.
    if (ir.top >= rc.bottom)
      break;
    const Item& item = s->items[static_cast<size_t>(i)];
    bool focus = s->focused && i == s->caret;
    // The owner draws everything, including the highlight and the focus rectangle, and learns what
    // to show from itemState.
    if (owner) {
      DRAWITEMSTRUCT dis{};
      dis.CtlType = OwnerType(s);
      dis.CtlID = OwnerId(hwnd, s);
      dis.itemID = static_cast<UINT>(i);
      dis.itemAction = ODA_DRAWENTIRE;
      dis.itemState = (item.selected ? ODS_SELECTED : 0) | (focus ? ODS_FOCUS : 0) | (enabled ? 0 : ODS_DISABLED);
      dis.hwndItem = ItemWindow(hwnd, s);
      dis.hDC = dc;
      dis.rcItem = ir;
      dis.itemData = item.data;
      HWND target = OwnerTarget(hwnd, s);
      if (target)
        SendMessageW(target, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
      continue;
    }
    if (item.selected) {
      FillRect(dc, &ir, GetSysColorBrush(COLOR_HIGHLIGHT));
      SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    } else {
      // Set for each item, because a selected item before this one may have left the highlight
      // color in the DC.
      SetTextColor(dc, enabled ? text : GetSysColor(COLOR_GRAYTEXT));
    }
    SetBkMode(dc, TRANSPARENT);
    // Only the copy is indented; the highlight and the focus rectangle use the full row.
    RECT tr = ir;
    tr.left += 2;
    DrawTextW(dc, item.text.c_str(), static_cast<int>(item.text.size()), &tr,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | ((Style(hwnd) & LBS_USETABSTOPS) ? DT_EXPANDTABS : 0));
    if (focus)
      DrawFocusRect(dc, &ir);
  }
}

// The buffer carries no size, so the caller must provide room for the length from LB_GETTEXTLEN
// plus the terminating null. The result doesn't count that null. Lists without strings store the
// item data instead and return its size in bytes.
LRESULT GetText(HWND hwnd, const ListBoxState* s, int i, LPARAM buffer)
{
  if (!Valid(s, i))
    return LB_ERR;
  const Item& item = s->items[static_cast<size_t>(i)];
  if (!buffer)
    return LB_ERR;
  if (!HasStrings(hwnd)) {
    *reinterpret_cast<ULONG_PTR*>(buffer) = item.data;
    return sizeof(ULONG_PTR);
  }
  auto* out = reinterpret_cast<LPWSTR>(buffer);
  std::copy(item.text.begin(), item.text.end(), out);
  out[item.text.size()] = u'\0';
  return static_cast<LRESULT>(item.text.size());
}

}  // namespace

LRESULT CALLBACK ListBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  if (msg == WM_NCCREATE)
    AttachState<ListBoxState>(hwnd);
  // No state exists before WM_NCCREATE or after WM_NCDESTROY, and messages arriving then get
  // default handling.
  ListBoxState* s = StateOf<ListBoxState>(hwnd);
  if (!s)
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  switch (msg) {
  case WM_CREATE:
    s->itemHeight = LineHeight(s->font);
    // A fixed owner-drawn list asks for its height once, not per item, hence index 0 and no data.
    // Variable lists ask in Insert.
    if (OwnerDraw(hwnd) && !Variable(hwnd))
      s->itemHeight = MeasureItem(hwnd, s, 0, 0);
    UpdateScrollBar(hwnd, s);
    return 0;
  case WM_DESTROY:
    // The owner hears of every item going while it can still answer.
    Reset(hwnd, s);
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  case WM_NCDESTROY:
    DetachState<ListBoxState>(hwnd);
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  case LBX_SETOWNER:
    s->owner = reinterpret_cast<HWND>(wParam);
    // The measuring request now goes to the combo box's target instead of the list's own, so the
    // height is asked for again.
    if (OwnerDraw(hwnd) && !Variable(hwnd))
      s->itemHeight = MeasureItem(hwnd, s, 0, 0);
    return 0;
  case WM_MOUSEACTIVATE:
    if (s->owner)
      return MA_NOACTIVATE;
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  case WM_GETDLGCODE:
    return DLGC_WANTARROWS | DLGC_WANTCHARS;
  case WM_SIZE:
    // Passing the same top clamps it again: a taller window can show more, so the last page starts
    // earlier.
    SetTop(hwnd, s, s->top);
    return 0;
  case WM_ENABLE:
    Redraw(hwnd);
    return 0;
  case WM_ERASEBKGND:
    // Paint fills the whole client area, so erasing first would only cause flicker.
    return 1;
  case WM_PAINT:
  case WM_PRINTCLIENT: {
    PaintScope paint(hwnd, msg == WM_PRINTCLIENT ? wParam : 0);
    Paint(hwnd, paint.dc(), s);
    return 0;
  }
  case WM_SETFONT:
    s->font = reinterpret_cast<HFONT>(wParam);
    // An owner-drawn list keeps the height it was given by its owner or by LB_SETITEMHEIGHT.
    if (!OwnerDraw(hwnd))
      s->itemHeight = LineHeight(s->font);
    if (LOWORD(lParam))
      Redraw(hwnd);
    UpdateScrollBar(hwnd, s);
    return 0;
  case WM_GETFONT:
    return reinterpret_cast<LRESULT>(s->font);
  case WM_SETFOCUS:
    s->focused = true;
    // Gives the focus rectangle a place: the selected item, or the first one if none is selected.
    if (!Valid(s, s->caret) && Count(s) > 0)
      s->caret = std::max(0, s->curSel);
    Redraw(hwnd);
    NotifySel(hwnd, s, LBN_SETFOCUS);
    return 0;
  case WM_KILLFOCUS:
    s->focused = false;
    Redraw(hwnd);
    NotifySel(hwnd, s, LBN_KILLFOCUS);
    return 0;
  case WM_LBUTTONDOWN: {
    // A drop-down list leaves the focus where it is; only a list of its own takes it on a click.
    if (!s->owner && GetFocus() != hwnd)
      SetFocus(hwnd);
    // SetFocus runs other windows' handlers, which may destroy this one; its state must not be
    // touched then.
    if (!IsWindow(hwnd))
      return 0;
    int i = ItemAt(hwnd, s, GET_Y_LPARAM(lParam));
    if (i < 0)
      return 0;
    UserSelect(hwnd, s, i, (wParam & MK_SHIFT) != 0, (wParam & MK_CONTROL) != 0, true);
    s->tracking = true;
    SetCapture(hwnd);
    return 0;
  }
  case WM_MOUSEMOVE:
    // Dragging moves the selection only in single-selection lists. The comparison with curSel
    // keeps every small movement from selecting and redrawing again.
    if (s->tracking && GetCapture() == hwnd && !MultiSel(hwnd)) {
      int i = ItemAt(hwnd, s, GET_Y_LPARAM(lParam));
      if (i >= 0 && i != s->curSel)
        UserSelect(hwnd, s, i, false, false, false);
    }
    return 0;
  case WM_LBUTTONUP:
    if (s->tracking) {
      s->tracking = false;
      if (GetCapture() == hwnd)
        ReleaseCapture();
      // For a combo box the release completes the choice, but only inside the list; a release
      // outside sends nothing.
      if (s->owner) {
        RECT rc;
        GetClientRect(hwnd, &rc);
        POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (PtInRect(&rc, pt))
          SendMessageW(s->owner, CBX_LISTCHOSEN, static_cast<WPARAM>(s->curSel), 0);
      }
    }
    return 0;
  case WM_CAPTURECHANGED:
    s->tracking = false;
    return 0;
  case WM_LBUTTONDBLCLK:
    NotifySel(hwnd, s, LBN_DBLCLK);
    return 0;
  case WM_MOUSEWHEEL:
    // Three items per notch. Turning the wheel forward gives a positive delta and lowers top: a
    // delta of 240 moves up by 6.
    SetTop(hwnd, s, s->top - GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA * 3);
    return 0;
  case WM_VSCROLL: {
    int page = VisibleFrom(hwnd, s, s->top);
    switch (LOWORD(wParam)) {
    case SB_LINEUP:
      SetTop(hwnd, s, s->top - 1);
      break;
    case SB_LINEDOWN:
      SetTop(hwnd, s, s->top + 1);
      break;
    case SB_PAGEUP:
      SetTop(hwnd, s, s->top - page);
      break;
    case SB_PAGEDOWN:
      SetTop(hwnd, s, s->top + page);
      break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
      SetTop(hwnd, s, HIWORD(wParam));
      break;
    case SB_TOP:
      SetTop(hwnd, s, 0);
      break;
    case SB_BOTTOM:
      // One past the last item; SetTop brings it back to the start of the last page.
      SetTop(hwnd, s, Count(s));
      break;
    default:
      break;
    }
    return 0;
  }
  case WM_KEYDOWN: {
    // Without a valid caret the keys start from the selected item, or from -1 if there is none
    // either.
    int caret = Valid(s, s->caret) ? s->caret : (Valid(s, s->curSel) ? s->curSel : -1);
    if (Style(hwnd) & LBS_WANTKEYBOARDINPUT) {
      HWND target = NotifyTarget(hwnd);
      LRESULT r =
          target ? SendMessageW(target, WM_VKEYTOITEM, MAKEWPARAM(static_cast<WORD>(wParam), static_cast<WORD>(caret)),
                                reinterpret_cast<LPARAM>(hwnd))
                 : -1;
      // The parent's answer decides: -2 means it dealt with the key, an index of 0 or more moves
      // there, and -1 asks for the normal handling below.
      if (r == -2)
        return 0;
      if (r >= 0) {
        KeyNavigate(hwnd, s, static_cast<int>(r));
        return 0;
      }
    }
    int page = VisibleFrom(hwnd, s, std::max(0, s->top));
    switch (wParam) {
    case VK_UP:
    case VK_LEFT:
      KeyNavigate(hwnd, s, caret < 0 ? 0 : caret - 1);
      break;
    case VK_DOWN:
    case VK_RIGHT:
      KeyNavigate(hwnd, s, caret < 0 ? 0 : caret + 1);
      break;
    case VK_PRIOR:
      // A page step is one less than what fits, so with 10 items in view Page Down goes from item
      // 0 to item 9.
      KeyNavigate(hwnd, s, caret - (page - 1));
      break;
    case VK_NEXT:
      KeyNavigate(hwnd, s, caret + (page - 1));
      break;
    case VK_HOME:
      KeyNavigate(hwnd, s, 0);
      break;
    case VK_END:
      KeyNavigate(hwnd, s, Count(s) - 1);
      break;
    case VK_SPACE:
      if (MultiSel(hwnd) && Valid(s, caret))
        UserSelect(hwnd, s, caret, false, Extended(hwnd), true);
      break;
    default:
      break;
    }
    return 0;
  }
  case WM_CHAR: {
    if (Style(hwnd) & LBS_WANTKEYBOARDINPUT) {
      HWND target = NotifyTarget(hwnd);
      int caret = s->caret;
      LRESULT r =
          target ? SendMessageW(target, WM_CHARTOITEM, MAKEWPARAM(static_cast<WORD>(wParam), static_cast<WORD>(caret)),
                                reinterpret_cast<LPARAM>(hwnd))
                 : -1;
      if (r == -2)
        return 0;
      if (r >= 0) {
        KeyNavigate(hwnd, s, static_cast<int>(r));
        return 0;
      }
    }
    if (!HasStrings(hwnd) || wParam < 0x20)
      return 0;
    // Searches for items starting with the typed character, beginning after the caret, so pressing
    // one letter repeatedly goes through all its matches in turn.
    LRESULT found =
        Find(s, Valid(s, s->caret) ? s->caret : -1, std::u16string(1, static_cast<char16_t>(wParam)), false);
    if (found != LB_ERR)
      KeyNavigate(hwnd, s, static_cast<int>(found));
    return 0;
  }
  case LB_ADDSTRING:
    return Insert(hwnd, s, -1, MakeItem(hwnd, lParam), (Style(hwnd) & LBS_SORT) != 0);
  case LB_INSERTSTRING:
    // Too large an index fails, while -1 passes this test and makes Insert append. The position is
    // taken as given even in a list with LBS_SORT.
    if (static_cast<int>(wParam) > Count(s))
      return LB_ERR;
    return Insert(hwnd, s, static_cast<int>(wParam), MakeItem(hwnd, lParam), false);
  case LB_DELETESTRING:
    return Delete(hwnd, s, static_cast<int>(wParam));
  case LB_RESETCONTENT:
    Reset(hwnd, s);
    return 0;
  case LB_GETCOUNT:
    return Count(s);
  case LB_GETTEXT:
    return GetText(hwnd, s, static_cast<int>(wParam), lParam);
  case LB_GETTEXTLEN:
    if (!Valid(s, static_cast<int>(wParam)))
      return LB_ERR;
    return HasStrings(hwnd) ? static_cast<LRESULT>(s->items[wParam].text.size())
                            : static_cast<LRESULT>(sizeof(ULONG_PTR));
  case LB_SETCURSEL:
    return SetCurSel(hwnd, s, static_cast<int>(wParam));
  case LB_GETCURSEL:
    // Lists with multiple selection have no curSel, so the caret item is reported.
    if (MultiSel(hwnd))
      return Valid(s, s->caret) ? s->caret : LB_ERR;
    return Valid(s, s->curSel) ? s->curSel : LB_ERR;
  case LB_SETSEL: {
    if (!MultiSel(hwnd))
      return LB_ERR;
    int i = static_cast<int>(lParam);
    // An index of -1 sets or clears every item and leaves the caret alone; a single item also
    // takes the caret.
    if (i == -1) {
      for (auto& item : s->items)
        item.selected = wParam != 0;
    } else {
      if (!Valid(s, i))
        return LB_ERR;
      s->items[static_cast<size_t>(i)].selected = wParam != 0;
      s->caret = i;
    }
    Redraw(hwnd);
    return 0;
  }
  case LB_GETSEL:
    if (!Valid(s, static_cast<int>(wParam)))
      return LB_ERR;
    return s->items[wParam].selected ? 1 : 0;
  case LB_GETSELCOUNT:
    if (!MultiSel(hwnd))
      return LB_ERR;
    return std::count_if(s->items.begin(), s->items.end(), [](const Item& i) { return i.selected; });
  case LB_GETSELITEMS: {
    if (!MultiSel(hwnd))
      return LB_ERR;
    auto* out = reinterpret_cast<INT*>(lParam);
    int n = 0;
    // Stores the selected indexes in ascending order and stops after wParam entries, the room the
    // caller has in the array.
    for (int i = 0; i < Count(s) && n < static_cast<int>(wParam); ++i)
      if (s->items[static_cast<size_t>(i)].selected)
        out[n++] = i;
    return n;
  }
  case LB_SELITEMRANGE:
  case LB_SELITEMRANGEEX: {
    if (!MultiSel(hwnd))
      return LB_ERR;
    int first, last;
    bool select;
    if (msg == LB_SELITEMRANGE) {
      first = LOWORD(lParam);
      last = HIWORD(lParam);
      select = wParam != 0;
    } else {
      first = static_cast<int>(wParam);
      last = static_cast<int>(lParam);
      // Here the order of the ends tells what to do: 2 and 5 select items 2 to 5, while 5 and 2
      // deselect the same items.
      select = first <= last;
      if (!select)
        std::swap(first, last);
    }
    first = std::max(first, 0);
    // In an empty list this gives -1, so the loop doesn't run.
    last = std::min(last, Count(s) - 1);
    for (int i = first; i <= last; ++i)
      s->items[static_cast<size_t>(i)].selected = select;
    Redraw(hwnd);
    return 0;
  }
  case LB_GETITEMDATA:
    if (!Valid(s, static_cast<int>(wParam)))
      return LB_ERR;
    return static_cast<LRESULT>(s->items[wParam].data);
  case LB_SETITEMDATA:
    if (!Valid(s, static_cast<int>(wParam)))
      return LB_ERR;
    s->items[wParam].data = static_cast<ULONG_PTR>(lParam);
    return TRUE;
  case LB_FINDSTRING:
  case LB_FINDSTRINGEXACT: {
    // Without strings lParam is compared as a value with the item data, always from the first item
    // on; the start index plays no part.
    if (!HasStrings(hwnd)) {
      for (int i = 0; i < Count(s); ++i)
        if (s->items[static_cast<size_t>(i)].data == static_cast<ULONG_PTR>(lParam))
          return i;
      return LB_ERR;
    }
    return Find(s, static_cast<int>(wParam), ToString(reinterpret_cast<LPCWSTR>(lParam)), msg == LB_FINDSTRINGEXACT);
  }
  case LB_SELECTSTRING: {
    LRESULT found = HasStrings(hwnd)
                        ? Find(s, static_cast<int>(wParam), ToString(reinterpret_cast<LPCWSTR>(lParam)), false)
                        : static_cast<LRESULT>(LB_ERR);
    if (found == LB_ERR || MultiSel(hwnd))
      return LB_ERR;
    SetCurSel(hwnd, s, static_cast<int>(found));
    return found;
  }
  case LB_GETTOPINDEX:
    return s->top;
  case LB_SETTOPINDEX:
    if (Count(s) && !Valid(s, static_cast<int>(wParam)))
      return LB_ERR;
    SetTop(hwnd, s, static_cast<int>(wParam));
    return 0;
  case LB_GETITEMRECT: {
    int i = static_cast<int>(wParam);
    // Index 0 is also accepted in an empty list and gives the rectangle a first item of the shared
    // height would have.
    if (!Valid(s, i) && !(i == 0 && Count(s) == 0))
      return LB_ERR;
    if (lParam)
      *reinterpret_cast<RECT*>(lParam) = ItemRect(hwnd, s, i);
    return TRUE;
  }
  case LB_GETITEMHEIGHT:
    if (Variable(hwnd)) {
      if (!Valid(s, static_cast<int>(wParam)))
        return LB_ERR;
      return HeightOf(hwnd, s, static_cast<int>(wParam));
    }
    return s->itemHeight;
  case LB_SETITEMHEIGHT: {
    int h = LOWORD(lParam);
    if (h <= 0 || h > 255)
      return LB_ERR;
    // With variable heights this changes one item; otherwise wParam is ignored and all items
    // change.
    if (Variable(hwnd)) {
      if (!Valid(s, static_cast<int>(wParam)))
        return LB_ERR;
      s->items[wParam].height = h;
    } else {
      s->itemHeight = h;
    }
    Redraw(hwnd);
    UpdateScrollBar(hwnd, s);
    return 0;
  }
  case LB_SETCARETINDEX:
    if (!Valid(s, static_cast<int>(wParam)))
      return LB_ERR;
    s->caret = static_cast<int>(wParam);
    // A nonzero low word moves the caret without scrolling to it.
    if (!LOWORD(lParam))
      EnsureVisible(hwnd, s, s->caret);
    Redraw(hwnd);
    return 0;
  case LB_GETCARETINDEX:
    return Valid(s, s->caret) ? s->caret : (Count(s) ? 0 : LB_ERR);
  case LB_SETANCHORINDEX:
    if (!Valid(s, static_cast<int>(wParam)))
      return LB_ERR;
    s->anchor = static_cast<int>(wParam);
    return 0;
  case LB_GETANCHORINDEX:
    return s->anchor;
  case LB_ITEMFROMPOINT: {
    POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    RECT rc;
    GetClientRect(hwnd, &rc);
    if (Count(s) == 0)
      return MAKELRESULT(0, 1);
    int i = ItemAt(hwnd, s, pt.y);
    RECT ir = ItemRect(hwnd, s, i);
    // The high word of the result tells whether the point misses the item. With three items of 16
    // in a window of 100, y 60 gives item 2, whose rectangle ends at 48, so the result is item 2
    // with 1.
    bool outside = !PtInRect(&rc, pt) || pt.y >= ir.bottom || pt.y < ir.top;
    return MAKELRESULT(static_cast<WORD>(i), outside ? 1 : 0);
  }
  case LB_INITSTORAGE:
    // wParam counts further items on top of those present. Only memory is set aside; the number of
    // items stays the same.
    s->items.reserve(s->items.size() + wParam);
    return static_cast<LRESULT>(s->items.capacity());
  case LB_SETHORIZONTALEXTENT:
    s->horizontalExtent = static_cast<int>(wParam);
    return 0;
  case LB_GETHORIZONTALEXTENT:
    return s->horizontalExtent;
  case LB_SETTABSTOPS:
  case LB_SETCOLUMNWIDTH:
    return TRUE;
  case LB_SETCOUNT:
  case LB_DIR:
  case LB_ADDFILE:
    return LB_ERR;
  default:
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace win::user::controls
