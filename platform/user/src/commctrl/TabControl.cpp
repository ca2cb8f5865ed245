// "SysTabControl32": a row of tabs over a display area (rows with
// TCS_MULTILINE). A change of tab
// by the user goes through TCN_SELCHANGING (a non-zero answer keeps the
// current tab) and TCN_SELCHANGE; TCM_SETCURSEL changes it silently.
// TCS_OWNERDRAWFIXED tabs are drawn by the parent on WM_DRAWITEM; TCS_BOTTOM
// puts the row of tabs under the display area. One row of tabs wider than
// the control scrolls: two arrows at its right end move it by a tab, and
// the selected tab is scrolled into view.
#include "commctrl/TabControl.h"

#include <algorithm>
#include <vector>

#include "controls/ControlCommon.h"

namespace win::user::commctrl {
namespace {

using namespace win::user::controls;

struct Tab {
  std::u16string text;
  int image = -1;
  LPARAM param = 0;
  DWORD state = 0;
};

struct TabState {
  std::vector<Tab> tabs;
  int current = -1;
  int focus = -1;
  HFONT font = nullptr;
  HIMAGELIST images = nullptr;
  int fixedWidth = 0;
  int fixedHeight = 0;
  bool focused = false;
  int first = 0;  // the first tab shown of a scrolled row
};

constexpr int kPadding = 8;  // either side of a tab's text
constexpr int kRaise = 2;    // the selected tab stands this much higher
constexpr int kArrowWidth = 14;  // each of the two scroll arrows

int Count(const TabState* s) { return static_cast<int>(s->tabs.size()); }
bool Valid(const TabState* s, int i) { return i >= 0 && i < Count(s); }

int TabHeight(const TabState* s)
{
  if (s->fixedHeight > 0)
    return s->fixedHeight;
  int h = LineHeight(s->font) + 6;
  if (s->images) {
    int cx = 0, cy = 0;
    ImageList_GetIconSize(s->images, &cx, &cy);
    h = std::max(h, cy + 4);
  }
  return h;
}

// The text as drawn: "&&" is one ampersand, a single "&" marks the
// mnemonic (underlined, not drawn).
std::u16string ShownText(const std::u16string& text)
{
  std::u16string shown;
  for (size_t k = 0; k < text.size(); ++k) {
    if (text[k] == u'&' && k + 1 < text.size())
      ++k;
    shown += text[k];
  }
  return shown;
}

int TabWidth(HWND hwnd, const TabState* s, int i)
{
  if ((StyleOf(hwnd) & TCS_FIXEDWIDTH) && s->fixedWidth > 0)
    return s->fixedWidth;
  int w = TextExtent(s->font, ShownText(s->tabs[static_cast<size_t>(i)].text)).cx + 2 * kPadding;
  if (s->images && s->tabs[static_cast<size_t>(i)].image >= 0) {
    int cx = 0, cy = 0;
    ImageList_GetIconSize(s->images, &cx, &cy);
    w += cx + 3;
  }
  return s->fixedWidth > 0 ? std::max(w, s->fixedWidth) : w;
}

// TCS_BOTTOM: the row of tabs under the display area, hanging from it.
bool AtBottom(HWND hwnd) { return (StyleOf(hwnd) & TCS_BOTTOM) != 0; }

// TCS_MULTILINE: tabs that do not fit the width wrap to further rows; the
// row of the selected tab is the one next to the display area.
struct TabRows {
  std::vector<int> row;  // per tab
  std::vector<int> x;    // per tab
  int count = 1;
};

// One row whose tabs are wider than the control.
bool Scrolls(HWND hwnd, const TabState* s)
{
  if (StyleOf(hwnd) & TCS_MULTILINE)
    return false;
  RECT rc;
  GetClientRect(hwnd, &rc);
  int x = kRaise;
  for (int i = 0; i < Count(s); ++i)
    x += TabWidth(hwnd, s, i);
  return x > rc.right - kRaise;
}

TabRows LayoutRows(HWND hwnd, const TabState* s)
{
  TabRows rows;
  RECT rc;
  GetClientRect(hwnd, &rc);
  const bool wrap = (StyleOf(hwnd) & TCS_MULTILINE) != 0;
  int x = kRaise, row = 0;
  // A scrolled row starts left of the control by the tabs before the first.
  if (!wrap)
    for (int i = 0; i < std::min(s->first, Count(s)); ++i)
      x -= TabWidth(hwnd, s, i);
  for (int i = 0; i < Count(s); ++i) {
    const int w = TabWidth(hwnd, s, i);
    if (wrap && x > kRaise && x + w > rc.right - kRaise) {
      ++row;
      x = kRaise;
    }
    rows.row.push_back(row);
    rows.x.push_back(x);
    x += w;
  }
  rows.count = row + 1;
  return rows;
}

int RowCount(HWND hwnd, const TabState* s) { return LayoutRows(hwnd, s).count; }

// The height of the rows of tabs.
int TabsHeight(HWND hwnd, const TabState* s) { return RowCount(hwnd, s) * TabHeight(s); }

RECT TabRect(HWND hwnd, const TabState* s, int i)
{
  const TabRows rows = LayoutRows(hwnd, s);
  const int x = rows.x[static_cast<size_t>(i)];
  const int selectedRow = Valid(s, s->current) ? rows.row[static_cast<size_t>(s->current)] : 0;
  // Rows in order away from the display area, the selected one first.
  const int distance = (rows.row[static_cast<size_t>(i)] - selectedRow + rows.count) % rows.count;
  int top = kRaise + (rows.count - 1 - distance) * TabHeight(s);
  if (AtBottom(hwnd)) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    top = rc.bottom - kRaise - (distance + 1) * TabHeight(s);
  }
  return RECT{x, top, x + TabWidth(hwnd, s, i), top + TabHeight(s)};
}

// The two arrows of a scrolled row, at its right end: left, right.
RECT ArrowsRect(HWND hwnd, const TabState* s)
{
  RECT rc;
  GetClientRect(hwnd, &rc);
  const int top = AtBottom(hwnd) ? rc.bottom - kRaise - TabHeight(s) : kRaise;
  return RECT{rc.right - 2 * kArrowWidth, top, rc.right, top + TabHeight(s)};
}

// The right end of the tabs shown: the arrows take the rest.
int TabsRight(HWND hwnd, const TabState* s)
{
  RECT rc;
  GetClientRect(hwnd, &rc);
  return Scrolls(hwnd, s) ? ArrowsRect(hwnd, s).left : rc.right;
}

// The row scrolled so that tab i is whole, as far as it can be.
void ScrollIntoView(HWND hwnd, TabState* s, int i)
{
  if (!Scrolls(hwnd, s)) {
    s->first = 0;
    return;
  }
  s->first = std::clamp(s->first, 0, std::max(0, Count(s) - 1));
  if (!Valid(s, i))
    return;
  if (i < s->first)
    s->first = i;
  while (s->first < i && TabRect(hwnd, s, i).right > TabsRight(hwnd, s))
    ++s->first;
}

// Whether the last tab is shown whole: the row scrolls no further.
bool ShowsTheLastTab(HWND hwnd, const TabState* s)
{
  return Count(s) == 0 || TabRect(hwnd, s, Count(s) - 1).right <= TabsRight(hwnd, s);
}

int HitTest(HWND hwnd, const TabState* s, POINT pt, UINT* flags)
{
  if (Scrolls(hwnd, s)) {
    // Nothing at or right of the arrows is a tab.
    if (pt.x >= ArrowsRect(hwnd, s).left) {
      if (flags)
        *flags = TCHT_NOWHERE;
      return -1;
    }
  }
  for (int i = 0; i < Count(s); ++i) {
    RECT r = TabRect(hwnd, s, i);
    if (i == s->current)
      InflateRect(&r, kRaise, kRaise);
    if (PtInRect(&r, pt)) {
      if (flags)
        *flags = TCHT_ONITEMLABEL;
      return i;
    }
  }
  if (flags)
    *flags = TCHT_NOWHERE;
  return -1;
}

LRESULT Notify(HWND hwnd, UINT code)
{
  NMHDR hdr{};
  hdr.code = code;
  return win::user::SendNotifyToParent(hwnd, &hdr);
}

// A change of tab made by the user.
void UserSelect(HWND hwnd, TabState* s, int i)
{
  if (!Valid(s, i) || i == s->current)
    return;
  if (Notify(hwnd, TCN_SELCHANGING))
    return;
  if (!Valid(s, i))
    return;
  s->current = i;
  s->focus = i;
  ScrollIntoView(hwnd, s, i);
  InvalidateRect(hwnd, nullptr, TRUE);
  Notify(hwnd, TCN_SELCHANGE);
}

void DrawArrows(HWND hwnd, HDC dc, const TabState* s)
{
  const RECT arrows = ArrowsRect(hwnd, s);
  const bool canLeft = s->first > 0, canRight = !ShowsTheLastTab(hwnd, s);
  for (int k = 0; k < 2; ++k) {
    RECT box{arrows.left + k * kArrowWidth, arrows.top, arrows.left + (k + 1) * kArrowWidth, arrows.bottom};
    FillSolid(dc, box, GetSysColor(COLOR_BTNFACE));
    DrawEdge(dc, &box, EDGE_RAISED, BF_RECT);
    // A small solid triangle, grey when the row goes no further that way.
    const bool enabled = k == 0 ? canLeft : canRight;
    HBRUSH brush = GetSysColorBrush(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    const int cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
    for (int d = 0; d < 4; ++d) {
      const int x = k == 0 ? cx - 2 + d : cx + 1 - d;
      RECT line{x, cy - d, x + 1, cy + d + 1};
      FillRect(dc, &line, brush);
    }
  }
}

void Paint(HWND hwnd, HDC dc, TabState* s)
{
  RECT rc;
  GetClientRect(hwnd, &rc);
  HBRUSH brush = win::user::SendCtlColor(hwnd, dc, WM_CTLCOLORDLG);
  FillRect(dc, &rc, brush ? brush : GetSysColorBrush(COLOR_BTNFACE));
  const bool bottom = AtBottom(hwnd);
  RECT body = bottom ? RECT{rc.left, rc.top, rc.right, rc.bottom - kRaise - TabsHeight(hwnd, s)}
                     : RECT{rc.left, kRaise + TabsHeight(hwnd, s), rc.right, rc.bottom};
  DrawEdge(dc, &body, EDGE_RAISED, BF_RECT);
  Selected font(dc, s->font ? s->font : DefaultFont());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  bool ownerDraw = (StyleOf(hwnd) & TCS_OWNERDRAWFIXED) != 0;
  const bool scrolls = Scrolls(hwnd, s);
  if (scrolls) {
    // The tabs stop at the arrows.
    RECT shown{rc.left, rc.top, TabsRight(hwnd, s), rc.bottom};
    IntersectClipRect(dc, shown.left, shown.top, shown.right, shown.bottom);
  }
  for (int i = scrolls ? s->first : 0; i < Count(s); ++i) {
    const Tab& t = s->tabs[static_cast<size_t>(i)];
    RECT r = TabRect(hwnd, s, i);
    bool selected = i == s->current;
    if (selected) {
      InflateRect(&r, kRaise, kRaise);
      if (bottom)
        r.top += kRaise - 1;  // joins the body above
      else
        r.bottom -= kRaise - 1;  // joins the body
    }
    RECT edge = r;
    FillSolid(dc, edge, GetSysColor(COLOR_BTNFACE));
    DrawEdge(dc, &edge, EDGE_RAISED, BF_LEFT | (bottom ? BF_BOTTOM : BF_TOP) | BF_RIGHT);
    RECT inner = bottom ? RECT{r.left + 2, r.top, r.right - 2, r.bottom - 2}
                        : RECT{r.left + 2, r.top + 2, r.right - 2, r.bottom};
    if (ownerDraw) {
      DRAWITEMSTRUCT dis{};
      dis.CtlType = ODT_TAB;
      dis.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
      dis.itemID = static_cast<UINT>(i);
      dis.itemAction = ODA_DRAWENTIRE;
      dis.itemState = selected ? ODS_SELECTED : 0;
      dis.hwndItem = hwnd;
      dis.hDC = dc;
      dis.rcItem = inner;
      dis.itemData = static_cast<ULONG_PTR>(t.param);
      HWND parent = GetParent(hwnd);
      if (parent)
        SendMessageW(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
    } else {
      RECT tr = inner;
      if (s->images && t.image >= 0) {
        int cx = 0, cy = 0;
        ImageList_GetIconSize(s->images, &cx, &cy);
        ImageList_Draw(s->images, t.image, dc, tr.left + kPadding - 2, (tr.top + tr.bottom - cy) / 2, ILD_TRANSPARENT);
        tr.left += cx + 3;
      }
      DrawTextW(dc, t.text.c_str(), static_cast<int>(t.text.size()), &tr, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    }
    if (s->focused && i == s->focus) {
      RECT f{inner.left + 1, inner.top + 1, inner.right - 1, inner.bottom - 2};
      DrawFocusRect(dc, &f);
    }
  }
  if (scrolls) {
    SelectClipRgn(dc, nullptr);
    DrawArrows(hwnd, dc, s);
  }
}

void Apply(Tab& t, const TCITEMW& item)
{
  if (item.mask & TCIF_TEXT)
    t.text = item.pszText == LPSTR_TEXTCALLBACKW ? std::u16string() : ToString(item.pszText);
  if (item.mask & TCIF_IMAGE)
    t.image = item.iImage;
  if (item.mask & TCIF_PARAM)
    t.param = item.lParam;
  if (item.mask & TCIF_STATE)
    t.state = (t.state & ~item.dwStateMask) | (item.dwState & item.dwStateMask);
}

}  // namespace

LRESULT CALLBACK TabControlProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  if (msg == WM_NCCREATE)
    AttachState<TabState>(hwnd);
  TabState* s = StateOf<TabState>(hwnd);
  if (!s)
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  switch (msg) {
  case WM_NCDESTROY:
    DetachState<TabState>(hwnd);
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  case WM_GETDLGCODE:
    return DLGC_WANTARROWS | DLGC_WANTCHARS;
  case WM_ERASEBKGND:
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
  case WM_SETFOCUS:
  case WM_KILLFOCUS:
    s->focused = msg == WM_SETFOCUS;
    if (s->focused && !Valid(s, s->focus))
      s->focus = s->current;
    InvalidateRect(hwnd, nullptr, TRUE);
    return 0;
  case WM_LBUTTONDOWN: {
    POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    const RECT arrows = ArrowsRect(hwnd, s);
    if (Scrolls(hwnd, s) && PtInRect(&arrows, pt)) {
      if (pt.x < arrows.left + kArrowWidth)
        s->first = std::max(0, s->first - 1);
      else if (!ShowsTheLastTab(hwnd, s))
        ++s->first;
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    int i = HitTest(hwnd, s, pt, nullptr);
    if (i >= 0 && !(StyleOf(hwnd) & TCS_FOCUSNEVER) && GetFocus() != hwnd)
      SetFocus(hwnd);
    if (i >= 0)
      UserSelect(hwnd, s, i);
    Notify(hwnd, NM_CLICK);
    return 0;
  }
  case WM_RBUTTONDOWN:
    Notify(hwnd, NM_RCLICK);
    return 0;
  case WM_KEYDOWN: {
    NMTCKEYDOWN kd{};
    kd.hdr.code = TCN_KEYDOWN;
    kd.wVKey = static_cast<WORD>(wParam);
    win::user::SendNotifyToParent(hwnd, &kd.hdr);
    if (Count(s) == 0)
      return 0;
    int at = std::max(0, s->current);
    if (wParam == VK_LEFT)
      UserSelect(hwnd, s, std::max(0, at - 1));
    else if (wParam == VK_RIGHT)
      UserSelect(hwnd, s, std::min(Count(s) - 1, at + 1));
    else if (wParam == VK_HOME)
      UserSelect(hwnd, s, 0);
    else if (wParam == VK_END)
      UserSelect(hwnd, s, Count(s) - 1);
    return 0;
  }

  case TCM_INSERTITEMW: {
    auto* item = reinterpret_cast<const TCITEMW*>(lParam);
    if (!item)
      return -1;
    int at = std::clamp(static_cast<int>(wParam), 0, Count(s));
    Tab t;
    Apply(t, *item);
    s->tabs.insert(s->tabs.begin() + at, t);
    if (s->current < 0)
      s->current = 0;
    else if (s->current >= at && Count(s) > 1)
      ++s->current;
    if (s->focus >= at)
      ++s->focus;
    InvalidateRect(hwnd, nullptr, TRUE);
    return at;
  }
  case TCM_DELETEITEM: {
    int i = static_cast<int>(wParam);
    if (!Valid(s, i))
      return FALSE;
    s->tabs.erase(s->tabs.begin() + i);
    if (s->current == i)
      s->current = -1;
    else if (s->current > i)
      --s->current;
    if (s->focus >= i)
      s->focus = s->current;
    InvalidateRect(hwnd, nullptr, TRUE);
    return TRUE;
  }
  case TCM_DELETEALLITEMS:
    s->tabs.clear();
    s->current = s->focus = -1;
    InvalidateRect(hwnd, nullptr, TRUE);
    return TRUE;
  case TCM_GETITEMCOUNT:
    return Count(s);
  case TCM_GETITEMW: {
    auto* item = reinterpret_cast<TCITEMW*>(lParam);
    int i = static_cast<int>(wParam);
    if (!item || !Valid(s, i))
      return FALSE;
    const Tab& t = s->tabs[static_cast<size_t>(i)];
    if ((item->mask & TCIF_TEXT) && item->pszText && item->cchTextMax > 0)
      CopyOut(t.text, item->pszText, static_cast<size_t>(item->cchTextMax));
    if (item->mask & TCIF_IMAGE)
      item->iImage = t.image;
    if (item->mask & TCIF_PARAM)
      item->lParam = t.param;
    if (item->mask & TCIF_STATE)
      item->dwState = t.state & item->dwStateMask;
    return TRUE;
  }
  case TCM_SETITEMW: {
    auto* item = reinterpret_cast<const TCITEMW*>(lParam);
    int i = static_cast<int>(wParam);
    if (!item || !Valid(s, i))
      return FALSE;
    Apply(s->tabs[static_cast<size_t>(i)], *item);
    InvalidateRect(hwnd, nullptr, TRUE);
    return TRUE;
  }
  case TCM_GETCURSEL:
    return s->current;
  case TCM_SETCURSEL: {
    int i = static_cast<int>(static_cast<INT_PTR>(wParam));
    if (!Valid(s, i))
      return -1;
    int old = s->current;
    s->current = i;
    s->focus = i;
    ScrollIntoView(hwnd, s, i);
    InvalidateRect(hwnd, nullptr, TRUE);
    return old;
  }
  case TCM_GETCURFOCUS:
    return s->focus;
  case TCM_SETCURFOCUS: {
    int i = static_cast<int>(static_cast<INT_PTR>(wParam));
    if (Valid(s, i))
      UserSelect(hwnd, s, i);
    return 0;
  }
  case TCM_GETITEMRECT: {
    auto* rc = reinterpret_cast<RECT*>(lParam);
    int i = static_cast<int>(wParam);
    if (!rc || !Valid(s, i))
      return FALSE;
    *rc = TabRect(hwnd, s, i);
    return TRUE;
  }
  case TCM_HITTEST: {
    auto* hit = reinterpret_cast<TCHITTESTINFO*>(lParam);
    if (!hit)
      return -1;
    return HitTest(hwnd, s, hit->pt, &hit->flags);
  }
  case TCM_GETROWCOUNT:
    return RowCount(hwnd, s);
  case TCM_ADJUSTRECT: {
    // FALSE: the display area inside a window rectangle; TRUE: the window
    // rectangle around a display area.
    auto* rc = reinterpret_cast<RECT*>(lParam);
    if (!rc)
      return 0;
    int tabs = kRaise + TabsHeight(hwnd, s) + 2;
    // The row of tabs takes its side; the edge takes 2 pixels on the others.
    int top = AtBottom(hwnd) ? 2 : tabs, bottom = AtBottom(hwnd) ? tabs : 2;
    if (wParam) {
      rc->left -= 2;
      rc->right += 2;
      rc->bottom += bottom;
      rc->top -= top;
    } else {
      rc->left += 2;
      rc->right -= 2;
      rc->bottom -= bottom;
      rc->top += top;
    }
    return 0;
  }
  case TCM_SETITEMSIZE: {
    LRESULT old = MAKELPARAM(s->tabs.empty() ? s->fixedWidth : TabWidth(hwnd, s, 0), TabHeight(s));
    s->fixedWidth = LOWORD(lParam);
    s->fixedHeight = HIWORD(lParam);
    InvalidateRect(hwnd, nullptr, TRUE);
    return old;
  }
  case TCM_SETIMAGELIST: {
    HIMAGELIST old = s->images;
    s->images = reinterpret_cast<HIMAGELIST>(lParam);
    InvalidateRect(hwnd, nullptr, TRUE);
    return reinterpret_cast<LRESULT>(old);
  }
  case TCM_GETIMAGELIST:
    return reinterpret_cast<LRESULT>(s->images);
  default:
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace win::user::commctrl
