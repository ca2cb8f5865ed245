/*
 * Keeps the bar items of an action manager in order and owns them, so the pointers it hands out
 * last until Delete, Clear or its own end.
 */
#include "vcl/TActionBars.h"

#include "vcl/Exception.h"
#include "vcl/Format.h"
#include "vcl/TActionBarItem.h"

namespace vcl {

TActionBars::TActionBars(TActionManager* AManager) : manager_(AManager) {}

TActionBars::~TActionBars() = default;

TActionBarItem* TActionBars::Items(int Index) const
{
  if (Index < 0 || Index >= Count())
    throw EListError(Format(u"List index out of bounds (%d)", Index));
  return items_[static_cast<size_t>(Index)].get();
}

int TActionBars::IndexOf(const TActionBarItem* Item) const
{
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i].get() == Item)
      return static_cast<int>(i);
  return -1;
}

TActionBarItem* TActionBars::Add()
{
  items_.push_back(std::make_unique<TActionBarItem>(this));
  return items_.back().get();
}

void TActionBars::Delete(int Index)
{
  // Called for its range check alone: a bad index throws before the list is touched.
  Items(Index);
  // Held here until the slot is erased, so the item is destroyed when the list no longer contains
  // it.
  std::unique_ptr<TActionBarItem> item = std::move(items_[static_cast<size_t>(Index)]);
  items_.erase(items_.begin() + Index);
}

void TActionBars::Clear()
{
  while (!items_.empty())
    Delete(Count() - 1);
}

TActionBarItem* TActionBars::FindActionBar(const TComponent* ActionBar) const
{
  // Without this test, null would match the first item that has no bar.
  if (!ActionBar)
    return nullptr;
  for (const auto& item : items_)
    if (item->ActionBar() == ActionBar)
      return item.get();
  return nullptr;
}

}  // namespace vcl
