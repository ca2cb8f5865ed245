// A command that clients (controls, menu items) share: it runs OnExecute
// and lets OnUpdate set its state; its links hear of every change.
#pragma once

#include <vector>

#include "vcl/TComponent.h"
#include "vcl/TObject.h"

namespace vcl {

class TBasicActionLink;

class TBasicAction : public TComponent {
public:
  explicit TBasicAction(TComponent* AOwner);
  ~TBasicAction() override;

  // OnExecute; false when there is none.
  virtual bool Execute();
  // OnUpdate; false when there is none.
  virtual bool Update();

  // The client that runs the action now (null when the program runs it).
  TComponent* ActionComponent() const { return actionComponent_; }
  void SetActionComponent(TComponent* Value);

  TNotifyEvent OnExecute;
  TNotifyEvent OnUpdate;

  void RegisterChanges(TBasicActionLink* Link);
  void UnRegisterChanges(TBasicActionLink* Link);
  int ClientCount() const { return static_cast<int>(clients_.size()); }
  TBasicActionLink* Clients(int Index) const { return clients_[static_cast<size_t>(Index)]; }

protected:
  // Tells every link.
  virtual void Change();
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  std::vector<TBasicActionLink*> clients_;
  TComponent* actionComponent_ = nullptr;
};

}  // namespace vcl
