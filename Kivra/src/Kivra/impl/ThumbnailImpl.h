// The thumbnail provider. The trace picture is not drawn yet: GetThumbnail
// answers E_NOTIMPL.
#pragma once

#include "Kivra/ShellExtBase.h"
#include "win/thumbcache.h"

class ThumbnailImpl : public IThumbnailProvider, public virtual ShellExtBase {
public:
  ThumbnailImpl() { addFeature(FeatureThumbnails); }

  STDMETHOD(GetThumbnail)(UINT cx, HBITMAP* phbmp, WTS_ALPHATYPE* pdwAlpha) override;
};
