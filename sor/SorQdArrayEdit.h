// Insertion and removal at an index for the owning arrays of the blocks
// whose lists run parallel to the key events.
#pragma once

#include <cstdint>
#include <vector>

#include "sor/TQdArray.h"

// Places item at index i, cut to the count so that a larger i appends.
// Returns the item then standing at i (the last one for a larger i).
template <typename T>
T* QdInsert(TQdArray<T>& array, int32_t i, T* item)
{
  const int32_t count = array.Count();
  const int32_t at = i < 0 ? 0 : (i > count ? count : i);
  std::vector<T*> items;
  items.reserve(static_cast<size_t>(count) + 1);
  for (int32_t k = 0; k < count; ++k)
    items.push_back(array.At(k));
  items.insert(items.begin() + at, item);
  // Hand the pointers over without deleting them.
  const bool owns = array.Owns();
  array.SetOwns(false);
  array.Clear();
  array.SetOwns(owns);
  for (T* p : items)
    array.Add(p);
  return array.At(i < 0 ? 0 : i);
}

// Removes the item at index i, cut to the last item, and deletes it when
// the array owns it; nothing on an empty array.
template <typename T>
void QdDelete(TQdArray<T>& array, int32_t i)
{
  const int32_t count = array.Count();
  if (count == 0)
    return;
  const int32_t at = i < 0 ? 0 : (i >= count ? count - 1 : i);
  std::vector<T*> items;
  items.reserve(static_cast<size_t>(count));
  for (int32_t k = 0; k < count; ++k)
    items.push_back(array.At(k));
  T* removed = items[static_cast<size_t>(at)];
  items.erase(items.begin() + at);
  const bool owns = array.Owns();
  array.SetOwns(false);
  array.Clear();
  array.SetOwns(owns);
  for (T* p : items)
    array.Add(p);
  if (owns)
    delete removed;
}
