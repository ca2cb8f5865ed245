// A check box whose background and text colours show which one holds the
// focus.
#pragma once

#include <afxwin.h>

#include <initializer_list>

class CHighlightCheckBox : public CButton {
public:
  CHighlightCheckBox();

  void SetBackground(COLORREF colour);
  void SetTextColour(COLORREF colour);
  COLORREF Background() const { return background_; }
  COLORREF TextColour() const { return text_; }

protected:
  HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);
  DECLARE_MESSAGE_MAP()

private:
  COLORREF background_;
  COLORREF text_ = RGB(0, 0, 0);
  CBrush brush_;
};

// The colours of a focused check box and of the others.
inline constexpr COLORREF kFocusedBackground = RGB(14, 116, 207);
inline constexpr COLORREF kFocusedText = RGB(255, 255, 255);

// Focused colours on the boxes that hold the focus, normal ones on the rest.
void UpdateHighlight(std::initializer_list<CHighlightCheckBox*> boxes);
