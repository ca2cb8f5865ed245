/*
 * Owns the entries that name an action manager's linked action lists. Pointers from Add and Items
 * last until the entry is deleted or the collection cleared.
 */
#include "vcl/TActionListCollection.h"

#include "vcl/Exception.h"
#include "vcl/Format.h"
#include "vcl/TActionListItem.h"

namespace vcl {

TActionListCollection::TActionListCollection() = default;

TActionListCollection::~TActionListCollection() = default;

TActionListItem* TActionListCollection::Items(int Index) const
{
  if (Index < 0 || Index >= Count())
    throw EListError(Format(u"List index out of bounds (%d)", Index));
  return items_[static_cast<size_t>(Index)].get();
}

TActionListItem* TActionListCollection::Add()
{
  items_.push_back(std::make_unique<TActionListItem>(this));
  return items_.back().get();
}

void TActionListCollection::Delete(int Index)
{
  // Used for its range check, which throws EListError before erase could get a bad iterator.
  Items(Index);
  items_.erase(items_.begin() + Index);
}

void TActionListCollection::Clear() { items_.clear(); }

}  // namespace vcl
