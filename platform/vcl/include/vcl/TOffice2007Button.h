// A small flat button in the ribbon's look, without a window of its own
// (the ribbon's caption row holds such buttons): hot while the mouse is
// over it, pressed while the left button is held on it; letting go over
// it clicks. A derived button draws its own face in Paint from
// MouseInControl() and Pressed(); the default face is the ribbon's hot or
// pressed colour with the caption centred.
#pragma once

#include "vcl/TGraphicControl.h"

namespace vcl {

class TOffice2007Button : public TGraphicControl {
public:
  explicit TOffice2007Button(TComponent* AOwner);

  bool MouseInControl() const { return mouseIn_; }
  // The left button went down on it and is still held.
  bool Pressed() const { return pressed_; }

  void WndProc(TMessage& Message) override;

protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

private:
  // While the button holds the mouse its moves tell whether it is over it.
  void Track(int X, int Y);
  bool mouseIn_ = false;
  bool pressed_ = false;
};

}  // namespace vcl
