/*
 * Answers with the module's own path and an icon index that depends on whether the object's trace
 * could be read.
 */
#include "IconImpl.h"

#include "Kivra/KivraModule.h"
#include "Kivra/KivraShellExt.h"
#include "win/codepage.h"
#include "win/module.h"

STDMETHODIMP IconImpl::GetIconLocation(UINT, LPWSTR pszIconFile, UINT cchMax, int* piIndex, UINT* pwFlags)
{
  // cchMax includes the null: a path of 20 characters needs at least 21.
  if (!pszIconFile || !piIndex || !pwFlags)
    return E_POINTER;
  WCHAR path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(kivraModuleHandle(), path, MAX_PATH);
  // A cut path would name another file: no location rather than a wrong one.
  if (length == 0 || length >= MAX_PATH || length >= cchMax)
    return E_FAIL;
  lstrcpynW(pszIconFile, path, static_cast<int>(cchMax));
  *piIndex = kivraShellExt(this)->hasValidData() ? 1 : 0;
  *pwFlags = 0;
  return S_OK;
}

// S_FALSE makes the shell extract the icon itself from the location given above.
STDMETHODIMP IconImpl::Extract(LPCWSTR, UINT, HICON*, HICON*, UINT) { return S_FALSE; }
