#include "ThumbnailImpl.h"

STDMETHODIMP ThumbnailImpl::GetThumbnail(UINT, HBITMAP*, WTS_ALPHATYPE*) { return E_NOTIMPL; }
