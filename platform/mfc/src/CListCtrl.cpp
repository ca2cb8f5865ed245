/*
 * Drives a Win32 list-view control by turning method calls into LVM_ messages sent to its window.
 * The items, columns and selection live in the control. Overloads that take loose arguments fill a
 * zeroed LVCOLUMN, LVITEM or LVHITTESTINFO and hand it to the overload or message that takes the
 * structure. Handles that come back for the header and image lists are turned into wrapper objects
 * before they reach the caller. Drawing goes the other way: a WM_DRAWITEM notification arrives in
 * OnChildNotify and ends in DrawItem.
 */
#include "mfc/CListCtrl.h"

#include <string>

#include "SafeHandle.h"
#include "mfc/CHeaderCtrl.h"
#include "mfc/CImageList.h"

#ifndef LVM_SETITEMCOUNT
// Message number for headers that lack it; the guard keeps a definition that already exists.
#define LVM_SETITEMCOUNT (LVM_FIRST + 47)
#endif

IMPLEMENT_DYNAMIC(CListCtrl, CWnd)

namespace {
// The cast sign-extends, so -1 reaches the control as all one bits, which list-view messages read
// as -1 again. GetFirstSelectedItemPosition depends on this.
WPARAM Index(int i) { return static_cast<WPARAM>(i); }
// Also accepts pointers to const, because a C-style cast or reinterpret_cast to an integer type
// may drop the qualifier with the pointer. The control sees the caller's own structure, so it must
// stay alive until SendMessage returns.
template <typename T>
LPARAM Ptr(T* p)
{
  return reinterpret_cast<LPARAM>(p);
}
}  // namespace

BOOL CListCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
  return CWnd::Create(WC_LISTVIEWW, nullptr, dwStyle, rect, pParentWnd, nID);
}

int CListCtrl::InsertColumn(int nCol, const LVCOLUMN* pColumn)
{
  return static_cast<int>(SendMessage(LVM_INSERTCOLUMNW, Index(nCol), Ptr(pColumn)));
}

// Format and text are sent in every case, while -1 for the width or subitem means "not given". The
// matching mask bit then stays clear, so the control ignores the zero in that field.
int CListCtrl::InsertColumn(int nCol, LPCTSTR lpszColumnHeading, int nFormat, int nWidth, int nSubItem)
{
  LVCOLUMN column{};
  column.mask = LVCF_FMT | LVCF_TEXT;
  column.fmt = nFormat;
  // The structure has one non-const text pointer for both reading and writing; an insert only
  // reads through it.
  column.pszText = const_cast<LPTSTR>(lpszColumnHeading);
  if (nWidth != -1) {
    column.mask |= LVCF_WIDTH;
    column.cx = nWidth;
  }
  if (nSubItem != -1) {
    column.mask |= LVCF_SUBITEM;
    column.iSubItem = nSubItem;
  }
  return InsertColumn(nCol, &column);
}

BOOL CListCtrl::DeleteColumn(int nCol) { return static_cast<BOOL>(SendMessage(LVM_DELETECOLUMN, Index(nCol))); }
// The caller sets the mask first, and for text also pszText and cchTextMax, since the control
// fills just what the mask asks for.
BOOL CListCtrl::GetColumn(int nCol, LVCOLUMN* pColumn) const
{
  return static_cast<BOOL>(SendMessage(LVM_GETCOLUMNW, Index(nCol), Ptr(pColumn)));
}
BOOL CListCtrl::SetColumn(int nCol, const LVCOLUMN* pColumn)
{
  return static_cast<BOOL>(SendMessage(LVM_SETCOLUMNW, Index(nCol), Ptr(pColumn)));
}
int CListCtrl::GetColumnWidth(int nCol) const { return static_cast<int>(SendMessage(LVM_GETCOLUMNWIDTH, Index(nCol))); }
BOOL CListCtrl::SetColumnWidth(int nCol, int cx)
{
  // MAKELPARAM keeps the low 16 bits of cx, with the high word zero.
  return static_cast<BOOL>(SendMessage(LVM_SETCOLUMNWIDTH, Index(nCol), MAKELPARAM(cx, 0)));
}

CHeaderCtrl* CListCtrl::GetHeaderCtrl() const
{
  // The header has no object of its own unless someone bound one.
  auto header = reinterpret_cast<HWND>(SendMessage(LVM_GETHEADER));
  return static_cast<CHeaderCtrl*>(FromHandleOf(header, RUNTIME_CLASS(CHeaderCtrl)));
}

