// A picture at natural size, fitted to the control's width, or stretched
// over it, with a chosen alignment (the start screen's picture).
#pragma once

#include <afxwin.h>

#include "devui/PictureAlignment.h"

class CResizeablePictureCtrl : public CStatic {
  DECLARE_DYNAMIC(CResizeablePictureCtrl)
public:
  ~CResizeablePictureCtrl() override;
  void SetBitmapId(UINT bitmapId);
  PictureSizing sizingMode = SizingStretch;
  PictureAlignment horizontalAlignment = AlignCenter;
  PictureAlignment verticalAlignment = AlignCenter;
  // Where the picture goes in the client rectangle.
  CRect TargetRect() const;

protected:
  void OnPaint();
  DECLARE_MESSAGE_MAP()

private:
  CBitmap bitmap;
};
