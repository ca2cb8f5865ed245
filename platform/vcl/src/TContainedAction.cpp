/*
 * Ties an action to an action list, which keeps the membership and the order; the action only
 * forwards to it. Execute and Update offer the action to the list first and fall back to
 * TBasicAction when the list does not handle it.
 */
#include "vcl/TContainedAction.h"

#include "vcl/TCustomActionList.h"

namespace vcl {

TContainedAction::TContainedAction(TComponent* AOwner) : TBasicAction(AOwner) {}

TContainedAction::~TContainedAction()
{
  if (actionList_)
    actionList_->RemoveAction(this);
}

// Does not write actionList_ itself but leaves the change to RemoveAction and AddAction, the old
// list first.
void TContainedAction::SetActionList(TCustomActionList* Value)
{
  if (actionList_ == Value)
    return;
  if (actionList_)
    actionList_->RemoveAction(this);
  if (Value)
    Value->AddAction(this);
}

// An action without a list has the index -1, and setting its index then does nothing.
int TContainedAction::Index() const { return actionList_ ? actionList_->IndexOf(this) : -1; }

void TContainedAction::SetIndex(int Value)
{
  if (actionList_)
    actionList_->MoveAction(this, Value);
}

void TContainedAction::SetCategory(const UnicodeString& Value)
{
  if (category_ == Value)
    return;
  category_ = Value;
  if (actionList_)
    actionList_->Change();
}

bool TContainedAction::Execute()
{
  if (actionList_ && actionList_->ExecuteAction(this))
    return true;
  return TBasicAction::Execute();
}

bool TContainedAction::Update()
{
  if (actionList_ && actionList_->UpdateAction(this))
    return true;
  return TBasicAction::Update();
}

}  // namespace vcl
