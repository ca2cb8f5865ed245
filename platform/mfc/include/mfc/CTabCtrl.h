// A tab control; owner-drawn tabs (TCS_OWNERDRAWFIXED) draw in DrawItem.
#pragma once

#include "mfc/CWnd.h"
#include "win/commctrl.h"

// Wraps a tab control window: after Create, tabs are inserted, read and changed by index, with one
// insertion overload taking a full TCITEM and the others just text or text and an image.
// Owner-drawn tabs are painted through the virtual DrawItem, which a derived class can override.
class CImageList;
#include "mfc/CSize.h"

class CTabCtrl : public CWnd {
  DECLARE_DYNAMIC(CTabCtrl)

public:
  CTabCtrl() = default;

  virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  LONG InsertItem(int nItem, TCITEM* pTabCtrlItem);
  LONG InsertItem(int nItem, LPCTSTR lpszItem);
  LONG InsertItem(int nItem, LPCTSTR lpszItem, int nImage);
  BOOL DeleteItem(int nItem);
  BOOL DeleteAllItems();
  // The caller sets the mask in pTabCtrlItem to choose which fields are filled in; asking for text
  // also needs a buffer and its size.
  BOOL GetItem(int nItem, TCITEM* pTabCtrlItem) const;
  BOOL SetItem(int nItem, TCITEM* pTabCtrlItem);
  int GetItemCount() const;
  int GetCurSel() const;
  int SetCurSel(int nItem);
  int GetCurFocus() const;
  void SetCurFocus(int nItem);
  BOOL GetItemRect(int nItem, LPRECT lpRect) const;
  // bLarger: the window rectangle for that display area, else the reverse.
  void AdjustRect(BOOL bLarger, LPRECT lpRect);
  int HitTest(TCHITTESTINFO* pHitTestInfo) const;
  CImageList* GetImageList() const;
  CImageList* SetImageList(CImageList* pImageList);
  CSize SetItemSize(CSize size);

  virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);

protected:
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};
