// "SysHeader32": a row of column titles whose dividers the mouse drags,
// with HDN_BEGINTRACK (a non-zero answer refuses), HDN_TRACK while
// dragging, HDN_ENDTRACK, HDN_ITEMCHANGING/ITEMCHANGED around a change of
// width, HDN_ITEMCLICK and HDN_DIVIDERDBLCLICK.
#include "commctrl/Header.h"

#include <algorithm>
#include <vector>

#include "controls/ControlCommon.h"

namespace win::user::commctrl {
namespace {

using namespace win::user::controls;

// Keeps an ordered row of columns for one window and turns mouse input into width changes, clicks
// and notifications. HeaderProc attaches a HeaderState to the window at WM_NCCREATE. Positions are
// not stored: painting, hit testing and HDM_GETITEMRECT add up the widths from the left. A press
// in OnButtonDown sets either tracking or pressed and captures the mouse, and OnMouseMove and
// OnButtonUp go on from that field. Width changes from a drag and from HDM_SETITEMW both pass
// through Change, where the parent can refuse them.
struct Column {
  int width = 0;
  std::u16string text;
  int fmt = HDF_LEFT | HDF_STRING;
  LPARAM param = 0;
  int image = -1;
};

struct HeaderState {
  std::vector<Column> columns;
  HFONT font = nullptr;
  int tracking = -1;  // the column whose right divider is dragged
  // Mouse x at the press. Together with trackStartWidth it lets each move be worked out from the
  // start of the drag and not from the move before.
  int trackStartX = 0;
  int trackStartWidth = 0;
  int pressed = -1;  // a title pressed for a click
};

// Reach in pixels on both sides of a divider: a right edge at 100 is hit from 96 to 104.
constexpr int kDividerSlop = 4;

int Count(const HeaderState* s) { return static_cast<int>(s->columns.size()); }

// i must be a valid index, which callers check first. Widths of 50, 80 and 30 give item 2 the span
// from 130 to 160.
RECT ItemRect(HWND hwnd, const HeaderState* s, int i)
{
  RECT rc;
  GetClientRect(hwnd, &rc);
  int x = 0;
  for (int k = 0; k < i; ++k)
    x += s->columns[static_cast<size_t>(k)].width;
  return RECT{x, rc.top, x + s->columns[static_cast<size_t>(i)].width, rc.bottom};
}

void HitTest(HWND hwnd, const HeaderState* s, HDHITTESTINFO* hit)
{
  hit->iItem = -1;
  RECT rc;
  GetClientRect(hwnd, &rc);
  if (!PtInRect(&rc, hit->pt)) {
    hit->flags = HHT_NOWHERE;
    return;
  }
  int x = 0;
  // The divider is tested before the title, so the last pixels of a title count as divider. With
  // widths 100 and 80, x = 98 is the divider of column 0 and x = 110 is the title of column 1.
  for (int i = 0; i < Count(s); ++i) {
    int right = x + s->columns[static_cast<size_t>(i)].width;
    if (std::abs(hit->pt.x - right) <= kDividerSlop) {
      // The divider belongs to the column on its left (the last one wins
      // when widths are zero, so a hidden column can be pulled open).
      int j = i;
      // Only a point at or right of the edge moves on to the hidden columns. With widths 100, 0
      // and 0, x = 102 gives column 2 but x = 98 gives column 0.
      while (j + 1 < Count(s) && s->columns[static_cast<size_t>(j + 1)].width == 0 && hit->pt.x >= right)
        ++j;
      hit->iItem = j;
      hit->flags = HHT_ONDIVIDER;
      return;
    }
    if (hit->pt.x >= x && hit->pt.x < right) {
      hit->iItem = i;
      hit->flags = HHT_ONHEADER;
      return;
    }
    x = right;
  }
  hit->flags = HHT_NOWHERE;
}

void FillItem(const Column& c, HDITEMW& item)
{
  // The mask names just the fields filled here, so a handler can tell that text and image are not
  // supplied.
  item.mask = HDI_WIDTH | HDI_FORMAT | HDI_LPARAM;
  item.cxy = c.width;
  item.fmt = c.fmt;
  item.lParam = c.param;
}

// item may be null, as it is for clicks. The result is the parent's answer, and the caller decides
// what a non-zero value means.
LRESULT NotifyItem(HWND hwnd, UINT code, int i, HDITEMW* item, int button = 0)
{
  NMHEADERW nm{};
  nm.hdr.code = code;
  nm.iItem = i;
  nm.iButton = button;
  nm.pitem = item;
  return win::user::SendNotifyToParent(hwnd, &nm.hdr);
}

void Apply(Column& c, const HDITEMW& item)
{
  // A negative width becomes 0, so the running sums in HitTest and ItemRect cannot go backwards.
  // Fields outside the mask keep their value.
  if (item.mask & HDI_WIDTH)
    c.width = std::max(0, item.cxy);
  if (item.mask & HDI_TEXT)
    c.text = item.pszText == LPSTR_TEXTCALLBACKW ? std::u16string() : ToString(item.pszText);
  if (item.mask & HDI_FORMAT)
    c.fmt = item.fmt;
  if (item.mask & HDI_LPARAM)
    c.param = item.lParam;
  if (item.mask & HDI_IMAGE)
    c.image = item.iImage;
}

// A change of an item with HDN_ITEMCHANGING (non-zero refuses) and
// HDN_ITEMCHANGED.
bool Change(HWND hwnd, HeaderState* s, int i, const HDITEMW& item)
{
  // The parent gets a copy, so what it writes there does not reach the column: Apply reads the
  // untouched item.
  HDITEMW copy = item;
  if (NotifyItem(hwnd, HDN_ITEMCHANGINGW, i, &copy))
    return false;
  // The handler may have deleted columns, so the index is tested again before it is used.
  if (i >= Count(s))
    return false;
  Apply(s->columns[static_cast<size_t>(i)], item);
  InvalidateRect(hwnd, nullptr, TRUE);
  copy = item;
  NotifyItem(hwnd, HDN_ITEMCHANGEDW, i, &copy);
  return true;
}

void Paint(HWND hwnd, HDC dc, HeaderState* s)
{
  RECT rc;
  GetClientRect(hwnd, &rc);
  FillSolid(dc, rc, GetSysColor(COLOR_BTNFACE));
  Selected font(dc, s->font ? s->font : DefaultFont());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  for (int i = 0; i < Count(s); ++i) {
    const Column& c = s->columns[static_cast<size_t>(i)];
    RECT ir = ItemRect(hwnd, s, i);
    if (ir.right <= ir.left)
      continue;
    // An owner-drawn title gets neither edge nor text here. itemData carries the column's param,
    // from which the parent can find its own data.
    if (c.fmt & HDF_OWNERDRAW) {
      DRAWITEMSTRUCT dis{};
      dis.CtlType = ODT_HEADER;
      dis.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
      dis.itemID = static_cast<UINT>(i);
      dis.itemAction = ODA_DRAWENTIRE;
      dis.itemState = i == s->pressed ? ODS_SELECTED : 0;
      dis.hwndItem = hwnd;
      dis.hDC = dc;
      dis.rcItem = ir;
      dis.itemData = static_cast<ULONG_PTR>(c.param);
      HWND parent = GetParent(hwnd);
      if (parent)
        SendMessageW(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
      continue;
    }
    RECT edge = ir;
    DrawEdge(dc, &edge, i == s->pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    RECT tr{ir.left + 6, ir.top, ir.right - 6, ir.bottom};
    UINT align = (c.fmt & HDF_JUSTIFYMASK) == HDF_RIGHT    ? DT_RIGHT
                 : (c.fmt & HDF_JUSTIFYMASK) == HDF_CENTER ? DT_CENTER
                                                           : DT_LEFT;
    DrawTextW(dc, c.text.c_str(), static_cast<int>(c.text.size()), &tr,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS | align);
  }
}

// Moves no window: the caller reads the place from pwpos and applies it. rc.top goes down by the
// height, so rc becomes the space below the header. With a line height of 16 the header takes 24
// pixels; with HDS_HIDDEN it takes 0.
LRESULT Layout(HWND hwnd, HeaderState* s, HDLAYOUT* layout)
{
  if (!layout || !layout->prc || !layout->pwpos)
    return FALSE;
  RECT& rc = *layout->prc;
  int height = (StyleOf(hwnd) & HDS_HIDDEN) ? 0 : LineHeight(s->font) + 8;
  WINDOWPOS& wp = *layout->pwpos;
  wp.hwnd = hwnd;
  wp.hwndInsertAfter = nullptr;
  wp.x = rc.left;
  wp.y = rc.top;
  wp.cx = rc.right - rc.left;
  wp.cy = height;
  wp.flags = SWP_NOZORDER | SWP_NOACTIVATE;
  rc.top += height;
  return TRUE;
}

void OnButtonDown(HWND hwnd, HeaderState* s, LPARAM lParam, bool twice)
{
  HDHITTESTINFO hit{};
  hit.pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  HitTest(hwnd, s, &hit);
  if (hit.iItem < 0)
    return;
  if (hit.flags & HHT_ONDIVIDER) {
    if (twice) {
      NotifyItem(hwnd, HDN_DIVIDERDBLCLICKW, hit.iItem, nullptr);
      return;
    }
    // The parent is asked before any drag state is set, so a refusal leaves nothing to undo.
    HDITEMW item{};
    FillItem(s->columns[static_cast<size_t>(hit.iItem)], item);
    if (NotifyItem(hwnd, HDN_BEGINTRACKW, hit.iItem, &item))
      return;
    s->tracking = hit.iItem;
    s->trackStartX = hit.pt.x;
    s->trackStartWidth = s->columns[static_cast<size_t>(hit.iItem)].width;
    // Capture keeps moves and the release coming here when the pointer leaves the narrow window.
    SetCapture(hwnd);
    return;
  }
  // Without HDS_BUTTONS a single press on a title sets nothing, so no HDN_ITEMCLICK follows it.
  if ((StyleOf(hwnd) & HDS_BUTTONS) && !twice) {
    s->pressed = hit.iItem;
    SetCapture(hwnd);
    InvalidateRect(hwnd, nullptr, TRUE);
  } else if (twice) {
    NotifyItem(hwnd, HDN_ITEMDBLCLICKW, hit.iItem, nullptr);
  }
}

// A column 100 wide, pressed at x = 98 and dragged to x = 130, gives 100 + 130 - 98 = 132.
// Dragging past its left edge stops at 0.
int TrackWidth(const HeaderState* s, LPARAM lParam)
{
  return std::max(0, s->trackStartWidth + GET_X_LPARAM(lParam) - s->trackStartX);
}

void OnMouseMove(HWND hwnd, HeaderState* s, LPARAM lParam)
{
  if (s->tracking < 0)
    return;
  HDITEMW item{};
  item.mask = HDI_WIDTH;
  item.cxy = TrackWidth(s, lParam);
  // A non-zero answer to HDN_TRACK ends the drag where it is.
  if (NotifyItem(hwnd, HDN_TRACKW, s->tracking, &item)) {
    // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED back into HeaderProc before it
    // returns.
    s->tracking = -1;
    ReleaseCapture();
    return;
  }
  // Without HDS_FULLDRAG the column keeps its width until the button is released.
  if (StyleOf(hwnd) & HDS_FULLDRAG) {
    HDITEMW change{};
    change.mask = HDI_WIDTH;
    change.cxy = item.cxy;
    Change(hwnd, s, s->tracking, change);
  }
}

void OnButtonUp(HWND hwnd, HeaderState* s, LPARAM lParam)
{
  if (s->tracking >= 0) {
    // The index is saved because tracking is cleared before the capture goes. TrackWidth still
    // works afterwards, as the start values are left alone.
    int i = s->tracking;
    s->tracking = -1;
    ReleaseCapture();
    HDITEMW item{};
    item.mask = HDI_WIDTH;
    item.cxy = TrackWidth(s, lParam);
    // A non-zero answer to HDN_ENDTRACK keeps the old width.
    if (NotifyItem(hwnd, HDN_ENDTRACKW, i, &item))
      return;
    // The HDN_ENDTRACK handler may have removed columns.
    if (i < Count(s))
      Change(hwnd, s, i, item);
    return;
  }
  if (s->pressed >= 0) {
    int i = s->pressed;
    s->pressed = -1;
    ReleaseCapture();
    InvalidateRect(hwnd, nullptr, TRUE);
    HDHITTESTINFO hit{};
    hit.pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    HitTest(hwnd, s, &hit);
    // A click needs the release on the same title as the press; that column's divider does not
    // count.
    if (hit.iItem == i && (hit.flags & HHT_ONHEADER))
      NotifyItem(hwnd, HDN_ITEMCLICKW, i, nullptr);
  }
}

}  // namespace

LRESULT CALLBACK HeaderProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  // State is attached at WM_NCCREATE, so later messages find it; a message without state goes to
  // the default procedure.
  if (msg == WM_NCCREATE)
    AttachState<HeaderState>(hwnd);
  HeaderState* s = StateOf<HeaderState>(hwnd);
  if (!s)
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  switch (msg) {
  case WM_NCDESTROY:
    DetachState<HeaderState>(hwnd);
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  case WM_ERASEBKGND:
    // Paint fills the whole client area itself, so erasing first would only add flicker.
    return 1;
  case WM_PAINT:
  case WM_PRINTCLIENT: {
    PaintScope paint(hwnd, msg == WM_PRINTCLIENT ? wParam : 0);
    Paint(hwnd, paint.dc(), s);
    return 0;
  }
  case WM_SETFONT:
    s->font = reinterpret_cast<HFONT>(wParam);
    if (LOWORD(lParam))
      InvalidateRect(hwnd, nullptr, TRUE);
    return 0;
  case WM_GETFONT:
    return reinterpret_cast<LRESULT>(s->font);
  case WM_LBUTTONDOWN:
  case WM_LBUTTONDBLCLK:
    OnButtonDown(hwnd, s, lParam, msg == WM_LBUTTONDBLCLK);
    return 0;
  case WM_MOUSEMOVE:
    OnMouseMove(hwnd, s, lParam);
    return 0;
  case WM_LBUTTONUP:
    OnButtonUp(hwnd, s, lParam);
    return 0;
  case WM_CAPTURECHANGED:
    // Losing the capture to another window drops the drag or press with no HDN_ENDTRACK and no
    // click.
    if (reinterpret_cast<HWND>(lParam) != hwnd) {
      s->tracking = -1;
      s->pressed = -1;
    }
    return 0;
  case HDM_GETITEMCOUNT:
    return Count(s);
  case HDM_INSERTITEMW: {
    auto* item = reinterpret_cast<const HDITEMW*>(lParam);
    if (!item)
      return -1;
    // An index past the end appends: 99 in a header of 3 columns becomes 3, and that place is
    // returned.
    int at = std::clamp(static_cast<int>(wParam), 0, Count(s));
    Column c;
    Apply(c, *item);
    s->columns.insert(s->columns.begin() + at, c);
    InvalidateRect(hwnd, nullptr, TRUE);
    return at;
  }
  case HDM_DELETEITEM: {
    int i = static_cast<int>(wParam);
    if (i < 0 || i >= Count(s))
      return FALSE;
    s->columns.erase(s->columns.begin() + i);
    InvalidateRect(hwnd, nullptr, TRUE);
    return TRUE;
  }
  case HDM_GETITEMW: {
    auto* item = reinterpret_cast<HDITEMW*>(lParam);
    int i = static_cast<int>(wParam);
    if (!item || i < 0 || i >= Count(s))
      return FALSE;
    const Column& c = s->columns[static_cast<size_t>(i)];
    if (item->mask & HDI_WIDTH)
      item->cxy = c.width;
    if (item->mask & HDI_FORMAT)
      item->fmt = c.fmt;
    if (item->mask & HDI_LPARAM)
      item->lParam = c.param;
    if (item->mask & HDI_IMAGE)
      item->iImage = c.image;
    // Columns have no separate display order, so the order is the index.
    if (item->mask & HDI_ORDER)
      item->iOrder = i;
    if ((item->mask & HDI_TEXT) && item->pszText && item->cchTextMax > 0)
      CopyOut(c.text, item->pszText, static_cast<size_t>(item->cchTextMax));
    return TRUE;
  }
  case HDM_SETITEMW: {
    auto* item = reinterpret_cast<const HDITEMW*>(lParam);
    int i = static_cast<int>(wParam);
    if (!item || i < 0 || i >= Count(s))
      return FALSE;
    return Change(hwnd, s, i, *item);
  }
  case HDM_GETITEMRECT: {
    int i = static_cast<int>(wParam);
    auto* rc = reinterpret_cast<RECT*>(lParam);
    if (!rc || i < 0 || i >= Count(s))
      return FALSE;
    *rc = ItemRect(hwnd, s, i);
    return TRUE;
  }
  case HDM_HITTEST: {
    auto* hit = reinterpret_cast<HDHITTESTINFO*>(lParam);
    if (!hit)
      return -1;
    HitTest(hwnd, s, hit);
    return hit->iItem;
  }
  case HDM_LAYOUT:
    return Layout(hwnd, s, reinterpret_cast<HDLAYOUT*>(lParam));
  default:
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace win::user::commctrl