int CListCtrl::InsertItem(const LVITEM* pItem) { return static_cast<int>(SendMessage(LVM_INSERTITEMW, 0, Ptr(pItem))); }

// Returns the index the item really got. In a sorted list this can differ from nItem, so use the
// result for later calls on the item.
int CListCtrl::InsertItem(int nItem, LPCTSTR lpszItem) { return InsertItem(LVIF_TEXT, nItem, lpszItem, 0, 0, 0, 0); }

int CListCtrl::InsertItem(int nItem, LPCTSTR lpszItem, int nImage)
{
  return InsertItem(LVIF_TEXT | LVIF_IMAGE, nItem, lpszItem, 0, 0, nImage, 0);
}

int CListCtrl::InsertItem(UINT nMask, int nItem, LPCTSTR lpszItem, UINT nState, UINT nStateMask, int nImage,
                          LPARAM lParam)
{
  // Zeroing leaves iSubItem at 0, which an insert requires: a new row is made through its first
  // column, and the other columns are filled later with SetItem or SetItemText.
  LVITEM item{};
  item.mask = nMask;
  item.iItem = nItem;
  item.pszText = const_cast<LPTSTR>(lpszItem);
  item.state = nState;
  item.stateMask = nStateMask;
  item.iImage = nImage;
  item.lParam = lParam;
  return InsertItem(&item);
}

BOOL CListCtrl::DeleteItem(int nItem) { return static_cast<BOOL>(SendMessage(LVM_DELETEITEM, Index(nItem))); }
BOOL CListCtrl::DeleteAllItems() { return static_cast<BOOL>(SendMessage(LVM_DELETEALLITEMS)); }
int CListCtrl::GetItemCount() const { return static_cast<int>(SendMessage(LVM_GETITEMCOUNT)); }
void CListCtrl::SetItemCount(int nItems) { SendMessage(LVM_SETITEMCOUNT, Index(nItems)); }
BOOL CListCtrl::GetItem(LVITEM* pItem) const { return static_cast<BOOL>(SendMessage(LVM_GETITEMW, 0, Ptr(pItem))); }
BOOL CListCtrl::SetItem(const LVITEM* pItem) { return static_cast<BOOL>(SendMessage(LVM_SETITEMW, 0, Ptr(pItem))); }

// nMask decides which arguments count. Values whose bit is clear are copied into the structure but
// ignored by the control, so callers pass 0 or null for them, as SetItemData does.
BOOL CListCtrl::SetItem(int nItem, int nSubItem, UINT nMask, LPCTSTR lpszItem, int nImage, UINT nState, UINT nStateMask,
                        LPARAM lParam)
{
  LVITEM item{};
  item.mask = nMask;
  item.iItem = nItem;
  item.iSubItem = nSubItem;
  item.pszText = const_cast<LPTSTR>(lpszItem);
  item.iImage = nImage;
  item.state = nState;
  item.stateMask = nStateMask;
  item.lParam = lParam;
  return SetItem(&item);
}

CString CListCtrl::GetItemText(int nItem, int nSubItem) const
{
  // Grown until the text fits.
  for (int size = 256;; size *= 4) {
    std::u16string buffer(static_cast<size_t>(size), u'\0');
    int length = GetItemText(nItem, nSubItem, buffer.data(), size);
    // A cut text fills the buffer except for its terminator, so length == size - 1 may mean
    // truncation and leads to another try. With 256 characters of room, a result of 254 is
    // accepted and 255 is retried.
    if (length < size - 1 || size >= (1 << 20))
      return CString(buffer.c_str(), std::max(length, 0));
  }
}

int CListCtrl::GetItemText(int nItem, int nSubItem, LPTSTR lpszText, int nLen) const
{
  LVITEM item{};
  // The row travels in wParam, so the structure needs just the column and the buffer.
  item.iSubItem = nSubItem;
  item.pszText = lpszText;
  item.cchTextMax = nLen;
  return static_cast<int>(SendMessage(LVM_GETITEMTEXTW, Index(nItem), Ptr(&item)));
}

BOOL CListCtrl::SetItemText(int nItem, int nSubItem, LPCTSTR lpszText)
{
  LVITEM item{};
  item.iSubItem = nSubItem;
  item.pszText = const_cast<LPTSTR>(lpszText);
  return static_cast<BOOL>(SendMessage(LVM_SETITEMTEXTW, Index(nItem), Ptr(&item)));
}

