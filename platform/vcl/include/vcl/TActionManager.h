// An action list that also keeps what the action bars show: its own
// actions, other action lists linked to it, and the bars with their items.
#pragma once

#include <memory>

#include "vcl/TCustomActionList.h"
#include "vcl/UnicodeString.h"

namespace vcl {

class TActionBars;
class TActionClientItem;
class TActionListCollection;
class TBasicAction;
class TContainedAction;

class TActionManager : public TCustomActionList {
public:
  explicit TActionManager(TComponent* AOwner);
  ~TActionManager() override;

  TActionBars* ActionBars() const { return bars_.get(); }
  TActionListCollection* LinkedActionLists() const { return linked_.get(); }

  // The first bar item (of any bar, at any depth) of that action.
  TActionClientItem* FindItemByAction(const TBasicAction* Action) const;
  // Its own actions, then those of the linked lists, in order.
  int AllActionCount() const;
  TContainedAction* AllActions(int Index) const;
  // By component name (any case), over all those actions; null when none.
  TContainedAction* FindAction(const UnicodeString& Name) const;

private:
  std::unique_ptr<TActionBars> bars_;
  std::unique_ptr<TActionListCollection> linked_;
};

}  // namespace vcl
