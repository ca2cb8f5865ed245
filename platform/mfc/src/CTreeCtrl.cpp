/*
 * Drives the Windows tree-view control by turning typed calls into TVM_ messages, with items named
 * by HTREEITEM handles that the control owns. The convenience forms fill a zeroed structure and
 * funnel into one sender: inserts into InsertItem, reads and writes into GetItem and SetItem,
 * navigation into GetNextItem, selection into Select. In those structures the mask decides which
 * fields count, so unused arguments are passed as zero. No item data is cached here, so a getter
 * asks the control afresh.
 */
#include "mfc/CTreeCtrl.h"

#include "SafeHandle.h"
#include "mfc/CImageList.h"

#include <string>

IMPLEMENT_DYNAMIC(CTreeCtrl, CWnd)

namespace {
LPARAM Item(HTREEITEM h) { return reinterpret_cast<LPARAM>(h); }
HTREEITEM Tree(LRESULT r) { return reinterpret_cast<HTREEITEM>(r); }
}  // namespace

BOOL CTreeCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
  return CWnd::Create(WC_TREEVIEWW, nullptr, dwStyle, rect, pParentWnd, nID);
}

HTREEITEM CTreeCtrl::InsertItem(LPTVINSERTSTRUCT lpInsertStruct)
{
  return Tree(SendMessage(TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(lpInsertStruct)));
}

HTREEITEM CTreeCtrl::InsertItem(UINT nMask, LPCTSTR lpszItem, int nImage, int nSelectedImage, UINT nState,
                                UINT nStateMask, LPARAM lParam, HTREEITEM hParent, HTREEITEM hInsertAfter)
{
  TVINSERTSTRUCT insert{};
  insert.hParent = hParent;
  insert.hInsertAfter = hInsertAfter;
  // The caller's mask is passed on as it is, so a value given without its TVIF_ bit has no effect.
  insert.item.mask = nMask;
  insert.item.pszText = const_cast<LPTSTR>(lpszItem);
  insert.item.iImage = nImage;
  insert.item.iSelectedImage = nSelectedImage;
  insert.item.state = nState;
  insert.item.stateMask = nStateMask;
  insert.item.lParam = lParam;
  return InsertItem(&insert);
}

HTREEITEM CTreeCtrl::InsertItem(LPCTSTR lpszItem, HTREEITEM hParent, HTREEITEM hInsertAfter)
{
  // Only the text bit is set, so the five zeros for images, state and data are not applied to the
  // new item.
  return InsertItem(TVIF_TEXT, lpszItem, 0, 0, 0, 0, 0, hParent, hInsertAfter);
}

HTREEITEM CTreeCtrl::InsertItem(LPCTSTR lpszItem, int nImage, int nSelectedImage, HTREEITEM hParent,
                                HTREEITEM hInsertAfter)
{
  return InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE, lpszItem, nImage, nSelectedImage, 0, 0, 0, hParent,
                    hInsertAfter);
}

BOOL CTreeCtrl::DeleteItem(HTREEITEM hItem) { return static_cast<BOOL>(SendMessage(TVM_DELETEITEM, 0, Item(hItem))); }
// TVI_ROOT stands for the invisible root, and deleting it removes the whole tree.
BOOL CTreeCtrl::DeleteAllItems() { return DeleteItem(TVI_ROOT); }
BOOL CTreeCtrl::Expand(HTREEITEM hItem, UINT nCode)
{
  return static_cast<BOOL>(SendMessage(TVM_EXPAND, nCode, Item(hItem)));
}
UINT CTreeCtrl::GetCount() const { return static_cast<UINT>(SendMessage(TVM_GETCOUNT)); }
UINT CTreeCtrl::GetVisibleCount() const { return static_cast<UINT>(SendMessage(TVM_GETVISIBLECOUNT)); }
UINT CTreeCtrl::GetIndent() const { return static_cast<UINT>(SendMessage(TVM_GETINDENT)); }
void CTreeCtrl::SetIndent(UINT nIndent) { SendMessage(TVM_SETINDENT, nIndent); }

HTREEITEM CTreeCtrl::GetNextItem(HTREEITEM hItem, UINT nCode) const
{
  return Tree(SendMessage(TVM_GETNEXTITEM, nCode, Item(hItem)));
}
// The relation is chosen by the TVGN_ code. Lookups that start from no item, such as the selection
// or the root, pass a null handle, and a null result means there is no such item.
HTREEITEM CTreeCtrl::GetChildItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_CHILD); }
HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_NEXT); }
HTREEITEM CTreeCtrl::GetPrevSiblingItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_PREVIOUS); }
HTREEITEM CTreeCtrl::GetParentItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_PARENT); }
HTREEITEM CTreeCtrl::GetFirstVisibleItem() const { return GetNextItem(nullptr, TVGN_FIRSTVISIBLE); }
HTREEITEM CTreeCtrl::GetNextVisibleItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_NEXTVISIBLE); }
HTREEITEM CTreeCtrl::GetPrevVisibleItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_PREVIOUSVISIBLE); }
HTREEITEM CTreeCtrl::GetSelectedItem() const { return GetNextItem(nullptr, TVGN_CARET); }
HTREEITEM CTreeCtrl::GetDropHilightItem() const { return GetNextItem(nullptr, TVGN_DROPHILITE); }
HTREEITEM CTreeCtrl::GetRootItem() const { return GetNextItem(nullptr, TVGN_ROOT); }

