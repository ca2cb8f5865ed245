// "SysListView32" in report view (columns under a "SysHeader32" child,
// sub-item texts, full-row select, grid lines, check boxes, custom draw)
// and icon view (cells of a large image over its text). Item state changes
// go through LVN_ITEMCHANGING (a non-zero answer refuses) and
// LVN_ITEMCHANGED, whoever makes them. An owner-data list (LVS_OWNERDATA)
// holds no texts or images: LVM_SETITEMCOUNT sets how many items there
// are, every cell it shows is asked of the parent with LVN_GETDISPINFO
// (after an LVN_ODCACHEHINT for the rows about to be painted), and it
// keeps only each item's state (selection, focus, check box).
#include "commctrl/ListView.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "controls/ControlCommon.h"

namespace win::user::commctrl {
namespace {

using namespace win::user::controls;

// Keeps the rows, columns and item states of one window, paints them in either view, and turns
// input and LVM_ messages into state changes and notifications. The header child owns the column
// widths, and layout code asks it through ColumnWidth. headerHeight, itemHeight and top are
// cached: ComputeItemHeight and LayoutHeader must run before UpdateScrollBar, which counts the
// rows that fit. A notification can run parent code that removes rows, so many paths test the
// index again with Valid after sending one.
struct SubItem {
  std::u16string text;
  bool callback = false;
};

struct Row {
  // May be shorter than the list of columns; TextOf returns an empty text for a missing entry.
  std::vector<SubItem> subs;  // [0] is the item's own text
  // LVIS_ bits. The state image index sits from bit 12 up; with check boxes, 1 is unchecked and 2
  // is checked.
  UINT state = 0;
  LPARAM param = 0;
  // May hold I_IMAGECALLBACK, and then ImageOf asks the parent each time.
  int image = 0;
  int indent = 0;
};

struct Col {
  int fmt = LVCFMT_LEFT;
  int subItem = 0;
  std::u16string text;
};

struct ListState {
  std::vector<Row> rows;
  std::vector<Col> cols;
  HWND header = nullptr;
  // 0 in icon view or when the header is hidden, so RowsTop needs no case for either.
  int headerHeight = 0;
  // Index of the first item shown. In icon view scrolling moves it by whole rows of cells.
  int top = 0;
  int itemHeight = 0;
  DWORD exStyle = 0;
  HIMAGELIST normal = nullptr;
  HIMAGELIST small = nullptr;
  HIMAGELIST stateImages = nullptr;
  COLORREF bk = CLR_DEFAULT;
  COLORREF text = CLR_DEFAULT;
  COLORREF textBk = CLR_DEFAULT;
  HFONT font = nullptr;
  bool focused = false;
  int mark = -1;  // selection mark (anchor of shift ranges)
  SIZE spacing{0, 0};  // icon view's cell, 0 for the default
};

constexpr int kCheckSize = 13;
constexpr int kIconCellWidth = 76;

DWORD Style(HWND hwnd) { return StyleOf(hwnd); }
DWORD View(HWND hwnd) { return Style(hwnd) & LVS_TYPEMASK; }
bool Report(HWND hwnd) { return View(hwnd) == LVS_REPORT; }
int Count(const ListState* s) { return static_cast<int>(s->rows.size()); }
bool Valid(const ListState* s, int i) { return i >= 0 && i < Count(s); }
bool CheckBoxes(const ListState* s) { return (s->exStyle & LVS_EX_CHECKBOXES) != 0; }
bool OwnerData(HWND hwnd) { return (Style(hwnd) & LVS_OWNERDATA) != 0; }
// CLR_NONE also falls back here. Where "no fill" has to stay possible, the code compares with
// CLR_DEFAULT alone instead.
COLORREF Or(COLORREF c, COLORREF fallback) { return (c == CLR_DEFAULT || c == CLR_NONE) ? fallback : c; }

void Redraw(HWND hwnd) { InvalidateRect(hwnd, nullptr, TRUE); }

// The width is read from the header each time, so a dragged divider needs no copying back. Without
// a header, or for an index the header rejects, the width is 0.
int ColumnWidth(const ListState* s, int col)
{
  if (!s->header)
    return 0;
  HDITEMW item{};
  item.mask = HDI_WIDTH;
  if (!SendMessageW(s->header, HDM_GETITEMW, static_cast<WPARAM>(col), reinterpret_cast<LPARAM>(&item)))
    return 0;
  return item.cxy;
}

int ColumnsWidth(const ListState* s)
{
  int w = 0;
  for (int c = 0; c < static_cast<int>(s->cols.size()); ++c)
    w += ColumnWidth(s, c);
  return w;
}

RECT Client(HWND hwnd)
{
  RECT rc;
  GetClientRect(hwnd, &rc);
  return rc;
}

// Icon view: cells left to right, then down.
int IconCellWidth(const ListState* s) { return s->spacing.cx > 0 ? s->spacing.cx : kIconCellWidth; }

// 32 is the icon height assumed when there is no large image list.
int IconHeight(const ListState* s)
{
  int cx = 32, cy = 32;
  if (s->normal)
    ImageList_GetIconSize(s->normal, &cx, &cy);
  return cy;
}

int IconCellHeight(const ListState* s)
{
  if (s->spacing.cy > 0)
    return s->spacing.cy;
  // Room for two label lines. IconLabelOf starts the label 4 pixels under the icon, so 2 of these
  // 6 are left over.
  return IconHeight(s) + 6 + 2 * LineHeight(s->font);
}

// At least 1 even in a window narrower than a cell, because other code divides by it.
int IconColumns(HWND hwnd, const ListState* s)
{
  return std::max(1, static_cast<int>(Client(hwnd).right / IconCellWidth(s)));
}

int RowsTop(const ListState* s) { return s->headerHeight; }

// Counts whole rows only: a client 200 high with a 24 pixel header and 20 pixel rows gives 176 /
// 20 = 8. In icon view it is the rows of cells times the columns. It is at least 1, so paging
// always moves.
int PerPage(HWND hwnd, const ListState* s)
{
  RECT rc = Client(hwnd);
  if (Report(hwnd))
    return std::max(1, (rc.bottom - RowsTop(s)) / std::max(1, s->itemHeight));
  return std::max(1, rc.bottom / std::max(1, IconCellHeight(s))) * IconColumns(hwnd, s);
}

void UpdateScrollBar(HWND hwnd, ListState* s)
{
  int page = PerPage(hwnd, s);
  int step = Report(hwnd) ? 1 : IconColumns(hwnd, s);
  // The furthest top that still fills the page, rounded up to a whole row of cells so that the
  // last items come into view. In icon view with 10 items, a page of 6 and 3 columns, 10 - 6 = 4
  // becomes 6.
  int maxTop = std::max(0, Count(s) - page);
  maxTop = (maxTop + step - 1) / step * step;
  // Brings top back into range even without a scroll bar. The scrolling code relies on this and
  // sets top without testing it.
  s->top = std::clamp(s->top, 0, maxTop);
  if (!(Style(hwnd) & WS_VSCROLL))
    return;
  // The range ends at the last item and the page is given apart, so the thumb's size shows the
  // visible share and its furthest position is the count less the page.
  SCROLLINFO si{sizeof(SCROLLINFO),
                SIF_RANGE | SIF_PAGE | SIF_POS,
                0,
                std::max(0, Count(s) - 1),
                static_cast<UINT>(page),
                s->top,
                0};
  SetScrollInfo(hwnd, SB_VERT, &si, TRUE);
}

void Changed(HWND hwnd, ListState* s)
{
  UpdateScrollBar(hwnd, s);
  Redraw(hwnd);
}

void LayoutHeader(HWND hwnd, ListState* s)
{
  if (!s->header)
    return;
  bool shown = Report(hwnd) && !(Style(hwnd) & LVS_NOCOLUMNHEADER);
  // headerHeight must be cleared with the hiding, or rows and hit tests would stay shifted down.
  if (!shown) {
    ShowWindow(s->header, SW_HIDE);
    s->headerHeight = 0;
    return;
  }
  RECT rc = Client(hwnd);
  WINDOWPOS wp{};
  HDLAYOUT layout{&rc, &wp};
  // The header works out its own place from its font and puts it in wp without moving itself; the
  // next call applies it. The changed rc is not used.
  SendMessageW(s->header, HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(&layout));
  SetWindowPos(s->header, nullptr, wp.x, wp.y, wp.cx, wp.cy, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  s->headerHeight = wp.cy;
}

// Must run again after a change of font, small image list or check box style. The row takes the
// tallest of text, image and box.
void ComputeItemHeight(ListState* s)
{
  int h = LineHeight(s->font) + 4;
  if (s->small) {
    int cx = 0, cy = 0;
    ImageList_GetIconSize(s->small, &cx, &cy);
    h = std::max(h, cy + 1);
  }
  if (CheckBoxes(s))
    h = std::max(h, kCheckSize + 3);
  s->itemHeight = h;
}

// Bounds of item i (the whole row in report view, the cell in icon view).
RECT ItemBounds(HWND hwnd, const ListState* s, int i)
{
  if (Report(hwnd)) {
    // With top 5, a 24 pixel header and 20 pixel rows, item 7 starts at 24 + 2 * 20 = 64. Items
    // above top come out above the rows.
    int y = RowsTop(s) + (i - s->top) * s->itemHeight;
    return RECT{0, y, ColumnsWidth(s), y + s->itemHeight};
  }
  int cols = IconColumns(hwnd, s);
  // Counted from the first visible item. With 4 columns and top 4, item 9 gives k = 5: column 1 of
  // the second visible row.
  int k = i - s->top;
  int x = (k % cols) * IconCellWidth(s);
  int y = (k / cols) * IconCellHeight(s);
  return RECT{x, y, x + IconCellWidth(s), y + IconCellHeight(s)};
}

// In icon view the whole cell is returned whatever sub is. In report view a sub past the last
// column gives an empty rectangle, as its width is 0.
RECT SubItemBounds(HWND hwnd, const ListState* s, int i, int sub)
{
  RECT r = ItemBounds(hwnd, s, i);
  if (!Report(hwnd))
    return r;
  int x = 0;
  for (int c = 0; c < sub && c < static_cast<int>(s->cols.size()); ++c)
    x += ColumnWidth(s, c);
  r.left = x;
  r.right = x + ColumnWidth(s, sub);
  return r;
}

// Parts of column 0 in report view: state box, small image, label.
struct FirstColumn {
  RECT stateBox, icon, label;
};

// Lays the parts out left to right; a part that is not in use gets zero width and so is never hit.
// With r.left 0, indent 1, check boxes and 16 pixel images, the box is 18 to 34, the icon 34 to
// 52, and the label starts at 52. i must be valid.
FirstColumn FirstColumnParts(HWND hwnd, const ListState* s, int i)
{
  RECT r = SubItemBounds(hwnd, s, i, 0);
  FirstColumn f{r, r, r};
  int x = r.left + 2 + s->rows[static_cast<size_t>(i)].indent * 16;
  f.stateBox.left = f.stateBox.right = x;
  if (CheckBoxes(s) || s->stateImages) {
    f.stateBox.right = x + kCheckSize + 3;
    x = f.stateBox.right;
  }
  f.icon.left = f.icon.right = x;
  if (s->small) {
    int cx = 0, cy = 0;
    ImageList_GetIconSize(s->small, &cx, &cy);
    f.icon.right = x + cx + 2;
    x = f.icon.right;
  }
  f.label.left = x;
  // In a narrow column the label becomes empty and never has its right edge left of its left.
  f.label.right = std::max(x, r.right);
  return f;
}

LRESULT SendNotify(HWND hwnd, NMHDR* hdr, UINT code)
{
  hdr->code = code;
  return win::user::SendNotifyToParent(hwnd, hdr);
}

std::u16string TextOf(HWND hwnd, ListState* s, int i, int sub)
{
  // i must be valid on entry; sub may lie beyond the stored texts. Stored text is returned at
  // once, while callback cells and owner-data lists send LVN_GETDISPINFO to the parent.
  Row& row = s->rows[static_cast<size_t>(i)];
  bool owner = OwnerData(hwnd);
  if (sub < 0 || (!owner && sub >= static_cast<int>(row.subs.size())))
    return {};
  if (!owner && !row.subs[static_cast<size_t>(sub)].callback)
    return row.subs[static_cast<size_t>(sub)].text;
  NMLVDISPINFOW info{};
  WCHAR buffer[260] = {};
  info.item.mask = LVIF_TEXT;
  info.item.iItem = i;
  info.item.iSubItem = sub;
  // The parent may fill this buffer or point pszText at a string of its own, so the text is read
  // through pszText afterwards.
  info.item.pszText = buffer;
  info.item.cchTextMax = 260;
  info.item.lParam = row.param;
  SendNotify(hwnd, &info.hdr, LVN_GETDISPINFOW);
  // The parent may have deleted rows while answering, so row is not used from here on.
  if (!Valid(s, i))
    return {};
  std::u16string text = info.item.pszText ? ToString(info.item.pszText) : std::u16string();
  // LVIF_DI_SETITEM in the answer asks the list to keep the text: the cell stops being a callback
  // and the parent is not asked again. An owner-data list has nowhere to keep it.
  if ((info.item.mask & LVIF_DI_SETITEM) && !owner) {
    SubItem& si = s->rows[static_cast<size_t>(i)].subs[static_cast<size_t>(sub)];
    si.text = text;
    si.callback = false;
  }
  return text;
}

int ImageOf(HWND hwnd, ListState* s, int i)
{
  Row& row = s->rows[static_cast<size_t>(i)];
  if (row.image != I_IMAGECALLBACK && !OwnerData(hwnd))
    return row.image;
  NMLVDISPINFOW info{};
  info.item.mask = LVIF_IMAGE;
  info.item.iItem = i;
  info.item.lParam = row.param;
  SendNotify(hwnd, &info.hdr, LVN_GETDISPINFOW);
  // Stays 0, the first image, when the parent does not fill it in.
  return info.item.iImage;
}

// Changes the state bits of one item with the notifications around it.
bool SetState(HWND hwnd, ListState* s, int i, UINT state, UINT mask)
{
  Row& row = s->rows[static_cast<size_t>(i)];
  UINT old = row.state;
  // Bits outside mask keep their value. From selected and focused, state 0 with mask LVIS_SELECTED
  // leaves the item focused.
  UINT now = (old & ~mask) | (state & mask);
  // No change means no notification, so callers may set bits that are already set.
  if (now == old)
    return true;
  NMLISTVIEW nm{};
  nm.iItem = i;
  nm.uNewState = now;
  nm.uOldState = old;
  nm.uChanged = LVIF_STATE;
  nm.lParam = row.param;
  if (SendNotify(hwnd, &nm.hdr, LVN_ITEMCHANGING))
    return false;
  // The LVN_ITEMCHANGING handler may have removed the item; the row is then looked up again by
  // index, because the reference may be stale.
  if (!Valid(s, i))
    return false;
  s->rows[static_cast<size_t>(i)].state = now;
  Redraw(hwnd);
  SendNotify(hwnd, &nm.hdr, LVN_ITEMCHANGED);
  return true;
}

bool SetStateAll(HWND hwnd, ListState* s, UINT state, UINT mask)
{
  bool ok = true;
  // SetState stands before ok in the condition so that it still runs after a refusal. One refused
  // item makes the result false but does not stop the rest.
  for (int i = 0; i < Count(s); ++i)
    ok = SetState(hwnd, s, i, state, mask) && ok;
  return ok;
}

void EnsureVisible(HWND hwnd, ListState* s, int i)
{
  if (!Valid(s, i))
    return;
  int page = PerPage(hwnd, s);
  int step = Report(hwnd) ? 1 : IconColumns(hwnd, s);
  // Scrolls as little as needed, in whole rows of cells. In report view with a page of 10 and top
  // 0, item 12 gives top 12 - 10 + 1 = 3. In icon view with a page of 12 and 4 columns, item 13
  // gives (13 - 12 + 4) / 4 * 4 = 4.
  if (i < s->top)
    s->top = i / step * step;
  else if (i >= s->top + page)
    s->top = (i - page + step) / step * step;
  Changed(hwnd, s);
}

// Focus and selection on one item, as a plain click or arrow key does.
void SelectOnly(HWND hwnd, ListState* s, int i)
{
  // The other items are cleared first, so two items do not hold the focus at once. The count is
  // read on each pass because handlers may delete rows, and i is tested again after the loop for
  // the same reason.
  for (int k = 0; k < Count(s); ++k)
    if (k != i && (s->rows[static_cast<size_t>(k)].state & (LVIS_SELECTED | LVIS_FOCUSED)))
      SetState(hwnd, s, k, 0, LVIS_SELECTED | LVIS_FOCUSED);
  if (Valid(s, i)) {
    SetState(hwnd, s, i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    // A later Shift click extends the selection from this item.
    s->mark = i;
    EnsureVisible(hwnd, s, i);
  }
}

// The focus is stored only in the rows' state bits, so finding it means a scan; -1 means that no
// item has it.
int Focused(const ListState* s)
{
  for (int i = 0; i < Count(s); ++i)
    if (s->rows[static_cast<size_t>(i)].state & LVIS_FOCUSED)
      return i;
  return -1;
}

void ToggleCheck(HWND hwnd, ListState* s, int i)
{
  // Anything but 2 turns into 2, so an item with no state image yet becomes checked. The change
  // goes through SetState, so the parent can refuse it.
  UINT image = (s->rows[static_cast<size_t>(i)].state & LVIS_STATEIMAGEMASK) >> 12;
  SetState(hwnd, s, i, INDEXTOSTATEIMAGEMASK(image == 2 ? 1u : 2u), LVIS_STATEIMAGEMASK);
}

void HitTest(HWND hwnd, ListState* s, LVHITTESTINFO* hit, bool subItems)
{
  hit->iItem = -1;
  hit->iSubItem = 0;
  RECT rc = Client(hwnd);
  POINT pt = hit->pt;
  UINT out = 0;
  // Outside flags can combine, as below and to the right. The header's strip counts as above,
  // since rows start under it.
  if (pt.y < RowsTop(s))
    out |= LVHT_ABOVE;
  if (pt.y >= rc.bottom)
    out |= LVHT_BELOW;
  if (pt.x < 0)
    out |= LVHT_TOLEFT;
  if (pt.x >= rc.right)
    out |= LVHT_TORIGHT;
  if (out) {
    hit->flags = out;
    return;
  }
  hit->flags = LVHT_NOWHERE;
  if (Report(hwnd)) {
    // With a 24 pixel header, 20 pixel rows and top 5, y = 70 gives 5 + 46 / 20 = 7.
    int i = s->top + (pt.y - RowsTop(s)) / std::max(1, s->itemHeight);
    if (!Valid(s, i))
      return;
    int x = 0, sub = -1;
    for (int c = 0; c < static_cast<int>(s->cols.size()); ++c) {
      int w = ColumnWidth(s, c);
      if (pt.x >= x && pt.x < x + w)
        sub = c;
      x += w;
    }
    // Right of the last column there is no item, even with full-row select.
    if (sub < 0)
      return;
    // Without full-row select only the first column is the item.
    if (sub > 0 && !subItems && !(s->exStyle & LVS_EX_FULLROWSELECT))
      return;
    FirstColumn f = FirstColumnParts(hwnd, s, i);
    hit->iItem = i;
    // Callers that did not ask for sub-items see 0, even when full-row select let another column
    // count as the item.
    hit->iSubItem = subItems ? sub : 0;
    if (sub == 0 && pt.x < f.stateBox.right && pt.x >= f.stateBox.left)
      hit->flags = LVHT_ONITEMSTATEICON;
    else if (sub == 0 && pt.x < f.icon.right && pt.x >= f.icon.left)
      hit->flags = LVHT_ONITEMICON;
    else
      hit->flags = LVHT_ONITEMLABEL;
    return;
  }
  int cols = IconColumns(hwnd, s);
  int col = pt.x / IconCellWidth(s);
  // The strip at the right, too narrow for another cell, belongs to no item.
  if (col >= cols)
    return;
  int i = s->top + (pt.y / IconCellHeight(s)) * cols + col;
  if (!Valid(s, i))
    return;
  hit->iItem = i;
  RECT b = ItemBounds(hwnd, s, i);
  // The icon part reaches down to where IconLabelOf starts the label, so each point of the cell is
  // one or the other.
  hit->flags = pt.y < b.top + IconHeight(s) + 4 ? LVHT_ONITEMICON : LVHT_ONITEMLABEL;
}

// The modifier keys are read from the keyboard state at the time of the call.
LRESULT NotifyActivate(HWND hwnd, UINT code, const LVHITTESTINFO& hit, POINT pt)
{
  NMITEMACTIVATE nm{};
  nm.iItem = hit.iItem;
  nm.iSubItem = hit.iSubItem;
  nm.ptAction = pt;
  if (GetKeyState(VK_SHIFT) < 0)
    nm.uKeyFlags |= 0x0004;  // LVKF_SHIFT
  if (GetKeyState(VK_CONTROL) < 0)
    nm.uKeyFlags |= 0x0002;  // LVKF_CONTROL
  return SendNotify(hwnd, &nm.hdr, code);
}

void OnButton(HWND hwnd, ListState* s, UINT msg, WPARAM wParam, LPARAM lParam)
{
  if (GetFocus() != hwnd)
    SetFocus(hwnd);
  POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  // Two hit tests on one point: hit names the cell under the mouse for the notification, itemHit
  // names the item the press acts on. Without full-row select, a press in column 2 reports that
  // cell but acts as a press beside the items.
  LVHITTESTINFO hit{};
  hit.pt = pt;
  HitTest(hwnd, s, &hit, true);
  LVHITTESTINFO itemHit{};
  itemHit.pt = pt;
  HitTest(hwnd, s, &itemHit, false);
  int i = itemHit.iItem;
  if (msg == WM_LBUTTONDOWN) {
    bool single = (Style(hwnd) & LVS_SINGLESEL) != 0;
    if (i < 0) {
      // A plain press on empty space clears the selection; the focused item keeps its focus. With
      // Ctrl or Shift held nothing changes.
      if (!(wParam & (MK_CONTROL | MK_SHIFT)))
        SetStateAll(hwnd, s, 0, LVIS_SELECTED);
    } else if ((itemHit.flags & LVHT_ONITEMSTATEICON) && CheckBoxes(s)) {
      // Ticking the box leaves selection, focus and mark alone.
      ToggleCheck(hwnd, s, i);
    } else if (!single && (wParam & MK_CONTROL)) {
      // Ctrl flips the selection of this item, keeps the others selected, and moves focus and mark
      // here.
      bool on = (s->rows[static_cast<size_t>(i)].state & LVIS_SELECTED) != 0;
      int old = Focused(s);
      if (old >= 0 && old != i)
        SetState(hwnd, s, old, 0, LVIS_FOCUSED);
      SetState(hwnd, s, i, (on ? 0 : LVIS_SELECTED) | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
      s->mark = i;
    } else if (!single && (wParam & MK_SHIFT) && Valid(s, s->mark)) {
      // Shift selects everything between the mark and i and clears the rest. The mark stays, so a
      // second Shift click starts from the same end: mark 5 and a press on 2 select 2 to 5.
      int a = std::min(s->mark, i), b = std::max(s->mark, i);
      for (int k = 0; k < Count(s); ++k)
        SetState(hwnd, s, k, (k >= a && k <= b ? LVIS_SELECTED : 0) | (k == i ? LVIS_FOCUSED : 0),
                 LVIS_SELECTED | LVIS_FOCUSED);
    } else {
      SelectOnly(hwnd, s, i);
    }
    // The handlers called above may have destroyed the window.
    if (IsWindow(hwnd))
      NotifyActivate(hwnd, NM_CLICK, hit, pt);
  } else if (msg == WM_LBUTTONDBLCLK) {
    NotifyActivate(hwnd, NM_DBLCLK, hit, pt);
  } else if (msg == WM_RBUTTONDOWN) {
    // A right press on an item that is already selected keeps a multiple selection; any other item
    // becomes the only one selected.
    if (i >= 0 && !(s->rows[static_cast<size_t>(i)].state & LVIS_SELECTED))
      SelectOnly(hwnd, s, i);
    if (IsWindow(hwnd))
      NotifyActivate(hwnd, NM_RCLICK, hit, pt);
  }
}

void OnKey(HWND hwnd, ListState* s, WPARAM vk)
{
  NMLVKEYDOWN kd{};
  kd.wVKey = static_cast<WORD>(vk);
  // The parent hears of the key before the list acts on it, and may destroy the window or empty
  // the list, hence the test that follows.
  SendNotify(hwnd, &kd.hdr, LVN_KEYDOWN);
  if (!IsWindow(hwnd) || Count(s) == 0)
    return;
  int cur = Focused(s);
  int last = Count(s) - 1;
  int page = PerPage(hwnd, s);
  // Up and Down move by a whole row of cells in icon view and by one item in report view.
  int step = Report(hwnd) ? 1 : IconColumns(hwnd, s);
  int to = -2;
  switch (vk) {
  case VK_DOWN:
    to = cur < 0 ? 0 : cur + step;
    break;
  case VK_UP:
    to = cur < 0 ? 0 : cur - step;
    break;
  case VK_RIGHT:
    if (!Report(hwnd))
      to = cur + 1;
    break;
  case VK_LEFT:
    if (!Report(hwnd))
      to = cur - 1;
    break;
  case VK_HOME:
    to = 0;
    break;
  case VK_END:
    to = last;
    break;
  case VK_NEXT:
    // A page less one row, so that one row stays as a landmark: with a page of 10 in report view,
    // Page Down goes from item 0 to item 9.
    to = cur + page - step;
    break;
  case VK_PRIOR:
    to = cur - page + step;
    break;
  case VK_SPACE:
    // With check boxes, Space flips the box of the focused item; otherwise it selects that item.
    if (cur >= 0 && CheckBoxes(s))
      ToggleCheck(hwnd, s, cur);
    else if (cur >= 0)
      SetState(hwnd, s, cur, LVIS_SELECTED, LVIS_SELECTED);
    return;
  case VK_RETURN: {
    NMHDR hdr{};
    SendNotify(hwnd, &hdr, NM_RETURN);
    return;
  }
  default:
    return;
  }
  if (to == -2)
    return;
  // Moves past either end stop at the first or last item. SelectOnly also sets the mark and
  // scrolls the item into view.
  SelectOnly(hwnd, s, std::clamp(to, 0, last));
}

void DrawCheck(HDC dc, const RECT& box, bool checked)
{
  // Centres the box: in a cell from 0 to 17 it starts at (17 - 13) / 2 = 2.
  int y = (box.top + box.bottom - kCheckSize) / 2;
  RECT r{box.left + 1, y, box.left + 1 + kCheckSize, y + kCheckSize};
  FillSolid(dc, r, RGB(255, 255, 255));
  FrameSolid(dc, r, RGB(0, 0, 0));
  if (!checked)
    return;
  HPEN pen = CreatePen(PS_SOLID, 2, RGB(0, 0, 0));
  {
    // The inner block ends the life of p before the pen is deleted, as a pen must not be deleted
    // while a DC has it selected.
    Selected p(dc, pen);
    MoveToEx(dc, r.left + 3, r.top + 6, nullptr);
    LineTo(dc, r.left + 5, r.top + 9);
    LineTo(dc, r.left + 10, r.top + 3);
  }
  DeleteObject(pen);
}

// Icon view: the label under the icon, wrapped between words into the
// cell's width. It shows as many lines as the cell holds, the last one
// ending in "..." when the text goes on; the focused item of a focused list
// shows its label whole, over the cells below.
struct IconLabel {
  RECT rect{};
  std::vector<std::u16string> lines;
  // Set when the lines need more height than the cell has; rect has then been made taller to
  // match.
  bool whole = false;  // grown past the cell
};

int TextWidth(HFONT font, const std::u16string& text) { return TextExtent(font, text).cx; }

// Takes characters off the end until the text fits together with the dots. When nothing fits, the
// dots alone are returned, even if they are wider than width.
std::u16string WithEllipsis(HFONT font, std::u16string text, int width)
{
  while (!text.empty() && TextWidth(font, text + u"...") > width)
    text.pop_back();
  while (!text.empty() && text.back() == u' ')
    text.pop_back();
  return text + u"...";
}

// Builds each line word by word and starts a new one when the next word would pass width. Runs of
// spaces shrink to one. A single word wider than width still gets a line, which IconLabelOf
// shortens. If "My long" fits and "My long file" does not, the result is "My long" and "file".
std::vector<std::u16string> WrapBetweenWords(HFONT font, const std::u16string& text, int width)
{
  std::vector<std::u16string> lines;
  std::u16string line;
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = text.find_first_of(u" \n", at);
    if (end == std::u16string::npos)
      end = text.size();
    std::u16string word = text.substr(at, end - at);
    if (!word.empty()) {
      std::u16string longer = line.empty() ? word : line + u" " + word;
      if (line.empty() || TextWidth(font, longer) <= width) {
        line = longer;
      } else {
        lines.push_back(line);
        line = word;
      }
    }
    // A line feed ends the line even when it is empty, so blank lines in the text survive.
    if (end < text.size() && text[end] == u'\n') {
      lines.push_back(line);
      line.clear();
    }
    at = end + 1;
  }
  // An empty text still gives one empty line, so callers may use back() without a test.
  if (!line.empty() || lines.empty())
    lines.push_back(line);
  return lines;
}

IconLabel IconLabelOf(HWND hwnd, ListState* s, int i, int iconHeight)
{
  RECT b = ItemBounds(hwnd, s, i);
  IconLabel label;
  label.rect = RECT{b.left + 1, b.top + iconHeight + 4, b.right - 1, b.bottom};
  const int width = label.rect.right - label.rect.left;
  const int lineHeight = std::max(1, LineHeight(s->font));
  HFONT font = s->font;
  label.lines = WrapBetweenWords(font, TextOf(hwnd, s, i, 0), width);
  // Asking for the text may have run parent code that removed the item; the caller tests again and
  // drops this label.
  if (!Valid(s, i))
    return label;
  const bool focused = s->focused && (s->rows[static_cast<size_t>(i)].state & LVIS_FOCUSED);
  // Whole lines that fit, at least one. In a default cell with 16 pixel lines the label is 2 + 2 *
  // 16 = 34 high, so 34 / 16 = 2.
  const size_t room = static_cast<size_t>(std::max(1, (label.rect.bottom - label.rect.top) / lineHeight));
  if (!focused && label.lines.size() > room) {
    std::u16string rest;
    for (size_t k = room - 1; k < label.lines.size(); ++k)
      rest += (rest.empty() ? u"" : u" ") + label.lines[k];
    label.lines.resize(room);
    label.lines.back() = WithEllipsis(font, rest, width);
  }
  // Catches single words wider than the cell, in a label shown whole as well.
  for (std::u16string& line : label.lines)
    if (TextWidth(font, line) > width)
      line = WithEllipsis(font, line, width);
  const int height = lineHeight * static_cast<int>(label.lines.size());
  label.whole = height > label.rect.bottom - label.rect.top;
  if (label.whole)
    label.rect.bottom = label.rect.top + height;
  return label;
}

void DrawIconLabel(HDC dc, const IconLabel& label, int lineHeight, bool selected, COLORREF fg, COLORREF bk)
{
  if (selected)
    FillSolid(dc, label.rect, GetSysColor(COLOR_HIGHLIGHT));
  else if (label.whole)
    FillSolid(dc, label.rect, bk);
  SetTextColor(dc, selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : fg);
  SetBkMode(dc, TRANSPARENT);
  RECT line = label.rect;
  for (const std::u16string& text : label.lines) {
    line.bottom = line.top + lineHeight;
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &line,
              DT_CENTER | DT_SINGLELINE | DT_NOPREFIX | (label.whole ? DT_NOCLIP : 0));
    line.top = line.bottom;
  }
}

// Works out what is to be shown, which can be less than what is stored: a list without the focus
// hides its selection unless LVS_SHOWSELALWAYS is set, and hides the focus mark in any case.
UINT ItemStateBits(HWND hwnd, const ListState* s, const Row& row)
{
  UINT st = 0;
  bool showSel = s->focused || (Style(hwnd) & LVS_SHOWSELALWAYS);
  if ((row.state & LVIS_SELECTED) && showSel)
    st |= CDIS_SELECTED;
  if ((row.state & LVIS_FOCUSED) && s->focused)
    st |= CDIS_FOCUS;
  if (!IsWindowEnabled(hwnd))
    st |= CDIS_DISABLED;
  return st;
}

struct Custom {
  bool items = false;  // the parent asked for item stages
  bool post = false;   // and for the post-paint stage
};

// cd goes both ways: the parent may change colours and state bits in it, and callers read them
// back after the call.
LRESULT CustomDraw(HWND hwnd, NMLVCUSTOMDRAW& cd, DWORD stage)
{
  cd.nmcd.dwDrawStage = stage;
  return SendNotify(hwnd, &cd.nmcd.hdr, NM_CUSTOMDRAW);
}

void DrawSubItem(HWND hwnd, HDC dc, ListState* s, int i, int sub, const RECT& cell, COLORREF fg, COLORREF bg,
                 bool selected, bool fullRow)
{
  const Row& row = s->rows[static_cast<size_t>(i)];
  RECT textRect = cell;
  if (sub == 0) {
    FirstColumn f = FirstColumnParts(hwnd, s, i);
    UINT stateImage = (row.state & LVIS_STATEIMAGEMASK) >> 12;
    // A state image list takes precedence over the built-in check box; state image 0 draws
    // neither.
    if (s->stateImages && stateImage > 0) {
      int cx = 0, cy = 0;
      ImageList_GetIconSize(s->stateImages, &cx, &cy);
      ImageList_Draw(s->stateImages, static_cast<int>(stateImage), dc, f.stateBox.left,
                     (cell.top + cell.bottom - cy) / 2, ILD_TRANSPARENT);
    } else if (CheckBoxes(s) && stateImage > 0) {
      DrawCheck(dc, f.stateBox, stateImage == 2);
    }
    if (s->small) {
      int image = ImageOf(hwnd, s, i);
      int cx = 0, cy = 0;
      ImageList_GetIconSize(s->small, &cx, &cy);
      if (image >= 0)
        ImageList_Draw(s->small, image, dc, f.icon.left, (cell.top + cell.bottom - cy) / 2, ILD_TRANSPARENT);
    }
    // The fill below starts at the label, so the background of box and icon is left as the caller
    // painted it.
    textRect.left = f.label.left;
  }
  RECT fill = textRect;
  // Without full-row select only column 0 shows the selection. A list without the focus uses the
  // button colour and keeps the normal text colour.
  if (selected && (fullRow || sub == 0)) {
    FillSolid(dc, fill, s->focused ? GetSysColor(COLOR_HIGHLIGHT) : GetSysColor(COLOR_BTNFACE));
    SetTextColor(dc, s->focused ? GetSysColor(COLOR_HIGHLIGHTTEXT) : fg);
  } else {
    // CLR_NONE means no fill: what is already on the DC stays visible behind the text.
    if (bg != CLR_NONE)
      FillSolid(dc, fill, bg);
    SetTextColor(dc, fg);
  }
  // May ask the parent, who may delete rows. The caller makes the same test after this function
  // returns.
  std::u16string text = TextOf(hwnd, s, i, sub);
  if (!Valid(s, i))
    return;
  int fmt = sub < static_cast<int>(s->cols.size()) ? s->cols[static_cast<size_t>(sub)].fmt : LVCFMT_LEFT;
  UINT align = (fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_RIGHT    ? DT_RIGHT
               : (fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_CENTER ? DT_CENTER
                                                             : DT_LEFT;
  // The 6 pixels on each side are the 12 that SetColumnWidth adds to a measured text.
  RECT tr{textRect.left + (sub == 0 ? 2 : 6), textRect.top, textRect.right - 6, textRect.bottom};
  SetBkMode(dc, TRANSPARENT);
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &tr,
            DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS | align);
}

void PaintReport(HWND hwnd, HDC dc, ListState* s, Custom custom, COLORREF bk)
{
  RECT rc = Client(hwnd);
  COLORREF defaultFg = Or(s->text, GetSysColor(COLOR_WINDOWTEXT));
  // Only CLR_DEFAULT is replaced. CLR_NONE is kept, because DrawSubItem reads it as "no fill".
  COLORREF defaultBg = s->textBk == CLR_DEFAULT ? bk : s->textBk;
  bool fullRow = (s->exStyle & LVS_EX_FULLROWSELECT) != 0;
  int ncols = std::max(1, static_cast<int>(s->cols.size()));
  HFONT baseFont = s->font ? s->font : DefaultFont();
  for (int i = s->top; i < Count(s); ++i) {
    RECT bounds = ItemBounds(hwnd, s, i);
    if (bounds.top >= rc.bottom)
      break;
    NMLVCUSTOMDRAW cd{};
    cd.nmcd.hdc = dc;
    cd.nmcd.rc = bounds;
    cd.nmcd.dwItemSpec = static_cast<DWORD_PTR>(i);
    cd.nmcd.uItemState = ItemStateBits(hwnd, s, s->rows[static_cast<size_t>(i)]);
    cd.nmcd.lItemlParam = s->rows[static_cast<size_t>(i)].param;
    cd.clrText = defaultFg;
    cd.clrTextBk = defaultBg;
    LRESULT itemAnswer = CDRF_DODEFAULT;
    // Each row starts from the list's font, since a custom draw handler may have left its own font
    // in the DC for the row before.
    SelectObject(dc, baseFont);
    if (custom.items) {
      itemAnswer = CustomDraw(hwnd, cd, CDDS_ITEMPREPAINT);
      if (!Valid(s, i))
        return;
      // The parent has drawn the row itself; its sub-items, focus mark and post-paint stage are
      // skipped too.
      if (itemAnswer & CDRF_SKIPDEFAULT)
        continue;
    }
    // The parent may clear CDIS_SELECTED to have its colours shown.
    bool selected = (cd.nmcd.uItemState & CDIS_SELECTED) != 0;
    COLORREF itemFg = Or(cd.clrText, defaultFg);
    COLORREF itemBg = cd.clrTextBk == CLR_DEFAULT ? defaultBg : cd.clrTextBk;
    // Whatever font the item stage left selected becomes the row's font and is put back for cells
    // that bring none of their own.
    HGDIOBJ itemFont = GetCurrentObject(dc, OBJ_FONT);
    // Painted across all columns before the cells, so that the parts around icons and boxes are
    // highlighted too.
    if (selected && fullRow) {
      RECT row = bounds;
      FillSolid(dc, row, s->focused ? GetSysColor(COLOR_HIGHLIGHT) : GetSysColor(COLOR_BTNFACE));
    }
    for (int c = 0; c < ncols; ++c) {
      RECT cell = s->cols.empty() ? bounds : SubItemBounds(hwnd, s, i, c);
      if (cell.right <= cell.left)
        continue;
      COLORREF fg = itemFg, bg = itemBg;
      if (custom.items && (itemAnswer & CDRF_NOTIFYSUBITEMDRAW)) {
        // A copy for each cell, so colours set for one do not carry over to the next.
        NMLVCUSTOMDRAW sc = cd;
        sc.nmcd.rc = cell;
        sc.iSubItem = c;
        sc.clrText = itemFg;
        sc.clrTextBk = itemBg;
        SelectObject(dc, itemFont);
        LRESULT r = CustomDraw(hwnd, sc, CDDS_ITEMPREPAINT | CDDS_SUBITEM);
        if (!Valid(s, i))
          return;
        if (r & CDRF_SKIPDEFAULT)
          continue;
        fg = Or(sc.clrText, itemFg);
        bg = sc.clrTextBk == CLR_DEFAULT ? itemBg : sc.clrTextBk;
        // Without CDRF_NEWFONT in the answer, a font the handler left selected is replaced by the
        // row's.
        if (!(r & CDRF_NEWFONT))
          SelectObject(dc, itemFont);
      } else {
        SelectObject(dc, itemFont);
      }
      DrawSubItem(hwnd, dc, s, i, c, cell, fg, bg, selected, fullRow);
      if (!Valid(s, i))
        return;
    }
    if ((cd.nmcd.uItemState & CDIS_FOCUS) && s->focused) {
      RECT focus = bounds;
      // Without full-row select the focus mark goes round the label of column 0 only.
      if (!fullRow) {
        focus = SubItemBounds(hwnd, s, i, 0);
        focus.left = FirstColumnParts(hwnd, s, i).label.left;
      }
      DrawFocusRect(dc, &focus);
    }
    if (custom.items && (itemAnswer & CDRF_NOTIFYPOSTPAINT))
      CustomDraw(hwnd, cd, CDDS_ITEMPOSTPAINT);
  }
  // Puts back the list's font in case the last handler left another one selected.
  SelectObject(dc, baseFont);
  // Drawn last, so the lines lie over row fills, and they run on below the last item to the bottom
  // of the window. Each takes the last pixel of its column or row.
  if (s->exStyle & LVS_EX_GRIDLINES) {
    COLORREF grid = GetSysColor(COLOR_BTNFACE);
    int x = 0;
    for (int c = 0; c < static_cast<int>(s->cols.size()); ++c) {
      x += ColumnWidth(s, c);
      FillSolid(dc, RECT{x - 1, RowsTop(s), x, rc.bottom}, grid);
    }
    int w = ColumnsWidth(s);
    for (int y = RowsTop(s) + s->itemHeight - 1; y < rc.bottom; y += s->itemHeight)
      FillSolid(dc, RECT{0, y, w, y + 1}, grid);
  }
}

void PaintIcons(HWND hwnd, HDC dc, ListState* s, Custom custom)
{
  RECT rc = Client(hwnd);
  COLORREF defaultFg = Or(s->text, GetSysColor(COLOR_WINDOWTEXT));
  COLORREF bk = Or(s->bk, GetSysColor(COLOR_WINDOW));
  struct Grown {
    IconLabel label;
    bool selected, focus;
    COLORREF fg;
  };
  // Holds a label that must wait until the loop has painted the cells it overlaps.
  std::optional<Grown> grown;
  const int lineHeight = std::max(1, LineHeight(s->font));
  for (int i = s->top; i < Count(s); ++i) {
    RECT b = ItemBounds(hwnd, s, i);
    if (b.top >= rc.bottom)
      break;
    NMLVCUSTOMDRAW cd{};
    cd.nmcd.hdc = dc;
    cd.nmcd.rc = b;
    cd.nmcd.dwItemSpec = static_cast<DWORD_PTR>(i);
    cd.nmcd.uItemState = ItemStateBits(hwnd, s, s->rows[static_cast<size_t>(i)]);
    cd.nmcd.lItemlParam = s->rows[static_cast<size_t>(i)].param;
    cd.clrText = defaultFg;
    cd.clrTextBk = CLR_DEFAULT;
    LRESULT answer = custom.items ? CustomDraw(hwnd, cd, CDDS_ITEMPREPAINT) : CDRF_DODEFAULT;
    if (!Valid(s, i))
      return;
    if (answer & CDRF_SKIPDEFAULT)
      continue;
    int cx = 32, cy = 32;
    if (s->normal)
      ImageList_GetIconSize(s->normal, &cx, &cy);
    int image = ImageOf(hwnd, s, i);
    // Centred in the cell: a 32 pixel icon in a 76 pixel cell starts (76 - 32) / 2 = 22 from its
    // left edge.
    if (s->normal && image >= 0)
      ImageList_Draw(s->normal, image, dc, (b.left + b.right - cx) / 2, b.top + 2, ILD_TRANSPARENT);
    IconLabel label = IconLabelOf(hwnd, s, i, cy);
    if (!Valid(s, i))
      return;
    bool selected = (cd.nmcd.uItemState & CDIS_SELECTED) != 0;
    bool focus = (cd.nmcd.uItemState & CDIS_FOCUS) != 0;
    COLORREF fg = Or(cd.clrText, defaultFg);
    // A label grown past its cell goes over the cells below: it is drawn
    // after them.
    if (label.whole) {
      grown = Grown{label, selected, focus, fg};
    } else {
      // Labels that stay inside their cell can be drawn at once, as no later cell touches them.
      DrawIconLabel(dc, label, lineHeight, selected, fg, bk);
      if (focus)
        DrawFocusRect(dc, &label.rect);
    }
    if (custom.items && (answer & CDRF_NOTIFYPOSTPAINT))
      CustomDraw(hwnd, cd, CDDS_ITEMPOSTPAINT);
  }
  if (grown) {
    DrawIconLabel(dc, grown->label, lineHeight, grown->selected, grown->fg, bk);
    if (grown->focus)
      DrawFocusRect(dc, &grown->label.rect);
  }
}

void Paint(HWND hwnd, HDC dc, ListState* s)
{
  RECT rc = Client(hwnd);
  COLORREF bk = Or(s->bk, GetSysColor(COLOR_WINDOW));
  // The background is filled before the parent is asked, so a handler that skips the default
  // drawing paints on a clean ground.
  FillSolid(dc, rc, bk);
  Selected font(dc, s->font ? s->font : DefaultFont());
  NMLVCUSTOMDRAW cd{};
  cd.nmcd.hdc = dc;
  cd.nmcd.rc = rc;
  LRESULT answer = CustomDraw(hwnd, cd, CDDS_PREPAINT);
  if (answer & CDRF_SKIPDEFAULT)
    return;
  // The answer to the first stage decides for the whole paint whether item stages and the last
  // stage are sent.
  Custom custom{(answer & CDRF_NOTIFYITEMDRAW) != 0, (answer & CDRF_NOTIFYPOSTPAINT) != 0};
  if (OwnerData(hwnd) && Count(s) > s->top) {
    NMLVCACHEHINT hint{};
    hint.iFrom = s->top;
    // One row more than a page, for a row cut off at the bottom, and less one because iTo is
    // inclusive. In report view with 100 items, top 20 and a page of 10, the hint is 20 to 30.
    hint.iTo = std::min(Count(s), s->top + PerPage(hwnd, s) + 1) - 1;
    SendNotify(hwnd, &hint.hdr, LVN_ODCACHEHINT);
  }
  if (Report(hwnd))
    PaintReport(hwnd, dc, s, custom, bk);
  else
    PaintIcons(hwnd, dc, s, custom);
  if (custom.post) {
    cd.nmcd.rc = rc;
    CustomDraw(hwnd, cd, CDDS_POSTPAINT);
  }
}

int TextWidth(const ListState* s, const std::u16string& text) { return TextExtent(s->font, text).cx; }

LRESULT InsertColumn(HWND hwnd, ListState* s, int at, const LVCOLUMNW* col)
{
  if (!col || !s->header)
    return -1;
  // Clamped before use, so the header and cols receive the column at the same index; both have to
  // stay in step.
  at = std::clamp(at, 0, static_cast<int>(s->cols.size()));
  Col c;
  if (col->mask & LVCF_FMT)
    c.fmt = col->fmt;
  if (col->mask & LVCF_TEXT)
    c.text = ToString(col->pszText == LPSTR_TEXTCALLBACKW ? nullptr : col->pszText);
  c.subItem = (col->mask & LVCF_SUBITEM) ? col->iSubItem : at;
  HDITEMW hd{};
  hd.mask = HDI_WIDTH | HDI_TEXT | HDI_FORMAT;
  hd.cxy = (col->mask & LVCF_WIDTH) ? col->cx : 0;
  // Points into c.text, which lives until the message has returned.
  hd.pszText = const_cast<LPWSTR>(c.text.c_str());
  // The alignment values of list columns and header items are the same numbers, so the masked bits
  // can be passed on as they are.
  hd.fmt = HDF_STRING | (c.fmt & LVCFMT_JUSTIFYMASK);
  SendMessageW(s->header, HDM_INSERTITEMW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&hd));
  s->cols.insert(s->cols.begin() + at, c);
  // Sub-item texts move with the column (column 0 stays the item's text).
  if (at > 0)
    for (Row& r : s->rows)
      if (static_cast<int>(r.subs.size()) > at)
        r.subs.insert(r.subs.begin() + at, SubItem{});
  Redraw(hwnd);
  return at;
}

// Gathers the changes into one HDITEMW so that the header sends a single pair of change
// notifications. Those come back through FromHeader to the parent, who can refuse them; the result
// here is true all the same.
bool SetColumn(HWND hwnd, ListState* s, int i, const LVCOLUMNW* col)
{
  if (!col || i < 0 || i >= static_cast<int>(s->cols.size()))
    return false;
  Col& c = s->cols[static_cast<size_t>(i)];
  HDITEMW hd{};
  if (col->mask & LVCF_FMT) {
    c.fmt = col->fmt;
    hd.mask |= HDI_FORMAT;
    hd.fmt = HDF_STRING | (c.fmt & LVCFMT_JUSTIFYMASK);
  }
  if (col->mask & LVCF_TEXT) {
    c.text = ToString(col->pszText == LPSTR_TEXTCALLBACKW ? nullptr : col->pszText);
    hd.mask |= HDI_TEXT;
    hd.pszText = const_cast<LPWSTR>(c.text.c_str());
  }
  if (col->mask & LVCF_WIDTH) {
    hd.mask |= HDI_WIDTH;
    hd.cxy = col->cx;
  }
  if (col->mask & LVCF_SUBITEM)
    c.subItem = col->iSubItem;
  if (hd.mask)
    SendMessageW(s->header, HDM_SETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&hd));
  Redraw(hwnd);
  return true;
}

bool GetColumn(const ListState* s, int i, LVCOLUMNW* col)
{
  if (!col || i < 0 || i >= static_cast<int>(s->cols.size()))
    return false;
  const Col& c = s->cols[static_cast<size_t>(i)];
  if (col->mask & LVCF_FMT)
    col->fmt = c.fmt;
  // Width comes from the header, the other fields from cols. The order is the index, as columns
  // are not reordered.
  if (col->mask & LVCF_WIDTH)
    col->cx = ColumnWidth(s, i);
  if (col->mask & LVCF_SUBITEM)
    col->iSubItem = c.subItem;
  if (col->mask & LVCF_ORDER)
    col->iOrder = i;
  if ((col->mask & LVCF_TEXT) && col->pszText && col->cchTextMax > 0)
    CopyOut(c.text, col->pszText, static_cast<size_t>(col->cchTextMax));
  return true;
}

bool SetColumnWidth(HWND hwnd, ListState* s, int i, int width)
{
  if (!Report(hwnd) || i < 0 || i >= static_cast<int>(s->cols.size()))
    return false;
  if (width == LVSCW_AUTOSIZE || width == LVSCW_AUTOSIZE_USEHEADER) {
    int w = 0;
    // Measures each row, not just the visible ones. Callback cells and owner-data lists are asked
    // for each text, so this sends one notification per item.
    for (int k = 0; k < Count(s); ++k)
      w = std::max(w, TextWidth(s, TextOf(hwnd, s, k, i)) + 12);
    // The first column's icon and indent, measured on its first row (a list
    // without rows has none to measure).
    if (i == 0 && Count(s) > 0)
      w += FirstColumnParts(hwnd, s, 0).label.left - SubItemBounds(hwnd, s, 0, 0).left;
    if (width == LVSCW_AUTOSIZE_USEHEADER) {
      w = std::max(w, TextWidth(s, s->cols[static_cast<size_t>(i)].text) + 12);
      // The last column fills what is left of the client area.
      if (i == static_cast<int>(s->cols.size()) - 1)
        w = std::max(w, static_cast<int>(Client(hwnd).right) - (ColumnsWidth(s) - ColumnWidth(s, i)));
    }
    width = w;
  }
  HDITEMW hd{};
  hd.mask = HDI_WIDTH;
  hd.cxy = std::max(0, width);
  SendMessageW(s->header, HDM_SETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&hd));
  Redraw(hwnd);
  return true;
}

// Grows the row up to sub and leaves the entries between empty: sub 3 on a row with one text gives
// four entries. A callback cell keeps no text, as TextOf asks for it.
void StoreText(Row& row, int sub, LPCWSTR text)
{
  if (sub < 0)
    return;
  if (static_cast<int>(row.subs.size()) <= sub)
    row.subs.resize(static_cast<size_t>(sub) + 1);
  SubItem& si = row.subs[static_cast<size_t>(sub)];
  si.callback = text == LPSTR_TEXTCALLBACKW;
  si.text = si.callback ? std::u16string() : ToString(text);
}

// Walks from the start and stops at the first item that must come after the text, so equal texts
// keep the order in which they were inserted. "b" put into a, b, c in ascending order gives 2. It
// relies on the rows being sorted already.
int SortedPosition(HWND hwnd, ListState* s, const std::u16string& text)
{
  bool descending = (Style(hwnd) & LVS_SORTDESCENDING) != 0;
  int at = 0;
  while (at < Count(s)) {
    int c = CompareNoCase(TextOf(hwnd, s, at, 0), text);
    if (descending ? c < 0 : c > 0)
      break;
    ++at;
  }
  return at;
}

LRESULT InsertItem(HWND hwnd, ListState* s, const LVITEMW* item)
{
  // An owner-data list's items come from LVM_SETITEMCOUNT only.
  if (!item || item->iSubItem != 0 || OwnerData(hwnd))
    return -1;
  Row row;
  row.subs.resize(1);
  if (item->mask & LVIF_TEXT)
    StoreText(row, 0, item->pszText);
  if (item->mask & LVIF_IMAGE)
    row.image = item->iImage;
  if (item->mask & LVIF_PARAM)
    row.param = item->lParam;
  if (item->mask & LVIF_INDENT)
    row.indent = item->iIndent;
  // Set before the caller's state is merged in, so that a stateMask covering the state image can
  // insert an item already checked.
  if (CheckBoxes(s))
    row.state = INDEXTOSTATEIMAGEMASK(1);
  if (item->mask & LVIF_STATE)
    row.state = (row.state & ~item->stateMask) | (item->state & item->stateMask);
  int at = std::clamp(item->iItem, 0, Count(s));
  // The sort styles override the index asked for. A callback text is not known here, so such an
  // item keeps its clamped index.
  if ((Style(hwnd) & (LVS_SORTASCENDING | LVS_SORTDESCENDING)) && !row.subs[0].callback)
    at = SortedPosition(hwnd, s, row.subs[0].text);
  s->rows.insert(s->rows.begin() + at, std::move(row));
  // The mark follows its item when that moves down; -1 stays as it is, because at is never
  // negative.
  if (s->mark >= at)
    ++s->mark;
  NMLISTVIEW nm{};
  nm.iItem = at;
  nm.lParam = s->rows[static_cast<size_t>(at)].param;
  // The item is in place and the scroll range is up to date before the parent hears of it.
  Changed(hwnd, s);
  SendNotify(hwnd, &nm.hdr, LVN_INSERTITEM);
  return at;
}

bool SetItem(HWND hwnd, ListState* s, const LVITEMW* item)
{
  if (!item || !Valid(s, item->iItem) || item->iSubItem < 0)
    return false;
  if (OwnerData(hwnd)) {
    // Only the state is the list's own.
    if (!(item->mask & LVIF_STATE) || item->iSubItem != 0)
      return false;
    return SetState(hwnd, s, item->iItem, item->state, item->stateMask);
  }
  Row& row = s->rows[static_cast<size_t>(item->iItem)];
  if (item->mask & LVIF_TEXT)
    StoreText(row, item->iSubItem, item->pszText);
  // Image, param and indent belong to the item as a whole, so they are ignored when a sub-item is
  // named.
  if (item->iSubItem == 0) {
    if (item->mask & LVIF_IMAGE)
      row.image = item->iImage;
    if (item->mask & LVIF_PARAM)
      row.param = item->lParam;
    if (item->mask & LVIF_INDENT)
      row.indent = item->iIndent;
  }
  Redraw(hwnd);
  // The state comes last because SetState notifies the parent, who may change the rows; row is not
  // used after that.
  if ((item->mask & LVIF_STATE) && item->iSubItem == 0)
    return SetState(hwnd, s, item->iItem, item->state, item->stateMask);
  return true;
}

bool GetItem(HWND hwnd, ListState* s, LVITEMW* item)
{
  if (!item || !Valid(s, item->iItem) || item->iSubItem < 0)
    return false;
  int i = item->iItem;
  if (item->mask & LVIF_TEXT) {
    std::u16string text = TextOf(hwnd, s, i, item->iSubItem);
    // Fetching the text may have removed the item, so the row is looked up only after this test.
    if (!Valid(s, i))
      return false;
    if (item->pszText && item->cchTextMax > 0)
      CopyOut(text, item->pszText, static_cast<size_t>(item->cchTextMax));
  }
  const Row& row = s->rows[static_cast<size_t>(i)];
  // An owner-data list has no image of its own to give and asks the parent. For other lists the
  // stored value is returned, which may be I_IMAGECALLBACK.
  if (item->mask & LVIF_IMAGE)
    item->iImage = OwnerData(hwnd) ? ImageOf(hwnd, s, i) : row.image;
  if (!Valid(s, i))
    return false;
  if (item->mask & LVIF_PARAM)
    item->lParam = row.param;
  if (item->mask & LVIF_INDENT)
    item->iIndent = row.indent;
  // Only the bits the caller asked for are reported; the others read as 0.
  if (item->mask & LVIF_STATE)
    item->state = row.state & item->stateMask;
  return true;
}

// LVM_SETITEMCOUNT of an owner-data list: items beyond the count go
// (with their state), new ones start unselected.
bool SetItemCount(HWND hwnd, ListState* s, int count, LPARAM flags)
{
  if (!OwnerData(hwnd))
    return true;  // a hint for other lists
  count = std::max(0, count);
  // Pattern for the new rows: text by callback and, with check boxes, the unchecked image. Rows
  // below the old count keep their state.
  Row blank;
  blank.subs.resize(1);
  blank.subs[0].callback = true;
  if (CheckBoxes(s))
    blank.state = INDEXTOSTATEIMAGEMASK(1);
  s->rows.resize(static_cast<size_t>(count), blank);
  // The marked item has gone, so no range may start from it any more.
  if (s->mark >= count)
    s->mark = -1;
  if (!(flags & LVSICF_NOSCROLL))
    UpdateScrollBar(hwnd, s);
  if (!(flags & LVSICF_NOINVALIDATEALL))
    Redraw(hwnd);
  else
    UpdateScrollBar(hwnd, s);
  return true;
}

bool DeleteItem(HWND hwnd, ListState* s, int i)
{
  if (!Valid(s, i))
    return false;
  NMLISTVIEW nm{};
  nm.iItem = i;
  nm.lParam = s->rows[static_cast<size_t>(i)].param;
  // Sent while the item is still there, so the parent can read it and free what param refers to.
  // The index is tested again before the erase.
  SendNotify(hwnd, &nm.hdr, LVN_DELETEITEM);
  if (!Valid(s, i))
    return false;
  s->rows.erase(s->rows.begin() + i);
  // Keeps the mark on its item: with mark 5, deleting item 3 makes it 4, and deleting item 5
  // clears it.
  if (s->mark == i)
    s->mark = -1;
  else if (s->mark > i)
    --s->mark;
  Changed(hwnd, s);
  return true;
}

void DeleteAllItems(HWND hwnd, ListState* s)
{
  if (s->rows.empty())
    return;
  NMLISTVIEW nm{};
  nm.iItem = -1;
  // A non-zero answer to LVN_DELETEALLITEMS spares the per-item messages.
  // An owner-data list has no items of its own to announce one by one.
  bool each = SendNotify(hwnd, &nm.hdr, LVN_DELETEALLITEMS) == 0 && !OwnerData(hwnd);
  if (each) {
    // The rows stay in place while the messages go out, so the index in each one is right; they
    // are all dropped together afterwards.
    for (int i = 0; i < Count(s); ++i) {
      NMLISTVIEW one{};
      one.iItem = i;
      one.lParam = s->rows[static_cast<size_t>(i)].param;
      SendNotify(hwnd, &one.hdr, LVN_DELETEITEM);
    }
  }
  s->rows.clear();
  s->mark = -1;
  s->top = 0;
  Changed(hwnd, s);
}

LRESULT NextItem(HWND hwnd, const ListState* s, int start, UINT flags)
{
  // The LVNI_ state flags have the values of the matching LVIS_ bits, so they are tested on the
  // state directly. All wanted bits must be set, and with none wanted any item matches.
  UINT want = flags & (LVNI_SELECTED | LVNI_FOCUSED | LVNI_CUT | LVNI_DROPHILITED);
  auto matches = [&](int i) {
    UINT st = s->rows[static_cast<size_t>(i)].state;
    return (st & want) == want;
  };
  int step = 1;
  if (flags & LVNI_ABOVE)
    step = Report(hwnd) ? -1 : -IconColumns(hwnd, s);
  else if (flags & LVNI_BELOW)
    step = Report(hwnd) ? 1 : IconColumns(hwnd, s);
  else if (flags & LVNI_TOLEFT)
    step = -1;
  // A direction needs a valid start, which is itself left out. Below item 1 with 4 columns in icon
  // view, items 5, 9, 13 and so on are tried.
  if ((flags & (LVNI_ABOVE | LVNI_BELOW | LVNI_TOLEFT | LVNI_TORIGHT))) {
    if (!Valid(s, start))
      return -1;
    for (int i = start + step; Valid(s, i); i += step)
      if (matches(i))
        return i;
    return -1;
  }
  // Without a direction the search goes forward from the item after start, so -1 looks through the
  // whole list.
  for (int i = std::max(0, start + 1); i < Count(s); ++i)
    if (matches(i))
      return i;
  return -1;
}

LRESULT GetItemRect(HWND hwnd, ListState* s, int i, RECT* rc, int sub)
{
  if (!rc || !Valid(s, i))
    return FALSE;
  // On entry rc->left holds the code of the part wanted, so it is read before rc is overwritten.
  int code = rc->left;
  if (sub > 0) {
    if (sub >= static_cast<int>(s->cols.size()))
      return FALSE;
    *rc = SubItemBounds(hwnd, s, i, sub);
    return TRUE;
  }
  if (!Report(hwnd)) {
    if (code != LVIR_LABEL && code != LVIR_ICON) {
      *rc = ItemBounds(hwnd, s, i);
      return TRUE;
    }
    const int iconHeight = IconHeight(s);
    if (code == LVIR_ICON) {
      RECT b = ItemBounds(hwnd, s, i);
      *rc = RECT{b.left, b.top, b.right, b.top + iconHeight + 4};
      return TRUE;
    }
    *rc = IconLabelOf(hwnd, s, i, iconHeight).rect;
    return TRUE;
  }
  FirstColumn f = FirstColumnParts(hwnd, s, i);
  switch (code) {
  case LVIR_ICON:
    *rc = f.icon;
    break;
  case LVIR_LABEL:
    *rc = f.label;
    break;
  case LVIR_SELECTBOUNDS:
    *rc = (s->exStyle & LVS_EX_FULLROWSELECT) ? ItemBounds(hwnd, s, i)
                                              : RECT{f.icon.left, f.label.top, f.label.right, f.label.bottom};
    break;
  default:
    *rc = ItemBounds(hwnd, s, i);
    break;
  }
  return TRUE;
}

// Notifications of the header child: width changes repaint the rows, a
// click on a title is LVN_COLUMNCLICK, the others pass to the parent.
LRESULT FromHeader(HWND hwnd, ListState* s, NMHDR* hdr)
{
  // The header's parent is the list, so its notifications arrive here. For the kinds passed on,
  // the parent's answer is returned to the header, which is how the parent can refuse a drag or a
  // change of width.
  auto* nm = reinterpret_cast<NMHEADERW*>(hdr);
  switch (hdr->code) {
  case HDN_ITEMCLICKW: {
    // With LVS_NOSORTHEADER the click ends here and the parent hears nothing.
    if (Style(hwnd) & LVS_NOSORTHEADER)
      return 0;
    NMLISTVIEW click{};
    click.iItem = -1;
    click.iSubItem = nm->iItem;
    SendNotify(hwnd, &click.hdr, LVN_COLUMNCLICK);
    return 0;
  }
  case HDN_DIVIDERDBLCLICKW: {
    LRESULT r = SendMessageW(GetParent(hwnd), WM_NOTIFY, hdr->idFrom, reinterpret_cast<LPARAM>(hdr));
    // A non-zero answer tells that the parent dealt with the double click, so the column is not
    // fitted to its text.
    if (!r)
      SetColumnWidth(hwnd, s, nm->iItem, LVSCW_AUTOSIZE);
    return r;
  }
  case HDN_ITEMCHANGEDW: {
    LRESULT r = SendMessageW(GetParent(hwnd), WM_NOTIFY, hdr->idFrom, reinterpret_cast<LPARAM>(hdr));
    Redraw(hwnd);
    return r;
  }
  default: {
    HWND parent = GetParent(hwnd);
    return parent ? SendMessageW(parent, WM_NOTIFY, hdr->idFrom, reinterpret_cast<LPARAM>(hdr)) : 0;
  }
  }
}

}  // namespace