// A failed read gives 0, which can't be told apart from an item whose stored value is 0.
DWORD_PTR CListCtrl::GetItemData(int nItem) const
{
  LVITEM item{};
  item.mask = LVIF_PARAM;
  item.iItem = nItem;
  if (!GetItem(&item))
    return 0;
  return static_cast<DWORD_PTR>(item.lParam);
}

BOOL CListCtrl::SetItemData(int nItem, DWORD_PTR dwData)
{
  return SetItem(nItem, 0, LVIF_PARAM, nullptr, 0, 0, 0, static_cast<LPARAM>(dwData));
}

UINT CListCtrl::GetItemState(int nItem, UINT nMask) const
{
  return static_cast<UINT>(SendMessage(LVM_GETITEMSTATE, Index(nItem), nMask));
}

BOOL CListCtrl::SetItemState(int nItem, UINT nState, UINT nMask)
{
  // No mask is needed: this message changes state alone, and stateMask picks the bits. Bits set in
  // nMask but clear in nState are switched off.
  LVITEM item{};
  item.state = nState;
  item.stateMask = nMask;
  return SetItemState(nItem, &item);
}

BOOL CListCtrl::SetItemState(int nItem, LVITEM* pItem)
{
  return static_cast<BOOL>(SendMessage(LVM_SETITEMSTATE, Index(nItem), Ptr(pItem)));
}

// The search starts after nItem and doesn't include it; -1 starts at the first item. The result is
// -1 when nothing matches.
int CListCtrl::GetNextItem(int nItem, int nFlags) const
{
  return static_cast<int>(SendMessage(LVM_GETNEXTITEM, Index(nItem), MAKELPARAM(nFlags, 0)));
}

UINT CListCtrl::GetSelectedCount() const { return static_cast<UINT>(SendMessage(LVM_GETSELECTEDCOUNT)); }

// A position is the item index + 1, so that null ends the walk.
POSITION CListCtrl::GetFirstSelectedItemPosition() const
{
  // With items 2 and 5 selected, first is 2 and the position is 3. With no selection, first is -1
  // and the position becomes null.
  int first = GetNextItem(-1, LVNI_SELECTED);
  return reinterpret_cast<POSITION>(static_cast<intptr_t>(first + 1));
}

// Returns the item pos stands for and moves pos to the next selected one. With items 2 and 5
// selected, position 3 gives 2 and becomes 6, then 6 gives 5 and becomes null. A null pos returns
// -1 and starts again at the first selected item, so test it before calling.
int CListCtrl::GetNextSelectedItem(POSITION& pos) const
{
  int item = static_cast<int>(reinterpret_cast<intptr_t>(pos)) - 1;
  // The next item is looked up before this one is returned, so the caller may deselect the
  // returned item. Deleting it shifts later indexes down while pos keeps the old number.
  int next = GetNextItem(item, LVNI_SELECTED);
  pos = reinterpret_cast<POSITION>(static_cast<intptr_t>(next + 1));
  return item;
}

int CListCtrl::GetSelectionMark() const { return static_cast<int>(SendMessage(LVM_GETSELECTIONMARK)); }
int CListCtrl::SetSelectionMark(int iIndex) { return static_cast<int>(SendMessage(LVM_SETSELECTIONMARK, 0, iIndex)); }
DWORD CListCtrl::GetExtendedStyle() const { return static_cast<DWORD>(SendMessage(LVM_GETEXTENDEDLISTVIEWSTYLE)); }
DWORD CListCtrl::SetExtendedStyle(DWORD dwNewStyle)
{
  // A mask of 0 replaces the whole extended style, so bits missing from dwNewStyle are cleared. To
  // add one bit, combine it with GetExtendedStyle first.
  return static_cast<DWORD>(SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, dwNewStyle));
}
BOOL CListCtrl::EnsureVisible(int nItem, BOOL bPartialOK)
{
  return static_cast<BOOL>(SendMessage(LVM_ENSUREVISIBLE, Index(nItem), bPartialOK));
}

BOOL CListCtrl::GetItemRect(int nItem, LPRECT lpRect, UINT nCode) const
{
  // The rectangle is input as well as output: the control reads the wanted part of the item from
  // left, then overwrites all four fields.
  lpRect->left = static_cast<LONG>(nCode);
  return static_cast<BOOL>(SendMessage(LVM_GETITEMRECT, Index(nItem), Ptr(lpRect)));
}

