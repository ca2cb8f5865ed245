#include "vcl/TButtonControl.h"

namespace vcl {

TButtonControl::TButtonControl(TComponent* AOwner) : TWinControl(AOwner)
{
  // The window reports clicks (BN_CLICKED); the mouse is its own.
  SetControlStyle(TControlStyle{csSetCaption, csDoubleClicks});
  SetTabStop(true);
  SetParentColor(true);
}

void TButtonControl::SetActionChecked(bool Value)
{
  struct Restore {
    bool& flag;
    bool saved;
    ~Restore() { flag = saved; }
  } restore{ClicksDisabled, ClicksDisabled};
  ClicksDisabled = true;
  SetChecked(Value);
}

}  // namespace vcl