BOOL CTreeCtrl::ItemHasChildren(HTREEITEM hItem) const
{
  TVITEM item{};
  item.mask = TVIF_CHILDREN | TVIF_HANDLE;
  item.hItem = hItem;
  if (!GetItem(&item))
    return FALSE;
  // This reports the item's own children field, which a program can set before it inserts any
  // child, as is done for branches filled on first expansion.
  return item.cChildren != 0;
}

// The code picks the meaning: TVGN_CARET moves the selection, TVGN_DROPHILITE only the drop
// highlight, and TVGN_FIRSTVISIBLE scrolls the item towards the top.
BOOL CTreeCtrl::Select(HTREEITEM hItem, UINT nCode)
{
  return static_cast<BOOL>(SendMessage(TVM_SELECTITEM, nCode, Item(hItem)));
}
BOOL CTreeCtrl::SelectItem(HTREEITEM hItem) { return Select(hItem, TVGN_CARET); }
BOOL CTreeCtrl::SelectDropTarget(HTREEITEM hItem) { return Select(hItem, TVGN_DROPHILITE); }
BOOL CTreeCtrl::SelectSetFirstVisible(HTREEITEM hItem) { return Select(hItem, TVGN_FIRSTVISIBLE); }
BOOL CTreeCtrl::EnsureVisible(HTREEITEM hItem)
{
  return static_cast<BOOL>(SendMessage(TVM_ENSUREVISIBLE, 0, Item(hItem)));
}

BOOL CTreeCtrl::GetItem(TVITEM* pItem) const
{
  return static_cast<BOOL>(SendMessage(TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(pItem)));
}
BOOL CTreeCtrl::SetItem(TVITEM* pItem)
{
  return static_cast<BOOL>(SendMessage(TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(pItem)));
}

BOOL CTreeCtrl::SetItem(HTREEITEM hItem, UINT nMask, LPCTSTR lpszItem, int nImage, int nSelectedImage, UINT nState,
                        UINT nStateMask, LPARAM lParam)
{
  TVITEM item{};
  item.hItem = hItem;
  // TVIF_HANDLE is added here so that callers name only the fields they change. Fields outside the
  // mask keep their present values in the control, which is why the setters below can pass zeros.
  item.mask = nMask | TVIF_HANDLE;
  item.pszText = const_cast<LPTSTR>(lpszItem);
  item.iImage = nImage;
  item.iSelectedImage = nSelectedImage;
  item.state = nState;
  item.stateMask = nStateMask;
  item.lParam = lParam;
  return SetItem(&item);
}

CString CTreeCtrl::GetItemText(HTREEITEM hItem) const
{
  // Grown until the text fits.
  for (int size = 256;; size *= 4) {
    // A fresh buffer is made on each pass, since the message reports no needed length. Sizes run
    // 256, 1024, 4096 and so on up to 1048576.
    std::u16string buffer(static_cast<size_t>(size), u'\0');
    TVITEM item{};
    item.mask = TVIF_TEXT | TVIF_HANDLE;
    item.hItem = hItem;
    item.pszText = buffer.data();
    item.cchTextMax = size;
    if (!GetItem(&item))
      return CString();
    // The control may point pszText at its own storage instead of filling the buffer, so the text
    // is read through the item.
    CString text(item.pszText != nullptr ? item.pszText : u"");
    // A text that fills the buffer may have been cut. With 256 characters, a length of 254 is
    // accepted, while 255 leads to another try at 1024. At 1048576 the text is returned even if
    // cut, which ends the loop.
    if (text.GetLength() < size - 1 || size >= (1 << 20))
      return text;
  }
}

BOOL CTreeCtrl::SetItemText(HTREEITEM hItem, LPCTSTR lpszItem)
{
  return SetItem(hItem, TVIF_TEXT, lpszItem, 0, 0, 0, 0, 0);
}

DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM hItem) const
{
  TVITEM item{};
  item.mask = TVIF_PARAM | TVIF_HANDLE;
  item.hItem = hItem;
  // A failed lookup gives 0, which callers cannot tell from a stored 0.
  if (!GetItem(&item))
    return 0;
  return static_cast<DWORD_PTR>(item.lParam);
}

BOOL CTreeCtrl::SetItemData(HTREEITEM hItem, DWORD_PTR dwData)
{
  return SetItem(hItem, TVIF_PARAM, nullptr, 0, 0, 0, 0, static_cast<LPARAM>(dwData));
}

UINT CTreeCtrl::GetItemState(HTREEITEM hItem, UINT nStateMask) const
{
  return static_cast<UINT>(SendMessage(TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(hItem), nStateMask));
}

