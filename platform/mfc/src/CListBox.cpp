/*
 * Drives a Windows list box through messages and gives a derived class the owner-draw hooks. Calls
 * become messages and the replies come back cast, so failures show as the control's own negative
 * codes, LB_ERR (-1) or LB_ERRSPACE (-2). OnChildNotify sorts the draw, measure, compare and
 * delete messages to their hooks and stores the reply for the sender.
 */
#include "mfc/CListBox.h"

IMPLEMENT_DYNAMIC(CListBox, CWnd)

BOOL CListBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
  return CWnd::Create(WC_LISTBOXW, nullptr, dwStyle, rect, pParentWnd, nID);
}

namespace {
LPARAM Text(LPCTSTR s) { return reinterpret_cast<LPARAM>(s); }
WPARAM Index(int i) { return static_cast<WPARAM>(i); }
}  // namespace

int CListBox::GetCount() const { return static_cast<int>(SendMessage(LB_GETCOUNT)); }
int CListBox::GetCurSel() const { return static_cast<int>(SendMessage(LB_GETCURSEL)); }
// Passing -1 clears the selection, and the LB_ERR returned for that is no failure.
int CListBox::SetCurSel(int nSelect) { return static_cast<int>(SendMessage(LB_SETCURSEL, Index(nSelect))); }
int CListBox::GetSel(int nIndex) const { return static_cast<int>(SendMessage(LB_GETSEL, Index(nIndex))); }
int CListBox::SetSel(int nIndex, BOOL bSelect)
{
  // The arguments swap places here: the flag goes into wParam and the index into lParam. The
  // message is for multiple-selection boxes, where index -1 applies to all items.
  return static_cast<int>(SendMessage(LB_SETSEL, static_cast<WPARAM>(bSelect), nIndex));
}
int CListBox::GetSelCount() const { return static_cast<int>(SendMessage(LB_GETSELCOUNT)); }

int CListBox::GetSelItems(int nMaxItems, LPINT rgIndex) const
{
  return static_cast<int>(SendMessage(LB_GETSELITEMS, Index(nMaxItems), reinterpret_cast<LPARAM>(rgIndex)));
}

int CListBox::GetCaretIndex() const { return static_cast<int>(SendMessage(LB_GETCARETINDEX)); }
int CListBox::SetCaretIndex(int nIndex, BOOL bScroll)
{
  return static_cast<int>(SendMessage(LB_SETCARETINDEX, Index(nIndex), bScroll));
}
// In a sorted box the item lands by sort order, so use the returned index; InsertString puts it at
// nIndex without sorting, with -1 meaning the end.
int CListBox::AddString(LPCTSTR lpszItem) { return static_cast<int>(SendMessage(LB_ADDSTRING, 0, Text(lpszItem))); }
int CListBox::InsertString(int nIndex, LPCTSTR lpszItem)
{
  return static_cast<int>(SendMessage(LB_INSERTSTRING, Index(nIndex), Text(lpszItem)));
}
int CListBox::DeleteString(UINT nIndex) { return static_cast<int>(SendMessage(LB_DELETESTRING, nIndex)); }
void CListBox::ResetContent() { SendMessage(LB_RESETCONTENT); }

// The control writes without knowing the size of the buffer, which must hold GetTextLen(nIndex)
// characters plus the null.
int CListBox::GetText(int nIndex, LPTSTR lpszBuffer) const
{
  return static_cast<int>(SendMessage(LB_GETTEXT, Index(nIndex), reinterpret_cast<LPARAM>(lpszBuffer)));
}

void CListBox::GetText(int nIndex, CString& rString) const
{
  int length = GetTextLen(nIndex);
  // A bad index gives LB_ERR; the string is emptied so that no old text passes for the item's.
  if (length < 0) {
    rString.Empty();
    return;
  }
  LPTSTR buffer = rString.GetBuffer(length);
  int got = GetText(nIndex, buffer);
  // A failed read must not hand on its -1, which would tell ReleaseBuffer to look for a null and
  // work out the length itself.
  rString.ReleaseBuffer(got < 0 ? 0 : got);
}

