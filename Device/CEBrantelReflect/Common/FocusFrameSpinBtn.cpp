/*
 * Adds a focus frame to a spin button by drawing over the control after it has painted itself.
 * WM_SETFOCUS doubles as the redraw request: it is posted to the control's own queue, and
 * OnSetFocus draws the frame when it arrives.
 */
#include "devui/FocusFrameSpinBtn.h"

IMPLEMENT_DYNAMIC(CFocusFrameSpinBtn, CSpinButtonCtrl)

BEGIN_MESSAGE_MAP(CFocusFrameSpinBtn, CSpinButtonCtrl)
ON_WM_SETFOCUS()
ON_WM_KILLFOCUS()
ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

void CFocusFrameSpinBtn::OnSetFocus(CWnd* pOldWnd)
{
  CSpinButtonCtrl::OnSetFocus(pOldWnd);
  // A posted request can arrive after the focus has moved on, so the real focus is checked before
  // the flag is set.
  if (::GetFocus() == m_hWnd)
    hasFocus = true;
  DrawFocusFrame();
}

void CFocusFrameSpinBtn::OnKillFocus(CWnd* pNewWnd)
{
  CSpinButtonCtrl::OnKillFocus(pNewWnd);
  // The control's own paint covers the frame.
  if (hasFocus)
    Invalidate(FALSE);
  hasFocus = false;
}

void CFocusFrameSpinBtn::OnLButtonUp(UINT nFlags, CPoint point)
{
  // Pressing an arrow repaints the control; the frame comes back after it.
  PostMessage(WM_SETFOCUS, 0, 0);
  CSpinButtonCtrl::OnLButtonUp(nFlags, point);
}

BOOL CFocusFrameSpinBtn::PreTranslateMessage(MSG* pMsg)
{
  // The posted message is handled after this paint, so the frame lands on top. Drawing through
  // GetDC invalidates nothing and so starts no new paint.
  if (pMsg->message == WM_PAINT && pMsg->hwnd == m_hWnd && hasFocus)
    PostMessage(WM_SETFOCUS, 0, 0);
  return CSpinButtonCtrl::PreTranslateMessage(pMsg);
}

void CFocusFrameSpinBtn::DrawFocusFrame()
{
  if (!hasFocus)
    return;
  CRect client;
  GetClientRect(&client);
  CDC* dc = GetDC();
  CPen pen(PS_SOLID, frameWidth, frameColor);
  CPen* oldPen = dc->SelectObject(&pen);
  // Right and bottom lie just outside the client area, hence the minus 1. The fifth point repeats
  // the first to close the outline.
  const POINT outline[] = {{client.left, client.top},
                           {client.left, client.bottom - 1},
                           {client.right - 1, client.bottom - 1},
                           {client.right - 1, client.top},
                           {client.left, client.top}};
  dc->Polyline(outline, 5);
  dc->SelectObject(oldPen);
  ReleaseDC(dc);
}
