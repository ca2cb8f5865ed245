// The thumbnail provider: the trace picture of the object's stream, square.
#pragma once

#include "Kivra/ShellExtBase.h"
#include "Kivra/impl/ThumbnailDrawer.h"
#include "win/thumbcache.h"

class ThumbnailImpl : public IThumbnailProvider, public virtual ShellExtBase {
public:
  ThumbnailImpl() { addFeature(FeatureThumbnails); }

  STDMETHOD(GetThumbnail)(UINT cx, HBITMAP* phbmp, WTS_ALPHATYPE* pdwAlpha) override;

private:
  ThumbnailDrawer m_Drawer;
};
