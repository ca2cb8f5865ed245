/*
 * Keeps the check state in state_ and copies it to the Windows button, which leaves the stepping
 * on a click to Toggle.
 */
#include "vcl/TCheckBox.h"

namespace vcl {

TCheckBox::TCheckBox(TComponent* AOwner) : TButtonControl(AOwner) { SetBounds(0, 0, 97, 17); }

void TCheckBox::CreateParams(TCreateParams& Params)
{
  // The control steps its own state.
  CreateBoxParams(Params, BS_3STATE, alignment_);
}

void TCheckBox::CreateWnd()
{
  TButtonControl::CreateWnd();
  // A newly created window starts unchecked, so the kept state is sent again, also after
  // SetAlignment recreated it.
  SendMessageW(Handle(), BM_SETCHECK, static_cast<WPARAM>(state_), 0);
}

void TCheckBox::SetAlignment(TAlignment Value)
{
  if (alignment_ == Value)
    return;
  alignment_ = Value;
  RecreateWnd();
}

void TCheckBox::SetState(TCheckBoxState Value)
{
  if (state_ == Value)
    return;
  state_ = Value;
  if (HandleAllocated())
    SendMessageW(Handle(), BM_SETCHECK, static_cast<WPARAM>(state_), 0);
  // A change made in code also raises Click unless ClicksDisabled is set.
  if (!ClicksDisabled)
    Click();
}

void TCheckBox::Toggle()
{
  switch (state_) {
  case cbUnchecked:
    // With grey allowed the cycle is unchecked, grayed, checked, unchecked.
    SetState(allowGrayed_ ? cbGrayed : cbChecked);
    break;
  case cbChecked:
    SetState(cbUnchecked);
    break;
  case cbGrayed:
    SetState(cbChecked);
    break;
  }
}

void TCheckBox::WndProc(TMessage& Message)
{
  if (!BoxCommand(Message, [this] { Toggle(); }))
    TButtonControl::WndProc(Message);
}

}  // namespace vcl
