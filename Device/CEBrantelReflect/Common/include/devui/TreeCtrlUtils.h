// Helpers the tree controls and trace lists share: top-level items by
// position, an item's position among its siblings, deleting an item's
// children, a scroll bar's position, and a counted pointer array that may
// own its elements.
#pragma once

#include <afxcmn.h>

HTREEITEM GetTreeItemByIndex(const CTreeCtrl& tree, unsigned index);
unsigned GetTreeItemIndex(const CTreeCtrl& tree, HTREEITEM node);
void DeleteChildItems(CTreeCtrl& tree, HTREEITEM item);
// 0 when the control gives no position.
int GetScrollPosition(CWnd& scrollBar);

// Users pass it by pointer; it is never copied. Slots may hold null.
template <typename T>
class OwnedPtrArray {
public:
  explicit OwnedPtrArray(bool ownsItems) : ownsItems(ownsItems) {}
  ~OwnedPtrArray();
  OwnedPtrArray(const OwnedPtrArray&) = delete;
  OwnedPtrArray& operator=(const OwnedPtrArray&) = delete;

  // Kept slots move over; dropped ones are deleted when the array owns them.
  void Resize(int newCount);
  int GetCount() const { return count; }
  T*& operator[](int index) { return items[index]; }
  T* operator[](int index) const { return items[index]; }
  bool OwnsItems() const { return ownsItems; }

private:
  T** items = nullptr;
  int count = 0;
  bool ownsItems;
};

#include "devui/TreeCtrlUtilsImpl.h"
