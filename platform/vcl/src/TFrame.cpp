/*
 * Gives a frame its starting state: a 320 by 240 tab stop that accepts child controls and follows
 * its parent's colour.
 */
#include "vcl/TFrame.h"

namespace vcl {

TFrame::TFrame(TComponent* AOwner) : TScrollingWinControl(AOwner)
{
  SetControlStyle(ControlStyle() << csAcceptsControls);
  SetDefaultColor(clBtnFace);
  SetParentColor(true);
  SetBounds(0, 0, 320, 240);
  SetTabStop(true);
}

TFrame::~TFrame() = default;

}  // namespace vcl
