// The on-screen keyboard's text field: it draws its own focus frame and,
// when the system caret has been scrolled out of view, its own caret line.
#pragma once

#include <afxwin.h>

class CFixedCaretEdit : public CEdit {
  DECLARE_DYNAMIC(CFixedCaretEdit)
public:
  bool IsCaretInClient();
  void DrawCaretAndFrame();

protected:
  void OnPaint();
  void OnEditSetFocus();
  void OnEditKillFocus();
  void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
  void OnSetFocus(CWnd* pOldWnd);
  void OnKillFocus(CWnd* pNewWnd);
  void OnMouseMove(UINT nFlags, CPoint point);
  DECLARE_MESSAGE_MAP()
};
