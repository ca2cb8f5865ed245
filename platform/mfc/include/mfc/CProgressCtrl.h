// A progress bar.
#pragma once

#include "mfc/CWnd.h"
#include "win/commctrl.h"

// Wraps the common-controls progress bar window: an object is constructed without a window, Create
// makes it, and the range, position, step and colour methods then work on that window.
class CProgressCtrl : public CWnd {
  DECLARE_DYNAMIC(CProgressCtrl)

public:
  CProgressCtrl() = default;

  virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  void SetRange(short nLower, short nUpper);
  void SetRange32(int nLower, int nUpper);
  void GetRange(int& nLower, int& nUpper) const;
  // Each returns the previous position.
  int SetPos(int nPos);
  int GetPos() const;
  int OffsetPos(int nPos);
  int SetStep(int nStep);
  int StepIt();
  COLORREF SetBarColor(COLORREF clrBar);
  COLORREF SetBkColor(COLORREF clrNew);
};
