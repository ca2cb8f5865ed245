/*
 * Gives a windowed control a canvas that PaintWindow sets on the DC while Paint, empty here, runs.
 */
#include "vcl/TCustomControl.h"

namespace vcl {

TCustomControl::TCustomControl(TComponent* AOwner) : TWinControl(AOwner) { canvas_.SetControl(this); }

TCustomControl::~TCustomControl() { canvas_.FreeHandle(); }

void TCustomControl::Paint() {}

void TCustomControl::PaintWindow(HDC DC)
{
  canvas_.PaintOn(DC, Font(), Brush(), [this] { Paint(); });
}

}  // namespace vcl