int CListBox::GetTextLen(int nIndex) const { return static_cast<int>(SendMessage(LB_GETTEXTLEN, Index(nIndex))); }
// The search begins after nStartAfter and wraps round to the top; -1 searches the whole list from
// the first item.
int CListBox::FindString(int nStartAfter, LPCTSTR lpszItem) const
{
  return static_cast<int>(SendMessage(LB_FINDSTRING, Index(nStartAfter), Text(lpszItem)));
}
int CListBox::FindStringExact(int nIndexStart, LPCTSTR lpszFind) const
{
  return static_cast<int>(SendMessage(LB_FINDSTRINGEXACT, Index(nIndexStart), Text(lpszFind)));
}
int CListBox::SelectString(int nStartAfter, LPCTSTR lpszItem)
{
  return static_cast<int>(SendMessage(LB_SELECTSTRING, Index(nStartAfter), Text(lpszItem)));
}
DWORD_PTR CListBox::GetItemData(int nIndex) const
{
  return static_cast<DWORD_PTR>(SendMessage(LB_GETITEMDATA, Index(nIndex)));
}
int CListBox::SetItemData(int nIndex, DWORD_PTR dwItemData)
{
  return static_cast<int>(SendMessage(LB_SETITEMDATA, Index(nIndex), static_cast<LPARAM>(dwItemData)));
}
void* CListBox::GetItemDataPtr(int nIndex) const { return reinterpret_cast<void*>(GetItemData(nIndex)); }
int CListBox::SetItemDataPtr(int nIndex, void* pData)
{
  return SetItemData(nIndex, reinterpret_cast<DWORD_PTR>(pData));
}
int CListBox::GetTopIndex() const { return static_cast<int>(SendMessage(LB_GETTOPINDEX)); }
int CListBox::SetTopIndex(int nIndex) { return static_cast<int>(SendMessage(LB_SETTOPINDEX, Index(nIndex))); }
int CListBox::GetItemRect(int nIndex, LPRECT lpRect) const
{
  return static_cast<int>(SendMessage(LB_GETITEMRECT, Index(nIndex), reinterpret_cast<LPARAM>(lpRect)));
}
// The index counts only in a box with LBS_OWNERDRAWVARIABLE; otherwise it must be 0 and the height
// applies to all items.
int CListBox::SetItemHeight(int nIndex, UINT cyItemHeight)
{
  return static_cast<int>(SendMessage(LB_SETITEMHEIGHT, Index(nIndex), cyItemHeight));
}
int CListBox::GetItemHeight(int nIndex) const { return static_cast<int>(SendMessage(LB_GETITEMHEIGHT, Index(nIndex))); }

UINT CListBox::ItemFromPoint(POINT pt, BOOL& bOutside) const
{
  // The low word is the nearest item and the high word is 1 if the point lies outside the client
  // area: 0x00010005 means item 5, point outside.
  auto result = static_cast<DWORD>(SendMessage(LB_ITEMFROMPOINT, 0, MAKELPARAM(pt.x, pt.y)));
  bOutside = HIWORD(result) != 0;
  return LOWORD(result);
}

void CListBox::DrawItem(LPDRAWITEMSTRUCT) {}
void CListBox::MeasureItem(LPMEASUREITEMSTRUCT) {}
// 0 calls any two items equal, so a sorted owner-drawn box without strings needs an override to
// get an order.
int CListBox::CompareItem(LPCOMPAREITEMSTRUCT) { return 0; }
void CListBox::DeleteItem(LPDELETEITEMSTRUCT) {}

BOOL CListBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
  // TRUE stands for handled; only the comparison replaces it, since its reply is the order of two
  // items.
  LRESULT result = TRUE;
  switch (message) {
  case WM_DRAWITEM:
    DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    break;
  case WM_MEASUREITEM:
    MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
    break;
  case WM_COMPAREITEM:
    result = CompareItem(reinterpret_cast<LPCOMPAREITEMSTRUCT>(lParam));
    break;
  case WM_DELETEITEM:
    DeleteItem(reinterpret_cast<LPDELETEITEMSTRUCT>(lParam));
    break;
  default:
    return CWnd::OnChildNotify(message, wParam, lParam, pResult);
  }
  if (pResult)
    *pResult = result;
  return TRUE;
}
