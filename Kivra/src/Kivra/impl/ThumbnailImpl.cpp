/*
 * Turns the object's trace data into a square bitmap whose ownership passes to the caller, with a
 * null trace standing for invalid data.
 */
#include "ThumbnailImpl.h"

#include "Kivra/KivraShellExt.h"

STDMETHODIMP ThumbnailImpl::GetThumbnail(UINT cx, HBITMAP* phbmp, WTS_ALPHATYPE* pdwAlpha)
{
  if (!phbmp || !pdwAlpha)
    return E_POINTER;
  m_Drawer.setSize(static_cast<int32_t>(cx), static_cast<int32_t>(cx));
  CKivraShellExt* object = kivraShellExt(this);
  m_Drawer.draw(object->hasValidData() ? &object->getData() : nullptr);
  *phbmp = m_Drawer.takeBitmap();
  *pdwAlpha = WTSAT_UNKNOWN;
  return S_OK;
}
