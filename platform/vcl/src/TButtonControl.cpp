/*
 * Shares between button-like controls the window style, the handling of click notifications and a
 * way to set the checked state with ClicksDisabled raised.
 */
#include "vcl/TButtonControl.h"

namespace vcl {

TButtonControl::TButtonControl(TComponent* AOwner) : TWinControl(AOwner)
{
  // The window reports clicks (BN_CLICKED); the mouse is its own.
  SetControlStyle(TControlStyle{csSetCaption, csDoubleClicks});
  SetTabStop(true);
  SetParentColor(true);
}

void TButtonControl::CreateBoxParams(TCreateParams& Params, DWORD kind, TAlignment alignment)
{
  TButtonControl::CreateParams(Params);
  CreateSubClass(Params, u"BUTTON");
  Params.Style |= kind;
  if (alignment == taLeftJustify)
    Params.Style |= BS_LEFTTEXT;
}

bool TButtonControl::BoxCommand(TMessage& Message, const std::function<void()>& clicked)
{
  if (Message.Msg != CN_COMMAND)
    return false;
  switch (HIWORD(Message.WParam)) {
  case BN_CLICKED:
    clicked();
    break;
  case BN_DOUBLECLICKED:
    DblClick();
    break;
  default:
    // Other notifications stay unhandled, with Result untouched, for the caller to pass on.
    return false;
  }
  Message.Result = 0;
  return true;
}

void TButtonControl::SetActionChecked(bool Value)
{
  // Puts the earlier value back even if SetChecked throws, and a nested call does not clear the
  // flag for the outer one.
  struct Restore {
    bool& flag;
    bool saved;
    ~Restore() { flag = saved; }
  } restore{ClicksDisabled, ClicksDisabled};
  ClicksDisabled = true;
  SetChecked(Value);
}

}  // namespace vcl
