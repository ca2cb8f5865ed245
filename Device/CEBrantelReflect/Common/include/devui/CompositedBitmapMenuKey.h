// A soft key of three layers: the state's background, the alpha-blended
// text picture, and the slot's overlay picture.
#pragma once

#include "devui/BitmapMenuKey.h"

class CCompositedBitmapMenuKey : public CBitmapMenuKey {
  DECLARE_DYNAMIC(CCompositedBitmapMenuKey)
public:
  CCompositedBitmapMenuKey(UINT commandId, UINT textBitmapId, UINT bitmapId, UINT focusedBitmapId,
                           UINT disabledBitmapId);
  ~CCompositedBitmapMenuKey() override;
  void SetTextBitmap(UINT textBitmapId);
  void DrawItem(LPDRAWITEMSTRUCT lpDIS) override;

protected:
  void PreSubclassWindow() override;

private:
  void LoadTextBitmap();

  UINT textBitmapId_;
  CBitmap textBitmap;
};
