/*
 * Passes an action's property changes on to its control. Caption, enabled state, hint and
 * visibility count as linked only while control and action hold the same value, so what was set on
 * the control itself is left alone. The setters therefore have to run before the action stores its
 * new value, or the comparison would already fail.
 */
#include "vcl/TControlActionLink.h"

#include "vcl/TControl.h"
#include "vcl/TCustomAction.h"

namespace vcl {

TControlActionLink::TControlActionLink(TControl* AClient) : TActionLink(AClient), control_(AClient) {}

bool TControlActionLink::IsCaptionLinked() const
{
  return TActionLink::IsCaptionLinked() && control_->Caption() == CustomAction()->Caption();
}
bool TControlActionLink::IsEnabledLinked() const
{
  return TActionLink::IsEnabledLinked() && control_->Enabled() == CustomAction()->Enabled();
}
bool TControlActionLink::IsHintLinked() const
{
  return TActionLink::IsHintLinked() && control_->Hint() == CustomAction()->Hint();
}
bool TControlActionLink::IsVisibleLinked() const
{
  return TActionLink::IsVisibleLinked() && control_->Visible() == CustomAction()->Visible();
}

void TControlActionLink::SetCaption(const UnicodeString& Value)
{
  if (IsCaptionLinked())
    control_->SetCaption(Value);
}
// No value is compared for this property; the inherited IsCheckedLinked alone decides.
void TControlActionLink::SetChecked(bool Value)
{
  if (IsCheckedLinked())
    control_->SetActionChecked(Value);
}
void TControlActionLink::SetEnabled(bool Value)
{
  if (IsEnabledLinked())
    control_->SetEnabled(Value);
}
void TControlActionLink::SetHint(const UnicodeString& Value)
{
  if (IsHintLinked())
    control_->SetHint(Value);
}
void TControlActionLink::SetVisible(bool Value)
{
  if (IsVisibleLinked())
    control_->SetVisible(Value);
}

// Hands the whole action to the control with CheckDefaults false, where the setters above pass on
// single values.
void TControlActionLink::Change()
{
  TActionLink::Change();
  if (Action())
    control_->ActionChange(Action(), false);
}

}  // namespace vcl
