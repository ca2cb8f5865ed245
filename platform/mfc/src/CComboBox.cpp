/*
 * Wraps a combo box window by turning method calls into CB_ messages; the control itself holds the
 * items, the selection and the edit text. Results come back with no more than a cast, so index and
 * length methods report failure as the negative CB_ERR. In the other direction, OnChildNotify
 * takes owner-draw requests and hands them to DrawItem, MeasureItem, CompareItem and DeleteItem,
 * which are empty defaults here.
 */
#include "mfc/CComboBox.h"

IMPLEMENT_DYNAMIC(CComboBox, CWnd)

BOOL CComboBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
  return CWnd::Create(WC_COMBOBOXW, nullptr, dwStyle, rect, pParentWnd, nID);
}

int CComboBox::GetCount() const { return static_cast<int>(SendMessage(CB_GETCOUNT)); }
int CComboBox::GetCurSel() const { return static_cast<int>(SendMessage(CB_GETCURSEL)); }
// An nSelect of -1 clears the selection, and the control then answers CB_ERR although nothing
// failed.
int CComboBox::SetCurSel(int nSelect)
{
  return static_cast<int>(SendMessage(CB_SETCURSEL, static_cast<WPARAM>(nSelect)));
}

// In a box with CBS_SORT the item lands at its sorted place, so use the returned index and do not
// assume the end.
int CComboBox::AddString(LPCTSTR lpszString)
{
  return static_cast<int>(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(lpszString)));
}

// Does not sort, even with CBS_SORT. An nIndex of -1 appends.
int CComboBox::InsertString(int nIndex, LPCTSTR lpszString)
{
  return static_cast<int>(
      SendMessage(CB_INSERTSTRING, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpszString)));
}

int CComboBox::DeleteString(UINT nIndex) { return static_cast<int>(SendMessage(CB_DELETESTRING, nIndex)); }
void CComboBox::ResetContent() { SendMessage(CB_RESETCONTENT); }

// The caller's buffer must hold GetLBTextLen(nIndex) characters and the terminating null.
int CComboBox::GetLBText(int nIndex, LPTSTR lpszText) const
{
  return static_cast<int>(SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpszText)));
}

void CComboBox::GetLBText(int nIndex, CString& rString) const
{
  int length = GetLBTextLen(nIndex);
  // A bad index gives CB_ERR, which is -1 and no usable buffer size.
  if (length < 0) {
    rString.Empty();
    return;
  }
  LPTSTR buffer = rString.GetBuffer(length);
  int got = GetLBText(nIndex, buffer);
  // ReleaseBuffer sets the string length to the count copied, so a failed read ends as an empty
  // string and not as a negative length.
  rString.ReleaseBuffer(got < 0 ? 0 : got);
}

int CComboBox::GetLBTextLen(int nIndex) const
{
  return static_cast<int>(SendMessage(CB_GETLBTEXTLEN, static_cast<WPARAM>(nIndex)));
}

// Matches the beginning of an item. The search starts after nStartAfter and wraps round, and -1
// searches from the first item.
int CComboBox::FindString(int nStartAfter, LPCTSTR lpszString) const
{
  return static_cast<int>(
      SendMessage(CB_FINDSTRING, static_cast<WPARAM>(nStartAfter), reinterpret_cast<LPARAM>(lpszString)));
}

// Unlike FindString, the whole item has to match: "Red" does not find "Reddish".
int CComboBox::FindStringExact(int nIndexStart, LPCTSTR lpszFind) const
{
  return static_cast<int>(
      SendMessage(CB_FINDSTRINGEXACT, static_cast<WPARAM>(nIndexStart), reinterpret_cast<LPARAM>(lpszFind)));
}

int CComboBox::SelectString(int nStartAfter, LPCTSTR lpszString)
{
  return static_cast<int>(
      SendMessage(CB_SELECTSTRING, static_cast<WPARAM>(nStartAfter), reinterpret_cast<LPARAM>(lpszString)));
}

// An item whose stored value is -1 cannot be told from CB_ERR.
DWORD_PTR CComboBox::GetItemData(int nIndex) const
{
  return static_cast<DWORD_PTR>(SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(nIndex)));
}

int CComboBox::SetItemData(int nIndex, DWORD_PTR dwItemData)
{
  return static_cast<int>(SendMessage(CB_SETITEMDATA, static_cast<WPARAM>(nIndex), static_cast<LPARAM>(dwItemData)));
}

void* CComboBox::GetItemDataPtr(int nIndex) const { return reinterpret_cast<void*>(GetItemData(nIndex)); }
int CComboBox::SetItemDataPtr(int nIndex, void* pData)
{
  return SetItemData(nIndex, reinterpret_cast<DWORD_PTR>(pData));
}
void CComboBox::ShowDropDown(BOOL bShowIt) { SendMessage(CB_SHOWDROPDOWN, static_cast<WPARAM>(bShowIt)); }
BOOL CComboBox::GetDroppedState() const { return static_cast<BOOL>(SendMessage(CB_GETDROPPEDSTATE)); }
BOOL CComboBox::LimitText(int nMaxChars)
{
  return static_cast<BOOL>(SendMessage(CB_LIMITTEXT, static_cast<WPARAM>(nMaxChars)));
}

// An nIndex of -1 means the selection field and not a list item.
int CComboBox::SetItemHeight(int nIndex, UINT cyItemHeight)
{
  return static_cast<int>(SendMessage(CB_SETITEMHEIGHT, static_cast<WPARAM>(nIndex), cyItemHeight));
}

int CComboBox::GetItemHeight(int nIndex) const
{
  return static_cast<int>(SendMessage(CB_GETITEMHEIGHT, static_cast<WPARAM>(nIndex)));
}

// The start is in the low word and the end in the high word: 0x00050002 means 2 to 5.
DWORD CComboBox::GetEditSel() const { return static_cast<DWORD>(SendMessage(CB_GETEDITSEL)); }

// Both ends are packed into 16 bits each. An nEndChar of -1 selects up to the end of the text.
BOOL CComboBox::SetEditSel(int nStartChar, int nEndChar)
{
  return static_cast<BOOL>(SendMessage(CB_SETEDITSEL, 0, MAKELPARAM(nStartChar, nEndChar)));
}

int CComboBox::GetTopIndex() const { return static_cast<int>(SendMessage(CB_GETTOPINDEX)); }
int CComboBox::SetTopIndex(int nIndex)
{
  return static_cast<int>(SendMessage(CB_SETTOPINDEX, static_cast<WPARAM>(nIndex)));
}

void CComboBox::DrawItem(LPDRAWITEMSTRUCT) {}
void CComboBox::MeasureItem(LPMEASUREITEMSTRUCT) {}
// Zero ranks any two items as equal, so an owner-drawn sorted box needs an override to get an
// order.
int CComboBox::CompareItem(LPCOMPAREITEMSTRUCT) { return 0; }
void CComboBox::DeleteItem(LPDELETEITEMSTRUCT) {}

BOOL CComboBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
  // TRUE is the answer for the handled messages except WM_COMPAREITEM, whose result is the
  // ordering from CompareItem.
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
