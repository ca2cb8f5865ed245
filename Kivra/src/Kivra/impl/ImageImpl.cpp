/*
 * Draws the thumbnail in two steps: GetLocation has to come first, as it stores the size that
 * Extract draws at.
 */
#include "ImageImpl.h"

#include "Kivra/KivraShellExt.h"
#include "win/codepage.h"

STDMETHODIMP ImageImpl::GetLocation(LPWSTR pszPathBuffer, DWORD cch, DWORD* pdwPriority, const SIZE* prgSize, DWORD,
                                    DWORD*)
{
  if (!pszPathBuffer || !prgSize)
    return E_POINTER;
  const std::u16string& path = kivraShellExt(this)->PersistFileImpl::getPath();
  // Cut to cch - 1 characters if the buffer is short.
  lstrcpynW(pszPathBuffer, path.c_str(), static_cast<int>(cch));
  m_Drawer.setSize(prgSize->cx, prgSize->cy);
  if (pdwPriority)
    *pdwPriority = IEIT_PRIORITY_NORMAL;
  return S_OK;
}

STDMETHODIMP ImageImpl::Extract(HBITMAP* phBmpThumbnail)
{
  if (!phBmpThumbnail)
    return E_POINTER;
  CKivraShellExt* object = kivraShellExt(this);
  // Without a valid trace the drawer gets null and still supplies the bitmap.
  m_Drawer.draw(object->hasValidData() ? &object->getData() : nullptr);
  *phBmpThumbnail = m_Drawer.takeBitmap();
  return S_OK;
}
