// A small clickable picture: the bitmap on a raised button face.
#pragma once

#include <afxwin.h>

#include "devui/PictureAlignment.h"

class CStaticPictureButton : public CStatic {
  DECLARE_DYNAMIC(CStaticPictureButton)
public:
  ~CStaticPictureButton() override;
  void SetBitmapId(UINT hBitmap);
  PictureAlignment horizontalAlignment = AlignCenter;
  PictureAlignment verticalAlignment = AlignCenter;

protected:
  void OnPaint();
  DECLARE_MESSAGE_MAP()

private:
  CBitmap bitmap;
};

// Start of a picture of `size` aligned in [low, high).
int AlignPicture(int alignment, int low, int high, int size, const char* source);
