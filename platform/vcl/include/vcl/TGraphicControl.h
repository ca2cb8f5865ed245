// A control without a window: its parent paints it (in z order, over the
// parent's own painting) and passes it the mouse messages that fall within
// its bounds.
#pragma once

#include "vcl/TControl.h"
#include "vcl/TControlCanvas.h"

namespace vcl {

class TGraphicControl : public TControl {
public:
  explicit TGraphicControl(TComponent* AOwner);
  ~TGraphicControl() override;

  // Draws on the parent's window at the control's place.
  TCanvas* Canvas() { return &canvas_; }

  void WndProc(TMessage& Message) override;

protected:
  // Draws the control on Canvas (origin at its top-left, clipped to it).
  virtual void Paint();

private:
  TControlCanvas canvas_;
};

}  // namespace vcl
