// A spin button that shows its keyboard focus as a thick coloured frame,
// drawn again after every repaint of the control.
#pragma once

#include <afxcmn.h>

class CFocusFrameSpinBtn : public CSpinButtonCtrl {
  DECLARE_DYNAMIC(CFocusFrameSpinBtn)
public:
  // Follows the real focus: set only once the system confirms it.
  bool hasFocus = false;
  COLORREF frameColor = RGB(0, 0, 255);
  int frameWidth = 3;

  BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
  void DrawFocusFrame();
  void OnSetFocus(CWnd* pOldWnd);
  void OnKillFocus(CWnd* pNewWnd);
  void OnLButtonUp(UINT nFlags, CPoint point);
  DECLARE_MESSAGE_MAP()
};
