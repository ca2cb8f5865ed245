// The image extractor of older file managers. The trace picture is not
// drawn yet: both calls answer E_NOTIMPL.
#pragma once

#include "Kivra/ShellExtBase.h"
#include "win/shobjidl.h"

class ImageImpl : public IExtractImage, public virtual ShellExtBase {
public:
  ImageImpl() { addFeature(FeatureThumbnails); }

  STDMETHOD(GetLocation)
  (LPWSTR pszPathBuffer, DWORD cch, DWORD* pdwPriority, const SIZE* prgSize, DWORD dwRecClrDepth,
   DWORD* pdwFlags) override;
  STDMETHOD(Extract)(HBITMAP* phBmpThumbnail) override;
};
