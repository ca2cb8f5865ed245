// A rectangle that the program draws in: OnPaint draws on Canvas whenever
// the parent paints the paint box's place.
#pragma once

#include "vcl/TGraphicControl.h"

namespace vcl {

class TPaintBox : public TGraphicControl {
public:
  explicit TPaintBox(TComponent* AOwner);

  TNotifyEvent OnPaint;

protected:
  // The canvas gets the font and the colour as its brush, then OnPaint.
  void Paint() override;
};

}  // namespace vcl
