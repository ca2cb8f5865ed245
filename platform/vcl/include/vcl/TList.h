// A list of untyped pointers; it owns nothing. A bad index throws
// EListError "List index out of bounds (i)".
#pragma once

#include <functional>
#include <vector>

#include "vcl/TObject.h"

namespace vcl {

class TList : public TObject {
public:
  using TListSortCompare = int (*)(void* item1, void* item2);

  int Count() const { return static_cast<int>(items_.size()); }
  void SetCount(int count);
  int Capacity() const { return static_cast<int>(items_.capacity()); }
  void SetCapacity(int capacity);

  void* Items(int index) const;
  void SetItems(int index, void* item);
  void* operator[](int index) const { return Items(index); }

  int Add(void* item);
  void Insert(int index, void* item);
  void Delete(int index);
  int Remove(void* item);     // index it had, or -1
  void* Extract(void* item);  // removes without freeing; the item or null
  int IndexOf(void* item) const;
  void Exchange(int index1, int index2);
  void Move(int curIndex, int newIndex);
  void* First() const;
  void* Last() const;
  void Pack();  // drops the null items
  void Sort(TListSortCompare compare);
  virtual void Clear();

private:
  void Check(int index) const;
  std::vector<void*> items_;
};

}  // namespace vcl
