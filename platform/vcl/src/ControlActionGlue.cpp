/*
 * Connects controls with actions and pop-up menus. SetLinkedAction creates the link on demand and
 * has the control react through ActionChange; ExecuteLinkedAction later runs the action through
 * that link.
 */
#include "ControlActionGlue.h"

#include "vcl/TBasicAction.h"
#include "vcl/TControlActionLink.h"
#include "vcl/TCustomAction.h"
#include "vcl/TPopupMenu.h"

namespace vcl {

void TControlActionLinkDeleter::operator()(TControlActionLink* Link) const { delete Link; }

namespace detail {

TComponent* PopupMenuComponent(TPopupMenu* Menu) { return Menu; }

TBasicAction* LinkedAction(const ActionLinkPtr& Link) { return Link ? Link->Action() : nullptr; }

void SetLinkedAction(TControl* Control, ActionLinkPtr& Link, TBasicAction* Action)
{
  if (!Action) {
    Link.reset();
    return;
  }
  if (!Link)
    Link.reset(new TControlActionLink(Control));
  // The link gets its action before the control is told of the change.
  Link->SetAction(Action);
  Control->ActionChange(Action, true);
}

bool ExecuteLinkedAction(TControl* Control, const ActionLinkPtr& Link)
{
  if (!Link || !Link->Action())
    return false;
  Link->Execute(Control);
  return true;
}

// With CheckDefaults a property is taken only while the control still has its default: an empty
// caption is filled, a caption already set stays. Checked differs, as the test is on the action:
// an unchecked one leaves the control alone.
void TakeActionState(TControl* Control, TObject* Sender, bool CheckDefaults)
{
  auto* action = dynamic_cast<TCustomAction*>(Sender);
  if (!action)
    return;
  if (!CheckDefaults || Control->Caption().IsEmpty())
    Control->SetCaption(action->Caption());
  if (!CheckDefaults || Control->Enabled())
    Control->SetEnabled(action->Enabled());
  if (!CheckDefaults || Control->Hint().IsEmpty())
    Control->SetHint(action->Hint());
  if (!CheckDefaults || Control->Visible())
    Control->SetVisible(action->Visible());
  if (!CheckDefaults || Control->HelpContext() == 0)
    Control->SetHelpContext(action->HelpContext());
  if (!CheckDefaults || action->Checked())
    Control->SetActionChecked(action->Checked());
}

bool PopupAt(TControl* Control, TPopupMenu* Menu, TPoint ScreenPos)
{
  if (!Menu || !Menu->AutoPopup)
    return false;
  Menu->PopupComponent = Control;
  Menu->Popup(ScreenPos.X, ScreenPos.Y);
  return true;
}

}  // namespace detail
}  // namespace vcl
