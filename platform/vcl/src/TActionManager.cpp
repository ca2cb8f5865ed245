/*
 * Presents an action list's own actions and those of its linked lists as one indexed range, own
 * actions first. It also owns the action bars and finds the client item that shows a given action.
 */
#include "vcl/TActionManager.h"

#include "vcl/Exception.h"
#include "vcl/Format.h"
#include "vcl/TActionBarItem.h"
#include "vcl/TActionBars.h"
#include "vcl/TActionClients.h"
#include "vcl/TActionListCollection.h"
#include "vcl/TActionListItem.h"
#include "vcl/TContainedAction.h"

namespace vcl {

TActionManager::TActionManager(TComponent* AOwner)
    : TCustomActionList(AOwner),
      bars_(std::make_unique<TActionBars>(this)),
      linked_(std::make_unique<TActionListCollection>())
{}

TActionManager::~TActionManager() = default;

TActionClientItem* TActionManager::FindItemByAction(const TBasicAction* Action) const
{
  // Bars are searched in order, each through its whole tree, and the first match wins.
  for (int i = 0; i < bars_->Count(); ++i)
    if (TActionClientItem* item = bars_->Items(i)->Items()->FindItemByAction(Action))
      return item;
  return nullptr;
}

int TActionManager::AllActionCount() const
{
  int count = ActionCount();
  // Entries without a list add nothing; AllActions skips the same ones, which keeps count and
  // index in step.
  for (int i = 0; i < linked_->Count(); ++i)
    if (TCustomActionList* list = linked_->Items(i)->ActionList())
      count += list->ActionCount();
  return count;
}

TContainedAction* TActionManager::AllActions(int Index) const
{
  if (Index < 0)
    throw EListError(Format(u"List index out of bounds (%d)", Index));
  // `rest` is the index within the list being looked at. With 3 own actions and linked lists of 2
  // and 4, index 6 becomes 3, then 1: the second action of the second linked list.
  int rest = Index;
  if (rest < ActionCount())
    return Actions(rest);
  rest -= ActionCount();
  for (int i = 0; i < linked_->Count(); ++i) {
    TCustomActionList* list = linked_->Items(i)->ActionList();
    if (!list)
      continue;
    if (rest < list->ActionCount())
      return list->Actions(rest);
    rest -= list->ActionCount();
  }
  // Reports the index the caller gave, not what is left of it.
  throw EListError(Format(u"List index out of bounds (%d)", Index));
}

TContainedAction* TActionManager::FindAction(const UnicodeString& Name) const
{
  // Own actions come first in this order, so one of them hides a linked action with a matching
  // name.
  for (int i = 0, n = AllActionCount(); i < n; ++i) {
    TContainedAction* action = AllActions(i);
    if (action->Name().CompareIC(Name) == 0)
      return action;
  }
  return nullptr;
}

}  // namespace vcl
