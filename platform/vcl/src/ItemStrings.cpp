/*
 * Keeps the items of a list control and passes each change of text to its window when there is
 * one. Adding goes through InsertItem, which tells the window first and the vector second, while
 * Window decides whether there is a window to tell. A change of texts or order ends in Changed.
 * Objects and states live only here, so setting them sends no message and does not call OnChanged.
 */
#include "ItemStrings.h"

#include <algorithm>

#include "vcl/Exception.h"
#include "vcl/Format.h"
#include "vcl/StringFunctions.h"
#include "vcl/TWinControl.h"

namespace vcl::detail {

ItemStrings::ItemStrings(Messages messages, TWinControl& control) : messages_(messages), control_(control) {}

HWND ItemStrings::Window() const
{
  // A window on its way out no longer mirrors the items.
  if (!control_.HandleAllocated() || control_.ControlState().Contains(csDestroyingHandle))
    return nullptr;
  return control_.Handle();
}

void ItemStrings::Check(int index) const
{
  if (index < 0 || index >= Count())
    throw EStringListError(Format(u"List index out of bounds (%d)", index));
}

UnicodeString ItemStrings::Strings(int index) const
{
  Check(index);
  return items_[static_cast<size_t>(index)].text;
}

TObject* ItemStrings::Objects(int index) const
{
  Check(index);
  return items_[static_cast<size_t>(index)].object;
}

void ItemStrings::SetObjects(int index, TObject* object)
{
  Check(index);
  items_[static_cast<size_t>(index)].object = object;
}

int ItemStrings::ItemState(int index) const
{
  Check(index);
  return items_[static_cast<size_t>(index)].state;
}

void ItemStrings::SetItemState(int index, int state)
{
  Check(index);
  items_[static_cast<size_t>(index)].state = state;
}

int ItemStrings::SortedPlace(const UnicodeString& s) const
{
  // After equal texts, so equal items keep the order they came in.
  int at = 0;
  // Texts are compared without regard to case, so "B" counts as equal to "b": adding "B" to a, b,
  // c gives place 2.
  while (at < Count() && AnsiCompareText(items_[static_cast<size_t>(at)].text, s) <= 0)
    ++at;
  return at;
}

void ItemStrings::InsertItem(int index, Item item)
{
  HWND hwnd = Window();
  if (hwnd) {
    // The insert message places the text exactly at index. A negative result means the window
    // refused it, and throwing before items_ changes keeps the two lists equal.
    LRESULT r =
        SendMessageW(hwnd, messages_.insert, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item.text.c_str()));
    if (r < 0)
      throw EOutOfResources(u"Cannot insert an item into the list");
  }
  items_.insert(items_.begin() + index, std::move(item));
  Changed();
}

int ItemStrings::Add(const UnicodeString& s) { return AddObject(s, nullptr); }

int ItemStrings::AddObject(const UnicodeString& s, TObject* object)
{
  int at = sorted_ ? SortedPlace(s) : Count();
  InsertItem(at, Item{s, object, 0});
  return at;
}

void ItemStrings::Insert(int index, const UnicodeString& s)
{
  if (index < 0 || index > Count())
    throw EStringListError(Format(u"List index out of bounds (%d)", index));
  InsertItem(index, Item{s, nullptr, 0});
}

void ItemStrings::SetStrings(int index, const UnicodeString& s)
{
  Check(index);
  // Working on a copy keeps the object and state with the new text.
  Item item = items_[static_cast<size_t>(index)];
  item.text = s;
  HWND hwnd = Window();
  if (hwnd) {
    // The window has no "set text": the item goes and comes back, keeping
    // a single selection on it.
    UINT getSel = messages_.add == LB_ADDSTRING ? LB_GETCURSEL : CB_GETCURSEL;
    UINT setSel = messages_.add == LB_ADDSTRING ? LB_SETCURSEL : CB_SETCURSEL;
    // Removing the selected item drops the selection, so it is read first. With nothing selected
    // the answer is -1, which matches no valid index.
    LRESULT sel = SendMessageW(hwnd, getSel, 0, 0);
    SendMessageW(hwnd, messages_.remove, static_cast<WPARAM>(index), 0);
    SendMessageW(hwnd, messages_.insert, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item.text.c_str()));
    if (sel == index)
      SendMessageW(hwnd, setSel, static_cast<WPARAM>(index), 0);
  }
  items_[static_cast<size_t>(index)] = std::move(item);
  Changed();
}

void ItemStrings::Delete(int index)
{
  Check(index);
  HWND hwnd = Window();
  if (hwnd)
    SendMessageW(hwnd, messages_.remove, static_cast<WPARAM>(index), 0);
  items_.erase(items_.begin() + index);
  Changed();
}

void ItemStrings::Clear()
{
  HWND hwnd = Window();
  if (hwnd)
    SendMessageW(hwnd, messages_.reset, 0, 0);
  items_.clear();
  Changed();
}

int ItemStrings::IndexOf(const UnicodeString& s) const
{
  for (int i = 0; i < Count(); ++i)
    if (AnsiCompareText(items_[static_cast<size_t>(i)].text, s) == 0)
      return i;
  return -1;
}

void ItemStrings::SetSorted(bool sorted)
{
  if (sorted == sorted_)
    return;
  sorted_ = sorted;
  // Turning sorting off leaves the items in their present order; only later additions go to the
  // end.
  if (!sorted_)
    return;
  std::stable_sort(items_.begin(), items_.end(),
                   [](const Item& a, const Item& b) { return AnsiCompareText(a.text, b.text) < 0; });
  HWND hwnd = Window();
  if (hwnd) {
    // The window cannot reorder its items, so it is emptied and filled again, which also loses its
    // selection.
    SendMessageW(hwnd, messages_.reset, 0, 0);
    FillWindow(hwnd);
  }
  Changed();
}

// Appends to whatever the window already holds, so the window must be empty for the indexes to
// match.
void ItemStrings::FillWindow(HWND hwnd) const
{
  for (const Item& item : items_)
    SendMessageW(hwnd, messages_.add, 0, reinterpret_cast<LPARAM>(item.text.c_str()));
}

void ItemStrings::Changed()
{
  // Calling an empty std::function would throw.
  if (OnChanged)
    OnChanged();
}

}  // namespace vcl::detail
