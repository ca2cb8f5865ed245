/*
 * Keeps an ordered list of untyped pointers in items_ and turns bad indexes and sizes into
 * EListError. The list holds the pointers alone: deleting, clearing or shrinking does not free
 * what they point at, so whoever made the objects must do that.
 */
#include "vcl/TList.h"

#include <algorithm>

#include "vcl/Exception.h"
#include "vcl/Format.h"

namespace vcl {

void TList::Check(int index) const
{
  if (index < 0 || index >= Count())
    throw EListError(Format(u"List index out of bounds (%d)", index));
}

void TList::SetCount(int count)
{
  if (count < 0)
    throw EListError(Format(u"List count out of bounds (%d)", count));
  // Growing fills the new places with null; shrinking drops items from the end.
  items_.resize(count, nullptr);
}

void TList::SetCapacity(int capacity)
{
  if (capacity < Count())
    throw EListError(Format(u"List capacity out of bounds (%d)", capacity));
  items_.reserve(capacity);
}

void* TList::Items(int index) const
{
  Check(index);
  return items_[index];
}

void TList::SetItems(int index, void* item)
{
  Check(index);
  items_[index] = item;
}

int TList::Add(void* item)
{
  items_.push_back(item);
  return Count() - 1;
}

void TList::Insert(int index, void* item)
{
  // Unlike Check, this lets index equal Count(), which appends.
  if (index < 0 || index > Count())
    throw EListError(Format(u"List index out of bounds (%d)", index));
  items_.insert(items_.begin() + index, item);
}

void TList::Delete(int index)
{
  Check(index);
  items_.erase(items_.begin() + index);
}

int TList::Remove(void* item)
{
  // Only the first match goes; the result is the index it had, or -1.
  int i = IndexOf(item);
  if (i >= 0)
    Delete(i);
  return i;
}

void* TList::Extract(void* item) { return Remove(item) >= 0 ? item : nullptr; }

int TList::IndexOf(void* item) const
{
  auto it = std::find(items_.begin(), items_.end(), item);
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

void TList::Exchange(int index1, int index2)
{
  Check(index1);
  Check(index2);
  std::swap(items_[index1], items_[index2]);
}

void TList::Move(int curIndex, int newIndex)
{
  if (curIndex == newIndex)
    return;
  Check(curIndex);
  Check(newIndex);
  // newIndex counts places after the item is taken out: moving 0 to 2 in A B C gives B C A.
  void* item = items_[curIndex];
  items_.erase(items_.begin() + curIndex);
  items_.insert(items_.begin() + newIndex, item);
}

void* TList::First() const { return Items(0); }
// On an empty list the index is -1, so Items throws.
void* TList::Last() const { return Items(Count() - 1); }

void TList::Pack() { items_.erase(std::remove(items_.begin(), items_.end(), nullptr), items_.end()); }

void TList::Sort(TListSortCompare compare)
{
  // Items that compare equal keep their order; a null compare leaves the list as it is.
  if (compare)
    std::stable_sort(items_.begin(), items_.end(), [compare](void* a, void* b) { return compare(a, b) < 0; });
}

void TList::Clear() { items_.clear(); }

}  // namespace vcl
