/*
 * Drives the Windows tab control by turning typed calls into TCM_ messages sent to the window. The
 * text and image forms of InsertItem fill a TCITEM and hand it to the form that sends it. Owner
 * drawing comes the other way: OnChildNotify receives WM_DRAWITEM and passes it to DrawItem, which
 * a subclass overrides.
 */
#include "mfc/CTabCtrl.h"

#include "SafeHandle.h"
#include "mfc/CImageList.h"
#include "mfc/CSize.h"

IMPLEMENT_DYNAMIC(CTabCtrl, CWnd)

BOOL CTabCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
  return CWnd::Create(WC_TABCONTROLW, nullptr, dwStyle, rect, pParentWnd, nID);
}

LONG CTabCtrl::InsertItem(int nItem, TCITEM* pTabCtrlItem)
{
  return static_cast<LONG>(
      SendMessage(TCM_INSERTITEMW, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(pTabCtrlItem)));
}

LONG CTabCtrl::InsertItem(int nItem, LPCTSTR lpszItem)
{
  TCITEM item{};
  // The mask tells the control which fields to read, so the zeroed rest is ignored.
  item.mask = TCIF_TEXT;
  // The cast is needed because TCITEM also serves for reading text back; an insertion only reads
  // through the pointer.
  item.pszText = const_cast<LPTSTR>(lpszItem);
  return InsertItem(nItem, &item);
}

LONG CTabCtrl::InsertItem(int nItem, LPCTSTR lpszItem, int nImage)
{
  TCITEM item{};
  item.mask = TCIF_TEXT | TCIF_IMAGE;
  item.pszText = const_cast<LPTSTR>(lpszItem);
  item.iImage = nImage;
  return InsertItem(nItem, &item);
}

BOOL CTabCtrl::DeleteItem(int nItem)
{
  return static_cast<BOOL>(SendMessage(TCM_DELETEITEM, static_cast<WPARAM>(nItem)));
}
BOOL CTabCtrl::DeleteAllItems() { return static_cast<BOOL>(SendMessage(TCM_DELETEALLITEMS)); }

BOOL CTabCtrl::GetItem(int nItem, TCITEM* pTabCtrlItem) const
{
  return static_cast<BOOL>(
      SendMessage(TCM_GETITEMW, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(pTabCtrlItem)));
}

BOOL CTabCtrl::SetItem(int nItem, TCITEM* pTabCtrlItem)
{
  return static_cast<BOOL>(
      SendMessage(TCM_SETITEMW, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(pTabCtrlItem)));
}

int CTabCtrl::GetItemCount() const { return static_cast<int>(SendMessage(TCM_GETITEMCOUNT)); }
int CTabCtrl::GetCurSel() const { return static_cast<int>(SendMessage(TCM_GETCURSEL)); }
// Returns the previously selected index, or -1 if there was none. The control sends no
// TCN_SELCHANGE for this message, so callers must switch pages themselves.
int CTabCtrl::SetCurSel(int nItem) { return static_cast<int>(SendMessage(TCM_SETCURSEL, static_cast<WPARAM>(nItem))); }
int CTabCtrl::GetCurFocus() const { return static_cast<int>(SendMessage(TCM_GETCURFOCUS)); }
void CTabCtrl::SetCurFocus(int nItem) { SendMessage(TCM_SETCURFOCUS, static_cast<WPARAM>(nItem)); }

BOOL CTabCtrl::GetItemRect(int nItem, LPRECT lpRect) const
{
  return static_cast<BOOL>(SendMessage(TCM_GETITEMRECT, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(lpRect)));
}

// Works in place: TRUE turns a display area into the window rectangle it needs, FALSE turns a
// window rectangle into its display area.
void CTabCtrl::AdjustRect(BOOL bLarger, LPRECT lpRect)
{
  SendMessage(TCM_ADJUSTRECT, static_cast<WPARAM>(bLarger), reinterpret_cast<LPARAM>(lpRect));
}

int CTabCtrl::HitTest(TCHITTESTINFO* pHitTestInfo) const
{
  return static_cast<int>(SendMessage(TCM_HITTEST, 0, reinterpret_cast<LPARAM>(pHitTestInfo)));
}

CImageList* CTabCtrl::GetImageList() const
{
  auto list = reinterpret_cast<HIMAGELIST>(SendMessage(TCM_GETIMAGELIST));
  return list != nullptr ? CImageList::FromHandle(list) : nullptr;
}

CImageList* CTabCtrl::SetImageList(CImageList* pImageList)
{
  auto old = reinterpret_cast<HIMAGELIST>(
      SendMessage(TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(SafeHandleOf(pImageList))));
  return old != nullptr ? CImageList::FromHandle(old) : nullptr;
}

CSize CTabCtrl::SetItemSize(CSize size)
{
  // Width travels in the low word and height in the high word, both ways: 96 by 21 is sent as
  // 0x00150060, and the old size is unpacked likewise.
  auto old = static_cast<DWORD>(SendMessage(TCM_SETITEMSIZE, 0, MAKELPARAM(size.cx, size.cy)));
  return CSize(LOWORD(old), HIWORD(old));
}

void CTabCtrl::DrawItem(LPDRAWITEMSTRUCT) {}

BOOL CTabCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
  if (message != WM_DRAWITEM)
    return CWnd::OnChildNotify(message, wParam, lParam, pResult);
  DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
  // The TRUE stored here becomes the message result, while the returned TRUE says the notification
  // was handled.
  if (pResult)
    *pResult = TRUE;
  return TRUE;
}
