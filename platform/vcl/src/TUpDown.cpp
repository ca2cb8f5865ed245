/*
 * Wraps the Win32 up-down control, a pair of arrows that can step a number shown in an associated
 * control. The fields hold the settings and outlast the window; CreateParams and CreateWnd carry
 * them into a new one, and most setters either send a message or recreate the window. A press on
 * an arrow comes back as two reflected messages: UDN_DELTAPOS, where the step can be refused or
 * resized, then a scroll message, where the new position is stored and OnClick is raised.
 */
#include "vcl/TUpDown.h"

#include <algorithm>

#include "CommonControls.h"

namespace vcl {

TUpDown::TUpDown(TComponent* AOwner) : TWinControl(AOwner)
{
  NeedCommonControls(ICC_UPDOWN_CLASS);
  SetBounds(0, 0, 17, 25);
  // The arrows are the clicks (OnClick with the arrow), not the window.
  SetControlStyle(ControlStyle() >> csDoubleClicks >> csClickEvents);
}

TUpDown::~TUpDown()
{
  if (associate_)
    associate_->RemoveFreeNotification(this);
}

void TUpDown::CreateParams(TCreateParams& Params)
{
  TWinControl::CreateParams(Params);
  CreateSubClass(Params, UPDOWN_CLASSW);
  if (wrap_)
    Params.Style |= UDS_WRAP;
  if (arrowKeys_)
    Params.Style |= UDS_ARROWKEYS;
  if (!thousands_)
    Params.Style |= UDS_NOTHOUSANDS;
  if (orientation_ == udHorizontal)
    Params.Style |= UDS_HORZ;
  if (associate_) {
    Params.Style |= UDS_SETBUDDYINT;
    Params.Style |= alignButton_ == udRight ? UDS_ALIGNRIGHT : UDS_ALIGNLEFT;
  }
}

// The range goes before the position because the window clamps a position to its range. The buddy
// goes before it too, so that the position is written into the buddy's text.
void TUpDown::CreateWnd()
{
  TWinControl::CreateWnd();
  SendRange();
  if (associate_)
    SendMessageW(Handle(), UDM_SETBUDDY, reinterpret_cast<WPARAM>(associate_->Handle()), 0);
  SendMessageW(Handle(), UDM_SETPOS32, 0, position_);
}

void TUpDown::Recreate()
{
  if (HandleAllocated())
    RecreateWnd();
}

void TUpDown::SendRange()
{
  if (HandleAllocated())
    SendMessageW(Handle(), UDM_SETRANGE32, static_cast<WPARAM>(min_), max_);
}

void TUpDown::SetMin(int Value)
{
  if (Value == min_)
    return;
  min_ = Value;
  if (position_ < min_)
    SetPosition(min_);
  SendRange();
}

void TUpDown::SetMax(int Value)
{
  if (Value == max_)
    return;
  max_ = Value;
  if (position_ > max_)
    SetPosition(max_);
  SendRange();
}

int TUpDown::Position()
{
  // The associate's text may have been edited: the window reads it.
  if (HandleAllocated() && associate_) {
    BOOL error = FALSE;
    int pos = static_cast<int>(SendMessageW(Handle(), UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&error)));
    // An error means that the buddy's text gave no usable number; the last known position is kept.
    if (!error)
      position_ = pos;
  }
  return position_;
}

void TUpDown::SetPosition(int Value)
{
  // The bounds are sorted because SetMin and SetMax can leave min_ above max_ for a while, and
  // std::clamp needs them in order: with min_ 200 and max_ 100, a Value of 250 becomes 200.
  Value = std::clamp(Value, std::min(min_, max_), std::max(min_, max_));
  position_ = Value;
  if (HandleAllocated())
    SendMessageW(Handle(), UDM_SETPOS32, 0, position_);
}

void TUpDown::SetIncrement(int Value)
{
  if (Value != 0)
    increment_ = Value;
}

void TUpDown::SetWrap(bool Value)
{
  if (Value == wrap_)
    return;
  wrap_ = Value;
  Recreate();
}

void TUpDown::SetArrowKeys(bool Value)
{
  if (Value == arrowKeys_)
    return;
  arrowKeys_ = Value;
  Recreate();
}

void TUpDown::SetThousands(bool Value)
{
  if (Value == thousands_)
    return;
  thousands_ = Value;
  Recreate();
}

void TUpDown::SetOrientation(TUDOrientation Value)
{
  if (Value == orientation_)
    return;
  orientation_ = Value;
  Recreate();
}

void TUpDown::SetAlignButton(TUDAlignButton Value)
{
  if (Value == alignButton_)
    return;
  alignButton_ = Value;
  Recreate();
}

void TUpDown::SetAssociate(TWinControl* Value)
{
  if (Value == associate_ || Value == this)
    return;
  if (associate_)
    associate_->RemoveFreeNotification(this);
  associate_ = Value;
  if (associate_)
    associate_->FreeNotification(this);
  if (HandleAllocated()) {
    // The buddy styles are fixed when the window is made.
    RecreateWnd();
  }
}

void TUpDown::Notification(TComponent* AComponent, TOperation Operation)
{
  TWinControl::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == associate_) {
    associate_ = nullptr;
    if (HandleAllocated() && !ComponentState().Contains(csDestroying))
      SendMessageW(Handle(), UDM_SETBUDDY, 0, 0);
  }
}

bool TUpDown::CanChange()
{
  bool allow = true;
  if (OnChanging)
    OnChanging(this, allow);
  return allow;
}

void TUpDown::Click(TUDBtnType Button)
{
  if (OnClick)
    OnClick(this, Button);
}

void TUpDown::WndProc(TMessage& Message)
{
  switch (Message.Msg) {
  case CN_NOTIFY: {
    auto* hdr = reinterpret_cast<NMHDR*>(Message.LParam);
    if (hdr->code == UDN_DELTAPOS) {
      auto* nm = reinterpret_cast<NMUPDOWN*>(Message.LParam);
      if (!CanChange()) {
        direction_ = 0;
        Message.Result = 1;  // keeps the position
        return;
      }
      // The window's own delta can grow while an arrow is held down, so just its sign is used: a
      // delta of -5 with increment_ 2 becomes -2.
      direction_ = nm->iDelta > 0 ? 1 : -1;
      nm->iDelta = direction_ * increment_;
      Message.Result = 0;
      return;
    }
    break;
  }
  case CN_HSCROLL:
  case CN_VSCROLL:
    // Comes after the position has changed. direction_ is set back to 0 afterwards, so another
    // scroll message without a new UDN_DELTAPOS raises no second click, and a refused step raises
    // none either.
    if (LOWORD(Message.WParam) == SB_THUMBPOSITION) {
      position_ = static_cast<int>(SendMessageW(Handle(), UDM_GETPOS32, 0, 0));
      if (direction_ != 0)
        Click(direction_ > 0 ? btNext : btPrev);
      direction_ = 0;
    }
    Message.Result = 0;
    return;
  default:
    break;
  }
  TWinControl::WndProc(Message);
}

}  // namespace vcl
