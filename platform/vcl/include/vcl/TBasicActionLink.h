// The tie between an action and one of its clients (a control, a menu
// item). The action tells its links of every change; a link whose action
// is freed is left without one.
#pragma once

#include <memory>

#include "vcl/TComponent.h"
#include "vcl/TObject.h"

namespace vcl {

class TBasicAction;

class TBasicActionLink : public TObject {
public:
  explicit TBasicActionLink(TObject* AClient);
  ~TBasicActionLink() override;

  TBasicAction* Action() const { return action_; }
  // Leaves the former action's clients and joins the new one's.
  virtual void SetAction(TBasicAction* Value);
  // Runs the action for AComponent (its ActionComponent meanwhile).
  virtual bool Execute(TComponent* AComponent = nullptr);
  virtual bool Update();

  TNotifyEvent OnChange;

protected:
  friend class TBasicAction;
  // The action changed: OnChange.
  virtual void Change();

  TObject* client_ = nullptr;

private:
  TBasicAction* action_ = nullptr;
  // Turns false when the link goes (its client may be freed by the action
  // it runs).
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vcl