BOOL CTreeCtrl::SetItemState(HTREEITEM hItem, UINT nState, UINT nStateMask)
{
  // Only the bits in nStateMask change; bits of nState outside it are ignored.
  return SetItem(hItem, TVIF_STATE, nullptr, 0, 0, nState, nStateMask, 0);
}

BOOL CTreeCtrl::GetItemImage(HTREEITEM hItem, int& nImage, int& nSelectedImage) const
{
  TVITEM item{};
  item.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_HANDLE;
  item.hItem = hItem;
  // On failure both output arguments keep the values the caller gave them.
  if (!GetItem(&item))
    return FALSE;
  nImage = item.iImage;
  nSelectedImage = item.iSelectedImage;
  return TRUE;
}

BOOL CTreeCtrl::SetItemImage(HTREEITEM hItem, int nImage, int nSelectedImage)
{
  return SetItem(hItem, TVIF_IMAGE | TVIF_SELECTEDIMAGE, nullptr, nImage, nSelectedImage, 0, 0, 0);
}

BOOL CTreeCtrl::GetCheck(HTREEITEM hItem) const
{
  UINT state = GetItemState(hItem, TVIS_STATEIMAGEMASK);
  // The state image index sits in bits 12 to 15, where 1 is the unchecked box and 2 the checked
  // one. So 0x1000 gives 1 - 1 = 0, FALSE, and 0x2000 gives 2 - 1 = 1, TRUE.
  return ((state >> 12) - 1) != 0;
}

BOOL CTreeCtrl::SetCheck(HTREEITEM hItem, BOOL fCheck)
{
  // Writes 0x2000 for checked or 0x1000 for unchecked; the mask keeps other state bits, such as
  // selection, as they were.
  return SetItemState(hItem, INDEXTOSTATEIMAGEMASK(fCheck ? 2 : 1), TVIS_STATEIMAGEMASK);
}

BOOL CTreeCtrl::GetItemRect(HTREEITEM hItem, LPRECT lpRect, BOOL bTextOnly) const
{
  // The item goes in the rectangle's first bytes.
  *reinterpret_cast<HTREEITEM*>(lpRect) = hItem;
  // The control reads the handle from the rectangle and then overwrites it with coordinates. It
  // returns FALSE for an item that is not visible, and then the rectangle must not be used, as its
  // start holds the handle.
  return static_cast<BOOL>(
      SendMessage(TVM_GETITEMRECT, static_cast<WPARAM>(bTextOnly), reinterpret_cast<LPARAM>(lpRect)));
}

HTREEITEM CTreeCtrl::HitTest(POINT pt, UINT* pFlags) const
{
  TVHITTESTINFO info{};
  info.pt = pt;
  HTREEITEM hit = HitTest(&info);
  // The flags tell which part of the item was hit, or where outside the items the point lies;
  // callers that need only the item pass null.
  if (pFlags)
    *pFlags = info.flags;
  return hit;
}

HTREEITEM CTreeCtrl::HitTest(TVHITTESTINFO* pHitTestInfo) const
{
  return Tree(SendMessage(TVM_HITTEST, 0, reinterpret_cast<LPARAM>(pHitTestInfo)));
}

CImageList* CTreeCtrl::GetImageList(int nImageList) const
{
  auto list = reinterpret_cast<HIMAGELIST>(SendMessage(TVM_GETIMAGELIST, static_cast<WPARAM>(nImageList)));
  return list != nullptr ? CImageList::FromHandle(list) : nullptr;
}

CImageList* CTreeCtrl::SetImageList(CImageList* pImageList, int nImageListType)
{
  // The message returns the list that was set before, null if none. The tree does not destroy its
  // image lists, so their owner must keep them alive while in use and free them afterwards.
  auto old = reinterpret_cast<HIMAGELIST>(SendMessage(TVM_SETIMAGELIST, static_cast<WPARAM>(nImageListType),
                                                      reinterpret_cast<LPARAM>(SafeHandleOf(pImageList))));
  return old != nullptr ? CImageList::FromHandle(old) : nullptr;
}

SHORT CTreeCtrl::SetItemHeight(SHORT cyHeight)
{
  return static_cast<SHORT>(SendMessage(TVM_SETITEMHEIGHT, static_cast<WPARAM>(cyHeight)));
}
SHORT CTreeCtrl::GetItemHeight() const { return static_cast<SHORT>(SendMessage(TVM_GETITEMHEIGHT)); }
COLORREF CTreeCtrl::SetBkColor(COLORREF clr) { return static_cast<COLORREF>(SendMessage(TVM_SETBKCOLOR, 0, clr)); }
COLORREF CTreeCtrl::GetBkColor() const { return static_cast<COLORREF>(SendMessage(TVM_GETBKCOLOR)); }
COLORREF CTreeCtrl::SetTextColor(COLORREF clr) { return static_cast<COLORREF>(SendMessage(TVM_SETTEXTCOLOR, 0, clr)); }
COLORREF CTreeCtrl::GetTextColor() const { return static_cast<COLORREF>(SendMessage(TVM_GETTEXTCOLOR)); }
