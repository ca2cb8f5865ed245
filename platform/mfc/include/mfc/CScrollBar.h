// A "ScrollBar" control.
#pragma once

#include "mfc/CWnd.h"

// Wraps a scroll bar control window, made by Create, whose position and range are set separately
// or, with the page size, together through a SCROLLINFO.
class CScrollBar : public CWnd {
  DECLARE_DYNCREATE(CScrollBar)

public:
  CScrollBar() = default;

  virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  int GetScrollPos() const;
  int SetScrollPos(int nPos, BOOL bRedraw = TRUE);
  void GetScrollRange(LPINT lpMinPos, LPINT lpMaxPos) const;
  void SetScrollRange(int nMinPos, int nMaxPos, BOOL bRedraw = TRUE);
  BOOL SetScrollInfo(LPSCROLLINFO lpScrollInfo, BOOL bRedraw = TRUE);
  // The default mask asks for range, page, position and track position.
  BOOL GetScrollInfo(LPSCROLLINFO lpScrollInfo, UINT nMask = SIF_ALL);
  // The largest position the thumb can reach (max - page + 1).
  int GetScrollLimit();
  void ShowScrollBar(BOOL bShow = TRUE);
  BOOL EnableScrollBar(UINT nArrowFlags = ESB_ENABLE_BOTH);
};
