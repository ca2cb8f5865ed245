#include "vcl/TCheckBox.h"

namespace vcl {

TCheckBox::TCheckBox(TComponent* AOwner) : TButtonControl(AOwner) { SetBounds(0, 0, 97, 17); }

void TCheckBox::CreateParams(TCreateParams& Params)
{
  TButtonControl::CreateParams(Params);
  CreateSubClass(Params, u"BUTTON");
  // Not the automatic kind: the control steps its own state.
  Params.Style |= BS_3STATE;
  if (alignment_ == taLeftJustify) Params.Style |= BS_LEFTTEXT;
}

void TCheckBox::CreateWnd()
{
  TButtonControl::CreateWnd();
  SendMessageW(Handle(), BM_SETCHECK, static_cast<WPARAM>(state_), 0);
}

void TCheckBox::SetAlignment(TAlignment Value)
{
  if (alignment_ == Value) return;
  alignment_ = Value;
  RecreateWnd();
}

void TCheckBox::SetState(TCheckBoxState Value)
{
  if (state_ == Value) return;
  state_ = Value;
  if (HandleAllocated()) SendMessageW(Handle(), BM_SETCHECK, static_cast<WPARAM>(state_), 0);
  if (!ClicksDisabled) Click();
}

void TCheckBox::Toggle()
{
  switch (state_) {
  case cbUnchecked: SetState(allowGrayed_ ? cbGrayed : cbChecked); break;
  case cbChecked: SetState(cbUnchecked); break;
  case cbGrayed: SetState(cbChecked); break;
  }
}

void TCheckBox::WndProc(TMessage& Message)
{
  if (Message.Msg == CN_COMMAND) {
    switch (HIWORD(Message.WParam)) {
    case BN_CLICKED:
      Toggle();
      Message.Result = 0;
      return;
    case BN_DOUBLECLICKED:
      DblClick();
      Message.Result = 0;
      return;
    default:
      break;
    }
  }
  TButtonControl::WndProc(Message);
}

}  // namespace vcl
