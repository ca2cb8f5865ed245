/*
 * Draws a push button with a frame for the focus and can hold a checked state. Mouse presses and
 * the space key flip that state while checkable is set, and DrawItem shows it as a pushed look.
 */
#include "devui/CheckableFocusFrameButton.h"

#include "devui/DcStateGuard.h"
#include "devui/FatalAssertion.h"

namespace {
constexpr const char* kAssertSource = "CheckableFocusFrameButton";
}  // namespace

IMPLEMENT_DYNAMIC(CCheckableFocusFrameButton, CButton)

BEGIN_MESSAGE_MAP(CCheckableFocusFrameButton, CButton)
ON_WM_LBUTTONDOWN()
ON_WM_KEYDOWN()
END_MESSAGE_MAP()

void CCheckableFocusFrameButton::OnLButtonDown(UINT nFlags, CPoint point)
{
  CButton::OnLButtonDown(nFlags, point);
  // The state flips on the press, so it is already the new one when the click is reported on
  // release.
  if (checkable)
    checked = !checked;
}

void CCheckableFocusFrameButton::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
  CButton::OnKeyDown(nChar, nRepCnt, nFlags);
  if (nChar == VK_SPACE && checkable)
    checked = !checked;
}

void CCheckableFocusFrameButton::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct)
{
  CDC* dc = CDC::FromHandle(lpDrawItemStruct->hDC);
  const CRect item(lpDrawItemStruct->rcItem);
  const bool enabled = IsWindowEnabled() != FALSE;
  DcStateGuard guard(*dc);
  if (::GetFocus() == m_hWnd || alwaysFramed) {
    DcStateGuard frameGuard(*dc);
    CPen pen(PS_SOLID, frameWidth, frameColor);
    dc->SelectStockObject(HOLLOW_BRUSH);
    dc->SelectObject(&pen);
    dc->Rectangle(&item);
  }
  CRect face = item;
  // The face shrinks whether or not the frame is drawn, so it keeps its place when the focus
  // changes.
  face.DeflateRect(frameWidth / 2, frameWidth / 2);
  UINT look = DFCS_BUTTONPUSH;
  if (checked)
    look |= DFCS_PUSHED;
  if (!enabled)
    look |= DFCS_INACTIVE;
  dc->DrawFrameControl(&face, DFC_BUTTON, look);

  DcStateGuard textGuard(*dc);
  dc->SetTextColor(::GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  CFont* font = GetFont();
  // GetFont gives null until the control has been given a font, so one must be set before the
  // first paint.
  FATAL_ASSERT_TEXT(font != nullptr, "font");
  dc->SelectObject(font);
  dc->SetBkMode(TRANSPARENT);
  CString caption;
  GetWindowText(caption);
  CRect text = face;
  // This call only measures; a caption 40 wide in a face 100 wide is then moved 30 to the right.
  dc->DrawText(caption, &text, DT_CALCRECT);
  text.OffsetRect(face.left - text.left + (face.Width() - text.Width()) / 2,
                  face.top - text.top + (face.Height() - text.Height()) / 2);
  dc->DrawText(caption, &text, DT_CENTER);
}
