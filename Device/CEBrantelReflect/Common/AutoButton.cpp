/*
 * Lets a button and a static control repeat their click while the stylus holds them down. On a
 * press the base class goes first; on a release the repeat is stopped first, since the base class
 * may then run the parent's click handler.
 */
#include "devui/AutoButton.h"

IMPLEMENT_DYNAMIC(CAutoButton, CButton)

BEGIN_MESSAGE_MAP(CAutoButton, CButton)
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

void CAutoButton::OnLButtonDown(UINT nFlags, CPoint point)
{
  CButton::OnLButtonDown(nFlags, point);
  repeat.Press();
}

void CAutoButton::OnLButtonUp(UINT nFlags, CPoint point)
{
  repeat.Release();
  CButton::OnLButtonUp(nFlags, point);
}

IMPLEMENT_DYNAMIC(CAutoStatic, CStatic)

BEGIN_MESSAGE_MAP(CAutoStatic, CStatic)
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

void CAutoStatic::OnLButtonDown(UINT nFlags, CPoint point)
{
  CStatic::OnLButtonDown(nFlags, point);
  repeat.Press();
}

void CAutoStatic::OnLButtonUp(UINT nFlags, CPoint point)
{
  repeat.Release();
  CStatic::OnLButtonUp(nFlags, point);
}
