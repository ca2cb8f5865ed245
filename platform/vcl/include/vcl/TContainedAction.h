// An action that may belong to an action list: the list's OnExecute and
// OnUpdate see it first.
#pragma once

#include "vcl/TBasicAction.h"
#include "vcl/UnicodeString.h"

namespace vcl {

class TCustomActionList;

class TContainedAction : public TBasicAction {
public:
  explicit TContainedAction(TComponent* AOwner);
  ~TContainedAction() override;

  TCustomActionList* ActionList() const { return actionList_; }
  // Leaves the former list and joins the end of the new one.
  void SetActionList(TCustomActionList* Value);
  // The place in its list (-1 without one).
  int Index() const;
  void SetIndex(int Value);

  UnicodeString Category() const { return category_; }
  void SetCategory(const UnicodeString& Value);

  // The list's OnExecute (when it handles it), else OnExecute.
  bool Execute() override;
  // The list's OnUpdate (when it handles it), else OnUpdate.
  bool Update() override;

private:
  friend class TCustomActionList;
  TCustomActionList* actionList_ = nullptr;
  UnicodeString category_;
};

}  // namespace vcl
