/*
 * Joins one client to at most one action and keeps both sides in step: setting an action leaves
 * the old one's list and enters the new one's. Changes of the action arrive through Change and go
 * on to OnChange.
 */
#include "vcl/TBasicActionLink.h"

#include "vcl/TBasicAction.h"

namespace vcl {

TBasicActionLink::TBasicActionLink(TObject* AClient) : client_(AClient) {}

TBasicActionLink::~TBasicActionLink()
{
  *alive_ = false;
  if (action_)
    action_->UnRegisterChanges(this);
}

void TBasicActionLink::SetAction(TBasicAction* Value)
{
  if (action_ == Value)
    return;
  if (action_)
    action_->UnRegisterChanges(this);
  action_ = Value;
  if (action_)
    action_->RegisterChanges(this);
}

bool TBasicActionLink::Execute(TComponent* AComponent)
{
  TBasicAction* action = action_;
  if (!action)
    return false;
  action->SetActionComponent(AComponent);
  // The handler may free the action, or the client with this link.
  std::shared_ptr<bool> alive = alive_;
  auto done = [&] {
    // `alive` is tested first because `action_` cannot be read once the link is freed. An action
    // freed by its handler has set `action_` to null, so the comparison fails and it is not
    // touched.
    if (*alive && action_ == action)
      action->SetActionComponent(nullptr);
  };
  bool result = false;
  try {
    result = action->Execute();
  } catch (...) {
    done();
    throw;
  }
  done();
  return result;
}

bool TBasicActionLink::Update() { return action_ ? action_->Update() : false; }

void TBasicActionLink::Change()
{
  if (OnChange)
    OnChange(action_);
}

}  // namespace vcl
