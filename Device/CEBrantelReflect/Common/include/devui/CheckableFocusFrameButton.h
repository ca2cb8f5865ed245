// An owner-drawn push button with the thick focus frame; when checkable it
// works as a two-state switch shown pushed in while checked.
#pragma once

#include <afxwin.h>

class CCheckableFocusFrameButton : public CButton {
  DECLARE_DYNAMIC(CCheckableFocusFrameButton)
public:
  bool checked = false;
  bool checkable = false;
  COLORREF frameColor = RGB(0, 0, 255);
  int frameWidth = 3;
  bool alwaysFramed = false;

  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

protected:
  void OnLButtonDown(UINT nFlags, CPoint point);
  void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  DECLARE_MESSAGE_MAP()
};
