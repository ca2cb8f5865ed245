/*
 * A radio button that keeps its group itself: checking one unchecks its sibling radio buttons
 * under the same parent. The state lives in checked_ and is sent to the native button, also when
 * its window is made anew. A click comes in through WndProc and takes the same way as a change
 * from code, SetChecked.
 */
#include "vcl/TRadioButton.h"

namespace vcl {

TRadioButton::TRadioButton(TComponent* AOwner) : TButtonControl(AOwner) { SetBounds(0, 0, 113, 17); }

void TRadioButton::CreateParams(TCreateParams& Params)
{
  // The group is kept by the controls.
  CreateBoxParams(Params, BS_RADIOBUTTON, alignment_);
}

void TRadioButton::CreateWnd()
{
  TButtonControl::CreateWnd();
  SendMessageW(Handle(), BM_SETCHECK, checked_ ? BST_CHECKED : BST_UNCHECKED, 0);
}

void TRadioButton::SetAlignment(TAlignment Value)
{
  if (alignment_ == Value)
    return;
  alignment_ = Value;
  RecreateWnd();
}

void TRadioButton::SetChecked(bool Value)
{
  if (checked_ == Value)
    return;
  // Set before the siblings are visited and before Click, so handlers see the new state and a
  // nested call with the same value returns at once.
  checked_ = Value;
  // The tab stop follows the check mark, so the Tab key enters the group at its checked button.
  SetTabStop(Value);
  if (HandleAllocated())
    SendMessageW(Handle(), BM_SETCHECK, Value ? BST_CHECKED : BST_UNCHECKED, 0);
  if (!Value)
    return;
  // One of a group: the group is the radio buttons of the same parent.
  if (TWinControl* parent = Parent()) {
    for (int i = 0; i < parent->ControlCount(); ++i) {
      auto* other = dynamic_cast<TRadioButton*>(parent->Controls(i));
      if (other && other != this) {
        // Unchecking returns before Click in any case; the flag also covers code reached from the
        // sibling's own change.
        other->ClicksDisabled = true;
        other->SetChecked(false);
        other->ClicksDisabled = false;
      }
    }
  }
  if (!ClicksDisabled)
    Click();
}

void TRadioButton::WndProc(TMessage& Message)
{
  if (!BoxCommand(Message, [this] { SetChecked(true); }))
    TButtonControl::WndProc(Message);
}

}  // namespace vcl
