#include "devui/TransparentBitmapButton.h"

#include "devui/BitmapUtils.h"

IMPLEMENT_DYNAMIC(CTransparentBitmapButton, CBitmapButton)

void CTransparentBitmapButton::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct)
{
  const UINT state = lpDrawItemStruct->itemState;
  CBitmap* image = &m_bitmap;
  if ((state & ODS_SELECTED) && m_bitmapSel.m_hObject != nullptr)
    image = &m_bitmapSel;
  else if ((state & ODS_FOCUS) && m_bitmapFocus.m_hObject != nullptr)
    image = &m_bitmapFocus;
  else if ((state & ODS_DISABLED) && m_bitmapDisabled.m_hObject != nullptr)
    image = &m_bitmapDisabled;
  // The button has no background of its own: what the picture leaves
  // transparent shows the face colour of the bar or dialog behind it.
  ::FillRect(lpDrawItemStruct->hDC, &lpDrawItemStruct->rcItem, ::GetSysColorBrush(COLOR_BTNFACE));
  if (image->m_hObject == nullptr)
    return;
  const CSize size = GetBitmapSize(*image);
  ::TransparentImage(lpDrawItemStruct->hDC, 0, 0, size.cx, size.cy, image->GetSafeHandle(), 0, 0, size.cx, size.cy,
                     RGB(255, 0, 255));
}
