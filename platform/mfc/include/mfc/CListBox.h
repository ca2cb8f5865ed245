// A "ListBox" control; owner-drawn ones draw, measure, compare and delete
// their items through the virtual functions.
#pragma once

#include "mfc/CWnd.h"

class CListBox : public CWnd {
  DECLARE_DYNAMIC(CListBox)

public:
  CListBox() = default;

  virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  int GetCount() const;
  int GetCurSel() const;
  int SetCurSel(int nSelect);
  int GetSel(int nIndex) const;
  // For multiple-selection lists, where SetCurSel does not apply; index -1 stands for every item.
  int SetSel(int nIndex, BOOL bSelect = TRUE);
  int GetSelCount() const;
  int GetSelItems(int nMaxItems, LPINT rgIndex) const;
  int GetCaretIndex() const;
  int SetCaretIndex(int nIndex, BOOL bScroll = TRUE);
  // With LBS_SORT the item lands at its sorted place, so SetItemData needs the index returned
  // here. InsertString does not sort, and its index -1 appends.
  int AddString(LPCTSTR lpszItem);
  int InsertString(int nIndex, LPCTSTR lpszItem);
  // Later items move up by one, so a loop that deletes several runs from the highest index down.
  int DeleteString(UINT nIndex);
  void ResetContent();
  // The buffer has to hold GetTextLen characters and the NUL; no size is passed to limit the copy.
  int GetText(int nIndex, LPTSTR lpszBuffer) const;
  void GetText(int nIndex, CString& rString) const;
  int GetTextLen(int nIndex) const;
  // The search begins after nStartAfter and wraps round to the top; -1 searches the whole list.
  int FindString(int nStartAfter, LPCTSTR lpszItem) const;
  int FindStringExact(int nIndexStart, LPCTSTR lpszFind) const;
  int SelectString(int nStartAfter, LPCTSTR lpszItem);
  DWORD_PTR GetItemData(int nIndex) const;
  int SetItemData(int nIndex, DWORD_PTR dwItemData);
  void* GetItemDataPtr(int nIndex) const;
  int SetItemDataPtr(int nIndex, void* pData);
  int GetTopIndex() const;
  int SetTopIndex(int nIndex);
  int GetItemRect(int nIndex, LPRECT lpRect) const;
  int SetItemHeight(int nIndex, UINT cyItemHeight);
  int GetItemHeight(int nIndex) const;
  // The nearest item to the client point; bOutside set when the point is
  // outside every item.
  UINT ItemFromPoint(POINT pt, BOOL& bOutside) const;

  virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
  virtual void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct);
  // Negative, zero or positive as the first item sorts before, with or after the second.
  virtual int CompareItem(LPCOMPAREITEMSTRUCT lpCompareItemStruct);
  virtual void DeleteItem(LPDELETEITEMSTRUCT lpDeleteItemStruct);

protected:
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};
