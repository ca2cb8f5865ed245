// A bitmap button whose pictures are drawn with magenta as transparent.
#pragma once

#include <afxext.h>

class CTransparentBitmapButton : public CBitmapButton {
  DECLARE_DYNAMIC(CTransparentBitmapButton)
public:
  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
};
