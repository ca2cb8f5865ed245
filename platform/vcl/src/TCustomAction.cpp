/*
 * Keeps the properties of an action and passes their changes on to the controls linked to it. A
 * setter stops at an equal value; otherwise it hands the new value to the links, stores it and
 * calls Change. SetChecked and SetGroupIndex also search the action list, so that a group with a
 * positive index settles on one checked action. Execute, which HandleShortCut calls too, refreshes
 * the action, tests whether it is enabled, flips the auto-check state and then goes on to the base
 * class.
 */
#include "vcl/TCustomAction.h"

#include "vcl/TActionLink.h"
#include "vcl/TCustomActionList.h"

namespace vcl {

namespace {

// Calls f on each link of the action that is a TActionLink (a link may go
// away while another one's client reacts: walk a copy of the list).
template <class F>
void ForEachLink(TBasicAction* action, F f)
{
  std::vector<TBasicActionLink*> links;
  for (int i = 0; i < action->ClientCount(); ++i)
    links.push_back(action->Clients(i));
  for (TBasicActionLink* link : links) {
    // The copy may hold the address of a link freed by an earlier call, so the address is compared
    // before the cast below reads the object.
    bool still = false;
    for (int i = 0; i < action->ClientCount(); ++i)
      still = still || action->Clients(i) == link;
    if (!still)
      continue;
    if (auto* l = dynamic_cast<TActionLink*>(link))
      f(l);
  }
}

}  // namespace

TCustomAction::TCustomAction(TComponent* AOwner) : TContainedAction(AOwner) {}

TCustomAction::~TCustomAction() = default;

void TCustomAction::SetCaption(const UnicodeString& Value)
{
  if (caption_ == Value)
    return;
  // The links run while caption_ still has the old text, so code they reach can compare old and
  // new. The other setters keep this order as well.
  ForEachLink(this, [&](TActionLink* l) { l->SetCaption(Value); });
  caption_ = Value;
  Change();
}

void TCustomAction::SetHint(const UnicodeString& Value)
{
  if (hint_ == Value)
    return;
  ForEachLink(this, [&](TActionLink* l) { l->SetHint(Value); });
  hint_ = Value;
  Change();
}

void TCustomAction::SetEnabled(bool Value)
{
  if (enabled_ == Value)
    return;
  ForEachLink(this, [&](TActionLink* l) { l->SetEnabled(Value); });
  enabled_ = Value;
  Change();
}

void TCustomAction::SetChecked(bool Value)
{
  // With checking_ set, a client or handler that sets Checked again during the update returns
  // here, whatever value it asks for.
  if (checked_ == Value || checking_)
    return;
  checking_ = true;
  try {
    ForEachLink(this, [&](TActionLink* l) { l->SetChecked(Value); });
    checked_ = Value;
    // One of a group at a time: the others of the list uncheck.
    if (Value && groupIndex_ > 0 && ActionList()) {
      for (int i = 0; i < ActionList()->ActionCount(); ++i) {
        auto* other = dynamic_cast<TCustomAction*>(ActionList()->Actions(i));
        // Passing false keeps the nested call out of this loop, so unchecking spreads no further.
        // With A checked in group 1, checking B stores B first and then unchecks A.
        if (other && other != this && other->groupIndex_ == groupIndex_)
          other->SetChecked(false);
      }
    }
    Change();
  } catch (...) {
    // If the flag stayed set after an exception, later calls of SetChecked would return without
    // doing anything.
    checking_ = false;
    throw;
  }
  checking_ = false;
}

void TCustomAction::SetVisible(bool Value)
{
  if (visible_ == Value)
    return;
  ForEachLink(this, [&](TActionLink* l) { l->SetVisible(Value); });
  visible_ = Value;
  Change();
}

void TCustomAction::SetAutoCheck(bool Value)
{
  if (autoCheck_ == Value)
    return;
  ForEachLink(this, [&](TActionLink* l) { l->SetAutoCheck(Value); });
  autoCheck_ = Value;
  Change();
}

void TCustomAction::SetGroupIndex(int Value)
{
  if (groupIndex_ == Value)
    return;
  ForEachLink(this, [&](TActionLink* l) { l->SetGroupIndex(Value); });
  // Stored before the search, so the loop compares the others with the group being joined and not
  // the one being left.
  groupIndex_ = Value;
  // A group has one checked action: a newcomer that is checked gives way
  // to the one already checked there.
  if (checked_ && groupIndex_ > 0 && ActionList()) {
    for (int i = 0; i < ActionList()->ActionCount(); ++i) {
      auto* other = dynamic_cast<TCustomAction*>(ActionList()->Actions(i));
      if (other && other != this && other->groupIndex_ == groupIndex_ && other->checked_) {
        SetChecked(false);
        // One checked rival decides it, and SetChecked may have run handlers that changed the list
        // being walked.
        break;
      }
    }
  }
  Change();
}

void TCustomAction::SetImageIndex(int Value)
{
  if (imageIndex_ == Value)
    return;
  ForEachLink(this, [&](TActionLink* l) { l->SetImageIndex(Value); });
  imageIndex_ = Value;
  Change();
}

void TCustomAction::SetHelpContext(int Value)
{
  if (helpContext_ == Value)
    return;
  ForEachLink(this, [&](TActionLink* l) { l->SetHelpContext(Value); });
  helpContext_ = Value;
  Change();
}

void TCustomAction::SetShortCut(TShortCut Value)
{
  if (shortCut_ == Value)
    return;
  ForEachLink(this, [&](TActionLink* l) { l->SetShortCut(Value); });
  shortCut_ = Value;
  Change();
}

bool TCustomAction::Suspended() const { return ActionList() && ActionList()->State() != asNormal; }

bool TCustomAction::Execute()
{
  if (Suspended())
    return false;
  // Update comes before the test of enabled_, since it may change that state.
  Update();
  if (!enabled_)
    return false;
  // An ungrouped action toggles, but a checked one in group 2 stays checked and can only be
  // unchecked by another of its group or by code. The flip comes before the base call, so handlers
  // run there read the new state.
  if (autoCheck_ && (!checked_ || groupIndex_ == 0))
    SetChecked(!checked_);
  return TContainedAction::Execute();
}

bool TCustomAction::HandleShortCut() { return Execute(); }

void TCustomAction::Assign(TPersistent* Source)
{
  auto* source = dynamic_cast<TCustomAction*>(Source);
  if (!source) {
    TContainedAction::Assign(Source);
    return;
  }
  SetAutoCheck(source->AutoCheck());
  SetCaption(source->Caption());
  // Checked is copied while this action is still in its old group. If the group that SetGroupIndex
  // joins below already has a checked action in this list, this one is unchecked again.
  SetChecked(source->Checked());
  SetEnabled(source->Enabled());
  SetGroupIndex(source->GroupIndex());
  SetHelpContext(source->HelpContext());
  SetHint(source->Hint());
  SetImageIndex(source->ImageIndex());
  SetShortCut(source->ShortCut());
  SetVisible(source->Visible());
  SetCategory(source->Category());
  DisableIfNoHandler = source->DisableIfNoHandler;
  OnExecute = source->OnExecute;
  OnUpdate = source->OnUpdate;
}

}  // namespace vcl
