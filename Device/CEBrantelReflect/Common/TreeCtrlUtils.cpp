/*
 * Finds tree items by position among siblings, clears an item's children and reads a scroll bar's
 * position.
 */
#include "devui/TreeCtrlUtils.h"

#include "devui/FatalAssertion.h"

namespace {
constexpr const char* kAssertSource = "TreeCtrlUtils";
}

HTREEITEM GetTreeItemByIndex(const CTreeCtrl& tree, unsigned index)
{
  HTREEITEM resultItem = tree.GetRootItem();
  FATAL_ASSERT(resultItem);
  // An index past the last root item ends the loop early and gives null.
  for (unsigned i = 0; i < index && resultItem != nullptr; ++i)
    resultItem = tree.GetNextSiblingItem(resultItem);
  return resultItem;
}

unsigned GetTreeItemIndex(const CTreeCtrl& tree, HTREEITEM node)
{
  FATAL_ASSERT(node);
  unsigned index = 0;
  for (HTREEITEM previous = tree.GetNextItem(node, TVGN_PREVIOUS); previous != nullptr;
       previous = tree.GetNextItem(previous, TVGN_PREVIOUS))
    ++index;
  // Counts the earlier siblings, so the first item has index 0.
  return index;
}

void DeleteChildItems(CTreeCtrl& tree, HTREEITEM item)
{
  if (!tree.ItemHasChildren(item))
    return;
  HTREEITEM child = tree.GetChildItem(item);
  while (child != nullptr) {
    // The sibling must be fetched first, because the handle is invalid once the item is deleted.
    HTREEITEM next = tree.GetNextSiblingItem(child);
    tree.DeleteItem(child);
    child = next;
  }
}

int GetScrollPosition(CWnd& scrollBar)
{
  SCROLLINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = SIF_POS;
  if (!::GetScrollInfo(scrollBar.m_hWnd, SB_CTL, &info))
    return 0;
  return info.nPos;
}