LRESULT CALLBACK ListViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  // The state is attached before anything else uses it and removed at WM_NCDESTROY; a message
  // without state goes to the default procedure.
  if (msg == WM_NCCREATE)
    AttachState<ListState>(hwnd);
  ListState* s = StateOf<ListState>(hwnd);
  if (!s)
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  switch (msg) {
  case WM_CREATE:
    // Created with no size and not visible; LayoutHeader places and shows it if the view needs it.
    // UpdateScrollBar comes last because it depends on the row height and the header height.
    s->header = CreateWindowExW(0, WC_HEADERW, u"", WS_CHILD | HDS_BUTTONS | HDS_HORZ, 0, 0, 0, 0, hwnd, nullptr,
                                nullptr, nullptr);
    ComputeItemHeight(s);
    LayoutHeader(hwnd, s);
    UpdateScrollBar(hwnd, s);
    return 0;
  case WM_DESTROY:
    // Done while the window still works, so the parent gets its deletion messages and can free
    // what belongs to the items.
    DeleteAllItems(hwnd, s);
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  case WM_NCDESTROY:
    DetachState<ListState>(hwnd);
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  case WM_STYLECHANGED:
    LayoutHeader(hwnd, s);
    Changed(hwnd, s);
    return 0;
  case WM_GETDLGCODE:
    return DLGC_WANTARROWS | DLGC_WANTCHARS;
  case WM_SIZE:
    LayoutHeader(hwnd, s);
    UpdateScrollBar(hwnd, s);
    return 0;
  case WM_ERASEBKGND:
    // Paint fills the client area itself, so a separate erase would only flicker.
    return 1;
  case WM_PAINT:
  case WM_PRINTCLIENT: {
    PaintScope paint(hwnd, msg == WM_PRINTCLIENT ? wParam : 0);
    Paint(hwnd, paint.dc(), s);
    return 0;
  }
  case WM_SETFONT:
    s->font = reinterpret_cast<HFONT>(wParam);
    // The header needs the font first, since LayoutHeader asks it for a height that depends on it.
    if (s->header)
      SendMessageW(s->header, WM_SETFONT, wParam, lParam);
    ComputeItemHeight(s);
    LayoutHeader(hwnd, s);
    UpdateScrollBar(hwnd, s);
    if (LOWORD(lParam))
      Redraw(hwnd);
    return 0;
  case WM_GETFONT:
    return reinterpret_cast<LRESULT>(s->font);
  case WM_SETFOCUS:
  case WM_KILLFOCUS: {
    s->focused = msg == WM_SETFOCUS;
    // Selection colours and the focus mark depend on focused, so the items are painted again.
    Redraw(hwnd);
    NMHDR hdr{};
    SendNotify(hwnd, &hdr, s->focused ? NM_SETFOCUS : NM_KILLFOCUS);
    return 0;
  }
  case WM_KEYDOWN:
    OnKey(hwnd, s, wParam);
    return 0;
  case WM_LBUTTONDOWN:
  case WM_LBUTTONDBLCLK:
  case WM_RBUTTONDOWN:
    OnButton(hwnd, s, msg, wParam, lParam);
    return 0;
  case WM_VSCROLL: {
    int step = Report(hwnd) ? 1 : IconColumns(hwnd, s);
    int page = PerPage(hwnd, s);
    // Each case sets top without a range test; Changed brings it back between 0 and the last full
    // page.
    switch (LOWORD(wParam)) {
    case SB_LINEUP:
      s->top -= step;
      break;
    case SB_LINEDOWN:
      s->top += step;
      break;
    case SB_PAGEUP:
      s->top -= page;
      break;
    case SB_PAGEDOWN:
      s->top += page;
      break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
      // Rounded down to the start of a row of cells: position 10 with 4 columns becomes 8.
      s->top = static_cast<int16_t>(HIWORD(wParam)) / step * step;
      break;
    case SB_TOP:
      s->top = 0;
      break;
    case SB_BOTTOM:
      // Past the end on purpose; the clamp turns it into the last page.
      s->top = Count(s);
      break;
    default:
      break;
    }
    Changed(hwnd, s);
    return 0;
  }
  case WM_MOUSEWHEEL:
    // One notch of 120 moves three rows, up when positive. Multiplying before dividing keeps finer
    // steps: a delta of 40 in report view gives 3 * 40 / 120 = 1 row.
    s->top -= 3 * (Report(hwnd) ? 1 : IconColumns(hwnd, s)) * static_cast<int16_t>(HIWORD(wParam)) / WHEEL_DELTA;
    Changed(hwnd, s);
    return 0;
  case WM_NOTIFY: {
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    if (hdr && hdr->hwndFrom == s->header)
      return FromHeader(hwnd, s, hdr);
    return 0;
  }

  case LVM_INSERTCOLUMNW:
    return InsertColumn(hwnd, s, static_cast<int>(wParam), reinterpret_cast<const LVCOLUMNW*>(lParam));
  case LVM_SETCOLUMNW:
    return SetColumn(hwnd, s, static_cast<int>(wParam), reinterpret_cast<const LVCOLUMNW*>(lParam));
  case LVM_GETCOLUMNW:
    return GetColumn(s, static_cast<int>(wParam), reinterpret_cast<LVCOLUMNW*>(lParam));
  case LVM_DELETECOLUMN: {
    int i = static_cast<int>(wParam);
    if (i < 0 || i >= static_cast<int>(s->cols.size()))
      return FALSE;
    SendMessageW(s->header, HDM_DELETEITEM, wParam, 0);
    s->cols.erase(s->cols.begin() + i);
    // The counterpart of InsertColumn: texts move up with their columns, but deleting column 0
    // leaves each item's own text in place.
    if (i > 0)
      for (Row& r : s->rows)
        if (static_cast<int>(r.subs.size()) > i)
          r.subs.erase(r.subs.begin() + i);
    Redraw(hwnd);
    return TRUE;
  }
  case LVM_GETCOLUMNWIDTH:
    return Report(hwnd) ? ColumnWidth(s, static_cast<int>(wParam)) : IconCellWidth(s);
  case LVM_SETICONSPACING: {
    // -1 (or 0) in a half restores that half's default.
    const LRESULT old = MAKELONG(IconCellWidth(s), IconCellHeight(s));
    const auto half = [](WORD value) { return value == 0xFFFF ? 0 : static_cast<int>(value); };
    // A stored 0 stands for the default. A low half of 100 with 0xFFFF in the high half fixes the
    // width and leaves the height to follow icon and font.
    s->spacing = lParam == -1 ? SIZE{0, 0} : SIZE{half(LOWORD(lParam)), half(HIWORD(lParam))};
    UpdateScrollBar(hwnd, s);
    Redraw(hwnd);
    return old;
  }
  case LVM_SETCOLUMNWIDTH:
    // The low word is widened with its sign, so that the negative LVSCW_ values arrive intact.
    return SetColumnWidth(hwnd, s, static_cast<int>(wParam), static_cast<int>(static_cast<int16_t>(LOWORD(lParam))));
  case LVM_GETHEADER:
    return reinterpret_cast<LRESULT>(s->header);
  case LVM_INSERTITEMW:
    return InsertItem(hwnd, s, reinterpret_cast<const LVITEMW*>(lParam));
  case LVM_SETITEMW:
    return SetItem(hwnd, s, reinterpret_cast<const LVITEMW*>(lParam));
  case LVM_GETITEMW:
    return GetItem(hwnd, s, reinterpret_cast<LVITEMW*>(lParam));
  case LVM_SETITEMTEXTW: {
    auto* item = reinterpret_cast<const LVITEMW*>(lParam);
    int i = static_cast<int>(wParam);
    // An owner-data list keeps no texts, so there is nothing to set.
    if (!item || !Valid(s, i) || item->iSubItem < 0 || OwnerData(hwnd))
      return FALSE;
    StoreText(s->rows[static_cast<size_t>(i)], item->iSubItem, item->pszText);
    Redraw(hwnd);
    return TRUE;
  }
  case LVM_GETITEMTEXTW: {
    auto* item = reinterpret_cast<LVITEMW*>(lParam);
    int i = static_cast<int>(wParam);
    if (!item || !Valid(s, i) || !item->pszText || item->cchTextMax <= 0)
      return 0;
    std::u16string text = TextOf(hwnd, s, i, item->iSubItem);
    return CopyOut(text, item->pszText, static_cast<size_t>(item->cchTextMax));
  }
  case LVM_DELETEITEM:
    return DeleteItem(hwnd, s, static_cast<int>(wParam));
  case LVM_DELETEALLITEMS:
    DeleteAllItems(hwnd, s);
    return TRUE;
  case LVM_GETITEMCOUNT:
    return Count(s);
  case LVM_SETITEMCOUNT:
    return SetItemCount(hwnd, s, static_cast<int>(wParam), lParam);
  case LVM_SETITEMSTATE: {
    auto* item = reinterpret_cast<const LVITEMW*>(lParam);
    if (!item)
      return FALSE;
    int i = static_cast<int>(static_cast<INT_PTR>(wParam));
    // -1 means every item. The result is true only if no item refused.
    if (i == -1)
      return SetStateAll(hwnd, s, item->state, item->stateMask);
    if (!Valid(s, i))
      return FALSE;
    // One focused item at most.
    if ((item->stateMask & LVIS_FOCUSED) && (item->state & LVIS_FOCUSED)) {
      int old = Focused(s);
      // The old item loses the focus first, through SetState, so the parent sees both changes.
      if (old >= 0 && old != i)
        SetState(hwnd, s, old, 0, LVIS_FOCUSED);
    }
    return SetState(hwnd, s, i, item->state, item->stateMask);
  }
  case LVM_GETITEMSTATE: {
    int i = static_cast<int>(wParam);
    return Valid(s, i) ? static_cast<LRESULT>(s->rows[static_cast<size_t>(i)].state & static_cast<UINT>(lParam)) : 0;
  }
  case LVM_GETSELECTEDCOUNT: {
    int n = 0;
    for (const Row& r : s->rows)
      n += (r.state & LVIS_SELECTED) ? 1 : 0;
    return n;
  }
  case LVM_GETNEXTITEM:
    // The start is signed: -1 has to survive the cast for a search from the first item.
    return NextItem(hwnd, s, static_cast<int>(static_cast<INT_PTR>(wParam)), static_cast<UINT>(LOWORD(lParam)));
  case LVM_ENSUREVISIBLE:
    if (!Valid(s, static_cast<int>(wParam)))
      return FALSE;
    EnsureVisible(hwnd, s, static_cast<int>(wParam));
    return TRUE;
  case LVM_GETTOPINDEX:
    return s->top;
  case LVM_GETCOUNTPERPAGE:
    return PerPage(hwnd, s);
  case LVM_GETSELECTIONMARK:
    return s->mark;
  case LVM_SETSELECTIONMARK: {
    int old = s->mark;
    s->mark = static_cast<int>(lParam);
    return old;
  }
  case LVM_HITTEST: {
    auto* hit = reinterpret_cast<LVHITTESTINFO*>(lParam);
    if (!hit)
      return -1;
    HitTest(hwnd, s, hit, false);
    return hit->iItem;
  }
  case LVM_SUBITEMHITTEST: {
    auto* hit = reinterpret_cast<LVHITTESTINFO*>(lParam);
    if (!hit)
      return -1;
    HitTest(hwnd, s, hit, true);
    return hit->iItem;
  }
  case LVM_GETITEMRECT:
    return GetItemRect(hwnd, s, static_cast<int>(wParam), reinterpret_cast<RECT*>(lParam), 0);
  case LVM_GETSUBITEMRECT: {
    auto* rc = reinterpret_cast<RECT*>(lParam);
    if (!rc)
      return FALSE;
    // On entry rc->top holds the sub-item index, and rc->left still carries the part wanted when
    // that index is 0.
    return GetItemRect(hwnd, s, static_cast<int>(wParam), rc, rc->top);
  }
  case LVM_SETEXTENDEDLISTVIEWSTYLE: {
    DWORD old = s->exStyle;
    // A mask of 0 replaces all the bits. Otherwise only masked bits change: a mask of
    // LVS_EX_GRIDLINES with lParam 0 turns off the grid lines and nothing else.
    DWORD mask = wParam ? static_cast<DWORD>(wParam) : 0xFFFFFFFFu;
    s->exStyle = (old & ~mask) | (static_cast<DWORD>(lParam) & mask);
    // When check boxes are switched on, items without a state image start unchecked; items that
    // have one keep it.
    if ((s->exStyle & LVS_EX_CHECKBOXES) && !(old & LVS_EX_CHECKBOXES))
      for (Row& r : s->rows)
        if (!(r.state & LVIS_STATEIMAGEMASK))
          r.state |= INDEXTOSTATEIMAGEMASK(1);
    ComputeItemHeight(s);
    Changed(hwnd, s);
    return old;
  }
  case LVM_GETEXTENDEDLISTVIEWSTYLE:
    return s->exStyle;
  case LVM_SETIMAGELIST: {
    HIMAGELIST* slot = wParam == LVSIL_NORMAL  ? &s->normal
                       : wParam == LVSIL_SMALL ? &s->small
                       : wParam == LVSIL_STATE ? &s->stateImages
                                               : nullptr;
    if (!slot)
      return 0;
    // The list before goes back to the caller. The control does not destroy image lists, so their
    // owner has to.
    HIMAGELIST old = *slot;
    *slot = reinterpret_cast<HIMAGELIST>(lParam);
    ComputeItemHeight(s);
    Changed(hwnd, s);
    return reinterpret_cast<LRESULT>(old);
  }
  case LVM_GETIMAGELIST:
    if (wParam == LVSIL_NORMAL)
      return reinterpret_cast<LRESULT>(s->normal);
    if (wParam == LVSIL_SMALL)
      return reinterpret_cast<LRESULT>(s->small);
    if (wParam == LVSIL_STATE)
      return reinterpret_cast<LRESULT>(s->stateImages);
    return 0;
  case LVM_SETBKCOLOR:
    s->bk = static_cast<COLORREF>(lParam);
    Redraw(hwnd);
    return TRUE;
  case LVM_GETBKCOLOR:
    return static_cast<LRESULT>(Or(s->bk, GetSysColor(COLOR_WINDOW)));
  case LVM_SETTEXTCOLOR:
    s->text = static_cast<COLORREF>(lParam);
    Redraw(hwnd);
    return TRUE;
  case LVM_GETTEXTCOLOR:
    return static_cast<LRESULT>(Or(s->text, GetSysColor(COLOR_WINDOWTEXT)));
  case LVM_SETTEXTBKCOLOR:
    s->textBk = static_cast<COLORREF>(lParam);
    Redraw(hwnd);
    return TRUE;
  case LVM_GETTEXTBKCOLOR:
    // Returned as stored, so unlike the two colours above it can be CLR_DEFAULT or CLR_NONE.
    return static_cast<LRESULT>(s->textBk);
  case LVM_REDRAWITEMS:
    // The range in the message is not used; the whole client area is repainted.
    Redraw(hwnd);
    return TRUE;
  default:
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace win::user::commctrl
