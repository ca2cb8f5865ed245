/*
 * Connects an action with the links of its clients. Links register here, Change passes a change on
 * to them, and Execute and Update run the handlers. Each side clears the other's pointer when it
 * is destroyed.
 */
#include "vcl/TBasicAction.h"

#include <algorithm>

#include "vcl/TBasicActionLink.h"

namespace vcl {

TBasicAction::TBasicAction(TComponent* AOwner) : TComponent(AOwner) {}

TBasicAction::~TBasicAction()
{
  // The clients keep their links, now without an action.
  while (!clients_.empty()) {
    TBasicActionLink* link = clients_.back();
    // Taken out first and cleared directly; going through the link's SetAction would call back
    // into this list.
    clients_.pop_back();
    link->action_ = nullptr;
  }
  if (actionComponent_)
    actionComponent_->RemoveFreeNotification(this);
}

bool TBasicAction::Execute()
{
  // The result tells whether a handler was there, not whether it succeeded.
  if (!OnExecute)
    return false;
  OnExecute(this);
  return true;
}

bool TBasicAction::Update()
{
  if (!OnUpdate)
    return false;
  OnUpdate(this);
  return true;
}

void TBasicAction::SetActionComponent(TComponent* Value)
{
  if (actionComponent_ == Value)
    return;
  // The free notification moves from the old component to the new one, so that Notification can
  // clear the pointer when the component is destroyed.
  if (actionComponent_)
    actionComponent_->RemoveFreeNotification(this);
  actionComponent_ = Value;
  if (actionComponent_)
    actionComponent_->FreeNotification(this);
}

void TBasicAction::Notification(TComponent* AComponent, TOperation Operation)
{
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == actionComponent_)
    actionComponent_ = nullptr;
}

void TBasicAction::RegisterChanges(TBasicActionLink* Link)
{
  // A link registered twice would hear of each change twice.
  if (std::find(clients_.begin(), clients_.end(), Link) == clients_.end())
    clients_.push_back(Link);
  Link->action_ = this;
}

void TBasicAction::UnRegisterChanges(TBasicActionLink* Link)
{
  auto it = std::find(clients_.begin(), clients_.end(), Link);
  if (it != clients_.end())
    clients_.erase(it);
  // A link that already points to another action keeps it.
  if (Link->action_ == this)
    Link->action_ = nullptr;
}

void TBasicAction::Change()
{
  // A client's reaction may unlink it; walk a copy and skip those gone.
  std::vector<TBasicActionLink*> clients = clients_;
  // Only the pointer's value is compared until the link is known to be registered still, so one
  // freed by an earlier reaction is never touched.
  for (TBasicActionLink* link : clients)
    if (std::find(clients_.begin(), clients_.end(), link) != clients_.end())
      link->Change();
}

}  // namespace vcl
