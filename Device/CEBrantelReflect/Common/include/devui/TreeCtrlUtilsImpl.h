// The array's template members.
#pragma once

#include <cstddef>

#include "devui/TreeCtrlUtils.h"

template <typename T>
void OwnedPtrArray<T>::Resize(int newCount)
{
  // A negative count asks for an impossible size: the allocation fails.
  T** resized = new T*[static_cast<size_t>(static_cast<unsigned>(newCount))];
  for (int i = 0; i < newCount; ++i)
    resized[i] = nullptr;
  // The new block exists before the old one is touched, so a failed allocation leaves the array as
  // it was. Going from 5 slots to 3 moves 0 to 2 and drops 3 and 4; from 3 to 5 leaves the last
  // two null.
  for (int i = 0; i < count; ++i) {
    if (i < newCount)
      resized[i] = items[i];
    else if (ownsItems && items[i] != nullptr)
      delete items[i];
  }
  // Frees only the old slots; the kept objects live on through the new block.
  delete[] items;
  items = resized;
  count = newCount;
}

template <typename T>
OwnedPtrArray<T>::~OwnedPtrArray()
{
  if (items == nullptr) {
    count = 0;
    return;
  }
  for (int i = 0; i < count; ++i)
    if (ownsItems && items[i] != nullptr)
      delete items[i];
  delete[] items;
  items = nullptr;
  count = 0;
}
