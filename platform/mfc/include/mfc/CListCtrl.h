// A list view control. Owner-drawn report rows (LVS_OWNERDRAWFIXED) draw in
// DrawItem; virtual lists (LVS_OWNERDATA) take their count from
// SetItemCount and their cells from LVN_GETDISPINFO.
#pragma once

#include "mfc/AfxPosition.h"
#include "mfc/CSize.h"
#include "mfc/CWnd.h"
#include "win/commctrl.h"

class CImageList;
class CHeaderCtrl;

class CListCtrl : public CWnd {
  DECLARE_DYNAMIC(CListCtrl)

public:
  CListCtrl() = default;

  virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  // Columns
  int InsertColumn(int nCol, const LVCOLUMN* pColumn);
  // An nWidth or nSubItem of -1 leaves that field out of the column's mask.
  int InsertColumn(int nCol, LPCTSTR lpszColumnHeading, int nFormat = LVCFMT_LEFT, int nWidth = -1, int nSubItem = -1);
  BOOL DeleteColumn(int nCol);
  BOOL GetColumn(int nCol, LVCOLUMN* pColumn) const;
  BOOL SetColumn(int nCol, const LVCOLUMN* pColumn);
  int GetColumnWidth(int nCol) const;
  BOOL SetColumnWidth(int nCol, int cx);
  CHeaderCtrl* GetHeaderCtrl() const;

  // Items
  int InsertItem(const LVITEM* pItem);
  int InsertItem(int nItem, LPCTSTR lpszItem);
  int InsertItem(int nItem, LPCTSTR lpszItem, int nImage);
  int InsertItem(UINT nMask, int nItem, LPCTSTR lpszItem, UINT nState, UINT nStateMask, int nImage, LPARAM lParam);
  BOOL DeleteItem(int nItem);
  BOOL DeleteAllItems();
  int GetItemCount() const;
  void SetItemCount(int nItems);
  BOOL GetItem(LVITEM* pItem) const;
  BOOL SetItem(const LVITEM* pItem);
  BOOL SetItem(int nItem, int nSubItem, UINT nMask, LPCTSTR lpszItem, int nImage, UINT nState, UINT nStateMask,
               LPARAM lParam);
  CString GetItemText(int nItem, int nSubItem) const;
  // nLen counts the NUL, so at most nLen - 1 characters arrive; the CString form takes no limit.
  int GetItemText(int nItem, int nSubItem, LPTSTR lpszText, int nLen) const;
  BOOL SetItemText(int nItem, int nSubItem, LPCTSTR lpszText);
  DWORD_PTR GetItemData(int nItem) const;
  BOOL SetItemData(int nItem, DWORD_PTR dwData);
  UINT GetItemState(int nItem, UINT nMask) const;
  // Only the bits in nMask change: state 0 with mask LVIS_SELECTED deselects the row and leaves
  // its focus alone. Row -1 stands for every row.
  BOOL SetItemState(int nItem, UINT nState, UINT nMask);
  BOOL SetItemState(int nItem, LVITEM* pItem);
  // nItem itself is left out of the search; -1 starts with the first row, and -1 comes back when
  // no row matches.
  int GetNextItem(int nItem, int nFlags) const;
  UINT GetSelectedCount() const;
  POSITION GetFirstSelectedItemPosition() const;
  // Returns the row pos stands for and moves pos on, to null after the last, so a loop tests pos
  // and not the index. Deleting rows inside the loop shifts those still to come.
  int GetNextSelectedItem(POSITION& pos) const;
  int GetSelectionMark() const;
  int SetSelectionMark(int iIndex);

  // View
  DWORD GetExtendedStyle() const;
  // The new value replaces the whole set; to add one style, OR it with GetExtendedStyle.
  DWORD SetExtendedStyle(DWORD dwNewStyle);
  BOOL EnsureVisible(int nItem, BOOL bPartialOK);
  BOOL GetItemRect(int nItem, LPRECT lpRect, UINT nCode) const;
  // LVIR_BOUNDS for column 0 gives the whole row, not just the first cell.
  BOOL GetSubItemRect(int iItem, int iSubItem, int nArea, RECT& ref) const;
  int HitTest(POINT pt, UINT* pFlags = nullptr) const;
  int HitTest(LVHITTESTINFO* pHitTestInfo) const;
  int SubItemHitTest(LPLVHITTESTINFO pInfo);
  int GetTopIndex() const;
  int GetCountPerPage() const;
  BOOL RedrawItems(int nFirst, int nLast);
  CImageList* GetImageList(int nImageList) const;
  // The control destroys its image lists with itself unless it has LVS_SHAREIMAGELISTS. A
  // CImageList also destroys the handle it owns, so without that style the object has to Detach
  // it.
  CImageList* SetImageList(CImageList* pImageList, int nImageListType);
  CSize SetIconSpacing(int cx, int cy);
  COLORREF GetBkColor() const;
  BOOL SetBkColor(COLORREF cr);
  COLORREF GetTextColor() const;
  BOOL SetTextColor(COLORREF cr);
  COLORREF GetTextBkColor() const;
  BOOL SetTextBkColor(COLORREF cr);

  virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);

protected:
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};
