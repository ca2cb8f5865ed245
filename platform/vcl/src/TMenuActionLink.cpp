/*
 * Carries changes of an action over to its menu item, one property at a time. A property counts as
 * linked while the item's value equals the action's, and the setters copy a new value only then,
 * so one set by hand on the item stays. The setters must therefore run while the action still
 * holds its old value.
 */
#include "vcl/TMenuActionLink.h"

#include "vcl/TCustomAction.h"
#include "vcl/TMenuItem.h"

namespace vcl {

TMenuActionLink::TMenuActionLink(TMenuItem* AClient) : TActionLink(AClient), item_(AClient) {}

bool TMenuActionLink::IsCaptionLinked() const
{
  // The base test comes first, so CustomAction() is read only once that has passed.
  return TActionLink::IsCaptionLinked() && item_->Caption() == CustomAction()->Caption();
}
bool TMenuActionLink::IsCheckedLinked() const
{
  return TActionLink::IsCheckedLinked() && item_->Checked() == CustomAction()->Checked();
}
bool TMenuActionLink::IsEnabledLinked() const
{
  return TActionLink::IsEnabledLinked() && item_->Enabled() == CustomAction()->Enabled();
}
bool TMenuActionLink::IsHintLinked() const
{
  return TActionLink::IsHintLinked() && item_->Hint() == CustomAction()->Hint();
}
bool TMenuActionLink::IsVisibleLinked() const
{
  return TActionLink::IsVisibleLinked() && item_->Visible() == CustomAction()->Visible();
}
bool TMenuActionLink::IsImageIndexLinked() const
{
  return TActionLink::IsImageIndexLinked() && item_->ImageIndex() == CustomAction()->ImageIndex();
}
bool TMenuActionLink::IsShortCutLinked() const
{
  return TActionLink::IsShortCutLinked() && item_->ShortCut() == CustomAction()->ShortCut();
}
bool TMenuActionLink::IsHelpContextLinked() const
{
  return TActionLink::IsHelpContextLinked() && item_->HelpContext() == CustomAction()->HelpContext();
}
bool TMenuActionLink::IsAutoCheckLinked() const
{
  // TMenuItem::Click asks this too, to decide whether the item flips its own check mark.
  return TActionLink::IsAutoCheckLinked() && item_->AutoCheck() == CustomAction()->AutoCheck();
}

void TMenuActionLink::SetCaption(const UnicodeString& Value)
{
  // With "Open" on both sides a new "Load" is copied; an item renamed "Open file" keeps its text.
  if (IsCaptionLinked())
    item_->SetCaption(Value);
}
void TMenuActionLink::SetChecked(bool Value)
{
  if (IsCheckedLinked())
    item_->SetChecked(Value);
}
void TMenuActionLink::SetEnabled(bool Value)
{
  if (IsEnabledLinked())
    item_->SetEnabled(Value);
}
void TMenuActionLink::SetHint(const UnicodeString& Value)
{
  if (IsHintLinked())
    item_->SetHint(Value);
}
void TMenuActionLink::SetVisible(bool Value)
{
  if (IsVisibleLinked())
    item_->SetVisible(Value);
}
void TMenuActionLink::SetImageIndex(int Value)
{
  if (IsImageIndexLinked())
    item_->SetImageIndex(Value);
}
void TMenuActionLink::SetShortCut(TShortCut Value)
{
  if (IsShortCutLinked())
    item_->SetShortCut(Value);
}
void TMenuActionLink::SetHelpContext(int Value)
{
  if (IsHelpContextLinked())
    item_->SetHelpContext(Value);
}
void TMenuActionLink::SetAutoCheck(bool Value)
{
  if (IsAutoCheckLinked())
    item_->SetAutoCheck(Value);
}

void TMenuActionLink::Change()
{
  TActionLink::Change();
  // With false, ActionChange overwrites the item's values, even those that no longer matched the
  // action.
  if (Action())
    item_->ActionChange(Action(), false);
}

}  // namespace vcl
