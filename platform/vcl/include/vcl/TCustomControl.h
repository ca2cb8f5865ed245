// A windowed control that paints itself on a canvas.
#pragma once

#include "vcl/TControlCanvas.h"
#include "vcl/TWinControl.h"

namespace vcl {

class TCustomControl : public TWinControl {
public:
  explicit TCustomControl(TComponent* AOwner);
  ~TCustomControl() override;

  // The WM_PAINT DC while painting, else a DC of the window.
  TCanvas* Canvas() { return &canvas_; }

protected:
  // Draws the control; the canvas has the control's font and brush.
  virtual void Paint();
  void PaintWindow(HDC DC) override;

private:
  TControlCanvas canvas_;
};

}  // namespace vcl
