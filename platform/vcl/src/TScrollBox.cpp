/*
 * A scrolling container with an optional sunken border; the border is a window style applied in
 * CreateParams, so changing it recreates the window.
 */
#include "vcl/TScrollBox.h"

namespace vcl {

TScrollBox::TScrollBox(TComponent* AOwner) : TScrollingWinControl(AOwner)
{
  SetControlStyle(ControlStyle() << csAcceptsControls);
  SetDefaultColor(clBtnFace);
  SetBounds(0, 0, 185, 41);
  SetTabStop(true);
}

TScrollBox::~TScrollBox() = default;

void TScrollBox::SetBorderStyle(TFormBorderStyle Value)
{
  // Only two looks exist, so any style other than bsNone counts as bsSingle.
  if (Value != bsNone)
    Value = bsSingle;
  if (borderStyle_ == Value)
    return;
  borderStyle_ = Value;
  RecreateWnd();
}

void TScrollBox::CreateParams(TCreateParams& Params)
{
  TScrollingWinControl::CreateParams(Params);
  if (borderStyle_ == bsSingle)
    Params.ExStyle |= WS_EX_CLIENTEDGE;
}

}  // namespace vcl
