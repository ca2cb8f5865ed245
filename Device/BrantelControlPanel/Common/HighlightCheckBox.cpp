/*
 * Colours a check box by answering its reflected WM_CTLCOLOR with stored colours and a brush.
 * UpdateHighlight compares each box with the focus window and passes colours to the setters. These
 * invalidate the box, and CtlColor hands the colours over at the next paint.
 */
#include "panelframe/HighlightCheckBox.h"

BEGIN_MESSAGE_MAP(CHighlightCheckBox, CButton)
ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

CHighlightCheckBox::CHighlightCheckBox() : background_(GetSysColor(COLOR_BTNFACE))
{
  brush_.CreateSolidBrush(background_);
}

void CHighlightCheckBox::SetBackground(COLORREF colour)
{
  background_ = colour;
  // CreateSolidBrush needs an empty CBrush, so the old brush goes first.
  brush_.DeleteObject();
  brush_.CreateSolidBrush(colour);
  if (m_hWnd != nullptr)
    Invalidate();
}

void CHighlightCheckBox::SetTextColour(COLORREF colour)
{
  text_ = colour;
  if (m_hWnd != nullptr)
    Invalidate();
}

HBRUSH CHighlightCheckBox::CtlColor(CDC* pDC, UINT)
{
  pDC->SetBkColor(background_);
  pDC->SetTextColor(text_);
  return static_cast<HBRUSH>(brush_.GetSafeHandle());
}

void UpdateHighlight(std::initializer_list<CHighlightCheckBox*> boxes)
{
  CWnd* focus = CWnd::GetFocus();
  for (CHighlightCheckBox* box : boxes) {
    const bool focused = focus != nullptr && box->m_hWnd != nullptr && focus->m_hWnd == box->m_hWnd;
    box->SetBackground(focused ? kFocusedBackground : GetSysColor(COLOR_BTNFACE));
    box->SetTextColour(focused ? kFocusedText : RGB(0, 0, 0));
  }
}
