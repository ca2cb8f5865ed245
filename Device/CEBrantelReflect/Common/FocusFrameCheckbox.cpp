/*
 * Draws a checkbox with its own focus frame, mark and caption, and toggles it by mouse or space
 * bar. Input handlers change the state and invalidate the window; DrawItem then paints from the
 * current state, so nothing is drawn directly on input.
 */
#include "devui/FocusFrameCheckbox.h"

#include "devui/DcStateGuard.h"

namespace {
constexpr int kCheckMarkSize = 13;
constexpr int kTextGap = 8;
}  // namespace

IMPLEMENT_DYNAMIC(CFocusFrameCheckbox, CButton)

BEGIN_MESSAGE_MAP(CFocusFrameCheckbox, CButton)
ON_WM_LBUTTONDOWN()
ON_WM_KEYDOWN()
END_MESSAGE_MAP()

void CFocusFrameCheckbox::OnLButtonDown(UINT nFlags, CPoint point)
{
  // The base handler runs even for a read-only box, so only the toggle is held back.
  CButton::OnLButtonDown(nFlags, point);
  if (readOnly)
    return;
  ToggleCheck();
  Invalidate(FALSE);
}

void CFocusFrameCheckbox::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
  CButton::OnKeyDown(nChar, nRepCnt, nFlags);
  if (nChar != VK_SPACE || readOnly)
    return;
  ToggleCheck();
  Invalidate(FALSE);
}

void CFocusFrameCheckbox::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct)
{
  CDC* dc = CDC::FromHandle(lpDrawItemStruct->hDC);
  const CRect item(lpDrawItemStruct->rcItem);
  DcStateGuard guard(*dc);
  if (::GetFocus() == m_hWnd || alwaysFramed) {
    DcStateGuard frameGuard(*dc);
    CPen pen(PS_SOLID, frameWidth, frameColor);
    dc->SelectStockObject(HOLLOW_BRUSH);
    dc->SelectObject(&pen);
    dc->Rectangle(item.left, item.top, item.left + 2 * frameWidth + kCheckMarkSize,
                  item.top + 2 * frameWidth + kCheckMarkSize);
  }
  // The mark is inset by the frame width even when no frame is drawn, so gaining focus shifts
  // nothing. With item.left 0 and a frame width of 2, the frame spans 0 to 17, the mark 2 to 15,
  // and the text starts at 23.
  CRect mark(item.left + frameWidth, item.top + frameWidth, item.left + frameWidth + kCheckMarkSize,
             item.top + frameWidth + kCheckMarkSize);
  UINT look = DFCS_BUTTONCHECK;
  if (checkState == 1)
    look |= DFCS_CHECKED;
  // Read-only looks the same as disabled, though the window still takes input.
  if (!IsWindowEnabled() || readOnly)
    look |= DFCS_INACTIVE;
  dc->DrawFrameControl(&mark, DFC_BUTTON, look);
  CRect text(mark.right + kTextGap, item.top, item.right, item.bottom);
  CString caption;
  GetWindowText(caption);
  // On the face the erase left, whatever background the frame control set.
  dc->SetBkMode(TRANSPARENT);
  dc->DrawText(caption, &text, DT_WORDBREAK);
}
