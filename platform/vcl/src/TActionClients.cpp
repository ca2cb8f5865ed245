/*
 * Keeps an ordered list of client items and owns them. As each item has a list of its own, the
 * lists nest into a tree, which FindItemByAction walks; the index functions see a single level
 * only.
 */
#include "vcl/TActionClients.h"

#include <algorithm>

#include "vcl/Exception.h"
#include "vcl/Format.h"
#include "vcl/TActionClientItem.h"

namespace vcl {

TActionClients::TActionClients(TActionClientItem* AParent) : parent_(AParent) {}

TActionClients::~TActionClients() = default;

TActionClientItem* TActionClients::Items(int Index) const
{
  if (Index < 0 || Index >= Count())
    throw EListError(Format(u"List index out of bounds (%d)", Index));
  return items_[static_cast<size_t>(Index)].get();
}

int TActionClients::IndexOf(const TActionClientItem* Item) const
{
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i].get() == Item)
      return static_cast<int>(i);
  return -1;
}

TActionClientItem* TActionClients::Add() { return Insert(Count()); }

TActionClientItem* TActionClients::Insert(int Index)
{
  // Count() itself is allowed here, unlike in Items, and means append; Add relies on that.
  if (Index < 0 || Index > Count())
    throw EListError(Format(u"List index out of bounds (%d)", Index));
  auto item = std::make_unique<TActionClientItem>(this);
  // Taken before the move empties `item`. It stays valid when the vector grows, since only the
  // owning pointers move, not the items.
  TActionClientItem* result = item.get();
  items_.insert(items_.begin() + Index, std::move(item));
  return result;
}

void TActionClients::Delete(int Index)
{
  // Throws for a bad index before anything is moved out.
  Items(Index);
  // Out of the list before it goes, so that nothing finds it half freed.
  std::unique_ptr<TActionClientItem> item = std::move(items_[static_cast<size_t>(Index)]);
  items_.erase(items_.begin() + Index);
}

void TActionClients::Clear()
{
  // Going from the back, no remaining item has to shift.
  while (!items_.empty())
    Delete(Count() - 1);
}

TActionClientItem* TActionClients::FindItemByAction(const TBasicAction* Action) const
{
  // Null would otherwise match the first item without an action.
  if (!Action)
    return nullptr;
  for (const auto& item : items_) {
    if (item->Action() == Action)
      return item.get();
    // Depth first: an item comes before its children, and its whole subtree before the next
    // sibling.
    if (TActionClientItem* found = item->Items()->FindItemByAction(Action))
      return found;
  }
  return nullptr;
}

}  // namespace vcl
