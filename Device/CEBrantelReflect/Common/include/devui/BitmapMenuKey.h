// A soft key drawn with one picture per state (normal, focused, disabled).
#pragma once

#include "devui/MenuKey.h"

class CBitmapMenuKey : public CMenuKey {
  DECLARE_DYNAMIC(CBitmapMenuKey)
public:
  // Focused and disabled pictures are optional (0).
  CBitmapMenuKey(UINT commandId, UINT bitmapId, UINT focusedBitmapId = 0, UINT disabledBitmapId = 0);
  ~CBitmapMenuKey() override;

  void LoadBitmaps();
  void FitToBitmap();
  void DrawItem(LPDRAWITEMSTRUCT lpDIS) override;

protected:
  void PreSubclassWindow() override;
  // The picture for the item's state.
  CBitmap& PictureFor(const DRAWITEMSTRUCT& item);

  UINT bitmapId;
  UINT focusedBitmapId;
  UINT disabledBitmapId;
  CBitmap bitmap;
  CBitmap focusedBitmap;
  CBitmap disabledBitmap;
};
