/*
 * Draws one key of the on-screen keyboard and filters its input. The key has an enabled flag of
 * its own beside the window's state: OnKeyDown and OnLButtonDown drop input while it is off, and
 * DrawItem greys the caption if either is off.
 */
#include "devui/VirtualKeyboardButton.h"

#include "devui/DcStateGuard.h"
#include "devui/FontCreator.h"

IMPLEMENT_DYNAMIC(CVirtualKeyboardButton, CButton)

BEGIN_MESSAGE_MAP(CVirtualKeyboardButton, CButton)
ON_WM_KEYDOWN()
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

CVirtualKeyboardButton::CVirtualKeyboardButton() { CreateTahomaFont(font, 22, 400); }

CVirtualKeyboardButton::~CVirtualKeyboardButton() { font.DeleteObject(); }

// The window itself stays enabled, so the arrow keys can still move the focus across a disabled
// key. May be called before the window exists.
void CVirtualKeyboardButton::SetKeyEnabled(BOOL value)
{
  enabled = value;
  if (m_hWnd != nullptr)
    Invalidate(FALSE);
}

void CVirtualKeyboardButton::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
  if (enabled)
    CButton::OnKeyDown(nChar, nRepCnt, nFlags);
}

void CVirtualKeyboardButton::OnLButtonDown(UINT nFlags, CPoint point)
{
  if (enabled)
    CButton::OnLButtonDown(nFlags, point);
}

void CVirtualKeyboardButton::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct)
{
  CDC* dc = CDC::FromHandle(lpDrawItemStruct->hDC);
  CRect rect(lpDrawItemStruct->rcItem);
  const bool focused = ::GetFocus() == m_hWnd;
  const bool active = enabled && IsWindowEnabled();
  dc->DrawFrameControl(&rect, DFC_BUTTON, DFCS_BUTTONPUSH | (active ? 0 : DFCS_INACTIVE));
  if (focused) {
    CRect inner = rect;
    inner.DeflateRect(::GetSystemMetrics(SM_CXEDGE), ::GetSystemMetrics(SM_CYEDGE));
    dc->FillSolidRect(&inner, focusColor);
  }
  DcStateGuard guard(*dc);
  dc->SelectObject(&font);
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(focused ? RGB(255, 255, 255) : ::GetSysColor(active ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  CString caption;
  GetWindowText(caption);
  CRect measured = rect;
  dc->DrawText(caption, &measured, DT_CALCRECT);
  // Centres the measured box: a caption 10 wide in a key 40 wide starts 15 from the left edge.
  measured.OffsetRect(rect.left - measured.left + (rect.Width() - measured.Width()) / 2,
                      rect.top - measured.top + (rect.Height() - measured.Height()) / 2);
  dc->DrawText(caption, &measured, DT_CENTER);
}
