// The marker drawn at every point of a line series. HorizSize and VertSize
// are its full width and height in pixels; it is filled with the point's
// colour and outlined in a darker shade.
#pragma once

#include "vcl/TObject.h"

namespace vcl {

enum TSeriesPointerStyle { psRectangle, psCircle, psTriangle, psDownTriangle, psCross, psDiagCross, psDiamond };

class TSeriesPointer : public TPersistent {
public:
  bool Visible() const { return visible_; }
  void SetVisible(bool visible);
  TSeriesPointerStyle Style() const { return style_; }
  void SetStyle(TSeriesPointerStyle style);
  int HorizSize() const { return horizSize_; }
  void SetHorizSize(int pixels);
  int VertSize() const { return vertSize_; }
  void SetVertSize(int pixels);

  TNotifyEvent OnChange;

private:
  void Changed()
  {
    if (OnChange)
      OnChange(this);
  }
  bool visible_ = false;
  TSeriesPointerStyle style_ = psRectangle;
  int horizSize_ = 8;
  int vertSize_ = 8;
};

}  // namespace vcl
