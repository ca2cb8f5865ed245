// A header control (the column headings of a list control in report view).
#pragma once

#include "mfc/CWnd.h"
#include "win/commctrl.h"

class CHeaderCtrl : public CWnd {
  DECLARE_DYNCREATE(CHeaderCtrl)

public:
  CHeaderCtrl() = default;

  virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  int GetItemCount() const;
  int InsertItem(int nPos, HDITEM* phdi);
  BOOL DeleteItem(int nPos);
  BOOL GetItem(int nPos, HDITEM* pHeaderItem) const;
  BOOL SetItem(int nPos, HDITEM* pHeaderItem);
  BOOL GetItemRect(int nIndex, LPRECT lpRect) const;
  // The caller points the structure at a rectangle and a WINDOWPOS; the control writes its own
  // place to the second and moves the rectangle's top down past the header.
  BOOL Layout(HDLAYOUT* pHeaderLayout);
  int HitTest(LPHDHITTESTINFO pHeaderHitTestInfo);

  virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);

protected:
  // Takes the messages the parent hands back to its child; WM_DRAWITEM goes on to DrawItem from
  // here.
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};
