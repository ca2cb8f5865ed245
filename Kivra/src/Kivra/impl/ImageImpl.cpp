#include "ImageImpl.h"

STDMETHODIMP ImageImpl::GetLocation(LPWSTR, DWORD, DWORD*, const SIZE*, DWORD, DWORD*) { return E_NOTIMPL; }
STDMETHODIMP ImageImpl::Extract(HBITMAP*) { return E_NOTIMPL; }
