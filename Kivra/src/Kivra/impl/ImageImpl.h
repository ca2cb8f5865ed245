// The image extractor of older file managers: the trace picture of the
// object's path at the size GetLocation was given.
#pragma once

#include "Kivra/ShellExtBase.h"
#include "Kivra/impl/ThumbnailDrawer.h"
#include "win/shobjidl.h"

class ImageImpl : public IExtractImage, public virtual ShellExtBase {
public:
  ImageImpl() { addFeature(FeatureThumbnails); }

  STDMETHOD(GetLocation)
  (LPWSTR pszPathBuffer, DWORD cch, DWORD* pdwPriority, const SIZE* prgSize, DWORD dwRecClrDepth,
   DWORD* pdwFlags) override;
  STDMETHOD(Extract)(HBITMAP* phBmpThumbnail) override;

private:
  ThumbnailDrawer m_Drawer;
};
