// A key of the on-screen keyboard: owner-drawn, with its own enabled flag
// and a filled focus mark.
#pragma once

#include <afxwin.h>

class CVirtualKeyboardButton : public CButton {
  DECLARE_DYNAMIC(CVirtualKeyboardButton)
public:
  CVirtualKeyboardButton();
  ~CVirtualKeyboardButton() override;
  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
  // Independent of the window's enabled state.
  void SetKeyEnabled(BOOL enabled);
  BOOL IsKeyEnabled() const { return enabled; }

  COLORREF focusColor = RGB(0, 0, 255);

protected:
  void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  void OnLButtonDown(UINT nFlags, CPoint point);
  DECLARE_MESSAGE_MAP()

private:
  BOOL enabled = TRUE;
  CFont font;
};