BOOL CListCtrl::GetSubItemRect(int iItem, int iSubItem, int nArea, RECT& ref) const
{
  // As in GetItemRect, the request rides in the output rectangle: the column in top and the wanted
  // area in left.
  ref.top = iSubItem;
  ref.left = nArea;
  return static_cast<BOOL>(SendMessage(LVM_GETSUBITEMRECT, Index(iItem), Ptr(&ref)));
}

// Gives the item index or -1. The flags tell which part was hit, or on which side a miss fell, and
// may be skipped with null.
int CListCtrl::HitTest(POINT pt, UINT* pFlags) const
{
  LVHITTESTINFO info{};
  info.pt = pt;
  int hit = HitTest(&info);
  if (pFlags)
    *pFlags = info.flags;
  return hit;
}

int CListCtrl::HitTest(LVHITTESTINFO* pHitTestInfo) const
{
  return static_cast<int>(SendMessage(LVM_HITTEST, 0, Ptr(pHitTestInfo)));
}
// Unlike HitTest, this also fills iSubItem in the structure, so the column can be read from there.
int CListCtrl::SubItemHitTest(LPLVHITTESTINFO pInfo)
{
  return static_cast<int>(SendMessage(LVM_SUBITEMHITTEST, 0, Ptr(pInfo)));
}
int CListCtrl::GetTopIndex() const { return static_cast<int>(SendMessage(LVM_GETTOPINDEX)); }
int CListCtrl::GetCountPerPage() const { return static_cast<int>(SendMessage(LVM_GETCOUNTPERPAGE)); }
BOOL CListCtrl::RedrawItems(int nFirst, int nLast)
{
  return static_cast<BOOL>(SendMessage(LVM_REDRAWITEMS, Index(nFirst), nLast));
}

CImageList* CListCtrl::GetImageList(int nImageList) const
{
  auto list = reinterpret_cast<HIMAGELIST>(SendMessage(LVM_GETIMAGELIST, Index(nImageList)));
  return list != nullptr ? CImageList::FromHandle(list) : nullptr;
}

// Returns the list that was set before, or null if there was none, so the caller can put it back
// or dispose of it.
CImageList* CListCtrl::SetImageList(CImageList* pImageList, int nImageListType)
{
  auto old = reinterpret_cast<HIMAGELIST>(
      SendMessage(LVM_SETIMAGELIST, Index(nImageListType), reinterpret_cast<LPARAM>(SafeHandleOf(pImageList))));
  return old != nullptr ? CImageList::FromHandle(old) : nullptr;
}

CSize CListCtrl::SetIconSpacing(int cx, int cy)
{
  const auto old = static_cast<DWORD>(SendMessage(LVM_SETICONSPACING, 0, MAKELPARAM(cx, cy)));
  // The old spacing comes back packed in one value, width in the low word and height in the high
  // word.
  return CSize(LOWORD(old), HIWORD(old));
}

COLORREF CListCtrl::GetBkColor() const { return static_cast<COLORREF>(SendMessage(LVM_GETBKCOLOR)); }
BOOL CListCtrl::SetBkColor(COLORREF cr) { return static_cast<BOOL>(SendMessage(LVM_SETBKCOLOR, 0, cr)); }
COLORREF CListCtrl::GetTextColor() const { return static_cast<COLORREF>(SendMessage(LVM_GETTEXTCOLOR)); }
BOOL CListCtrl::SetTextColor(COLORREF cr) { return static_cast<BOOL>(SendMessage(LVM_SETTEXTCOLOR, 0, cr)); }
COLORREF CListCtrl::GetTextBkColor() const { return static_cast<COLORREF>(SendMessage(LVM_GETTEXTBKCOLOR)); }
BOOL CListCtrl::SetTextBkColor(COLORREF cr) { return static_cast<BOOL>(SendMessage(LVM_SETTEXTBKCOLOR, 0, cr)); }

// Does nothing by default; a derived class overrides it to paint an owner-drawn list.
void CListCtrl::DrawItem(LPDRAWITEMSTRUCT) {}

// Handles the draw request here and returns TRUE to mark it as done; other messages go on to CWnd.
BOOL CListCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
  if (message != WM_DRAWITEM)
    return CWnd::OnChildNotify(message, wParam, lParam, pResult);
  DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
  if (pResult)
    *pResult = TRUE;
  return TRUE;
}
