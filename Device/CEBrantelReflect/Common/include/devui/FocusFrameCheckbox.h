// An owner-drawn check box whose keyboard focus is a thick coloured square
// around the check mark: the dotted system rectangle is hard to see on the
// instrument's display.
#pragma once

#include <afxwin.h>

class CFocusFrameCheckbox : public CButton {
  DECLARE_DYNAMIC(CFocusFrameCheckbox)
public:
  COLORREF frameColor = RGB(0, 0, 255);
  int frameWidth = 3;
  bool alwaysFramed = false;
  int checkState = 0;
  // Drawn inactive; stylus and Space leave the state alone.
  bool readOnly = false;

  void SetCheck(int state) { checkState = state; }
  int GetCheck() const { return checkState; }
  void ToggleCheck() { checkState = checkState == 1 ? 0 : 1; }

  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

protected:
  void OnLButtonDown(UINT nFlags, CPoint point);
  void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  DECLARE_MESSAGE_MAP()
};
