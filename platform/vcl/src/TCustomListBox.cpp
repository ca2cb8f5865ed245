/*
 * Wraps the Win32 LISTBOX control. While a window exists it holds the selection, focused item and
 * scroll position, and the methods ask it by message; without one, the fields itemIndex_,
 * selected_ and topIndex_ answer instead. DestroyWnd saves the window's state into those fields
 * and CreateWnd puts it back, so a setter that needs other window styles can call RecreateWnd
 * without losing the selection. Clicks and owner drawing come in through WndProc, which hands them
 * to Click, DblClick, MeasureItem and DrawItem.
 */
#include "vcl/TCustomListBox.h"

#include <algorithm>

#include "ItemStrings.h"
#include "OwnerDrawItems.h"
#include "vcl/Format.h"

namespace vcl {

TCustomListBox::TCustomListBox(TComponent* AOwner) : TWinControl(AOwner)
{
  SetControlStyle(TControlStyle{csSetCaption, csDoubleClicks});
  SetBounds(0, 0, 121, 97);
  SetTabStop(true);
  SetDefaultColor(clWindow);
  // Made here rather than with the window, so items can be added and counted before there is one.
  items_ = std::make_unique<detail::ItemStrings>(detail::ItemStrings::kListBox, *this);
}

TCustomListBox::~TCustomListBox() { canvas_.SetHandle(nullptr); }

void TCustomListBox::CheckIndex(int Index) const
{
  if (Index < 0 || Index >= items_->Count())
    throw EListError(Format(u"List index out of bounds (%d)", Index));
}

void TCustomListBox::CreateParams(TCreateParams& Params)
{
  TWinControl::CreateParams(Params);
  CreateSubClass(Params, u"LISTBOX");
  Params.Style |= LBS_NOTIFY | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT | WS_VSCROLL;
  // Extended selection works with Shift and Ctrl, while the plain multiple style toggles an item
  // at each click. Without multiSelect_ the extended flag has no effect.
  if (multiSelect_)
    Params.Style |= extendedSelect_ ? LBS_EXTENDEDSEL : LBS_MULTIPLESEL;
  if (WindowOwnerDraw())
    Params.Style |= style_ == lbOwnerDrawVariable ? LBS_OWNERDRAWVARIABLE : LBS_OWNERDRAWFIXED;
  if (borderStyle_ == bsSingle)
    Params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TCustomListBox::CreateWnd()
{
  TWinControl::CreateWnd();
  HWND h = Handle();
  // The items go in first, because the indices sent below refer to them.
  items_->FillWindow(h);
  if (multiSelect_) {
    // LB_SETSEL takes the flag in WPARAM and the index in LPARAM, the other way round from most
    // list box messages that take an index.
    for (int i : selected_)
      SendMessageW(h, LB_SETSEL, TRUE, i);
    if (itemIndex_ >= 0)
      SendMessageW(h, LB_SETCARETINDEX, static_cast<WPARAM>(itemIndex_), 0);
  } else if (itemIndex_ >= 0) {
    SendMessageW(h, LB_SETCURSEL, static_cast<WPARAM>(itemIndex_), 0);
  }
  // Comes last because restoring the current item may scroll the list.
  SendMessageW(h, LB_SETTOPINDEX, static_cast<WPARAM>(topIndex_), 0);
}

void TCustomListBox::DestroyWnd()
{
  // Everything is read before the inherited call, since these methods ask the window while it
  // still exists.
  itemIndex_ = ItemIndex();
  topIndex_ = TopIndex();
  selected_.clear();
  if (multiSelect_)
    for (int i = 0; i < Count(); ++i)
      if (Selected(i))
        selected_.push_back(i);
  TWinControl::DestroyWnd();
}

TStrings* TCustomListBox::Items() { return items_.get(); }

int TCustomListBox::Count() { return items_->Count(); }

void TCustomListBox::Clear()
{
  items_->Clear();
  // The stored indices would otherwise point at items that are gone.
  itemIndex_ = -1;
  selected_.clear();
}

int TCustomListBox::ItemIndex()
{
  // The stored index can outlast its item when strings are removed without a window; an index past
  // the end then reads as -1.
  if (!HandleAllocated())
    return itemIndex_ < Count() ? itemIndex_ : -1;
  // With multiple selection the item index means the focused item, which need not be selected.
  // LB_ERR is negative and becomes -1.
  LRESULT r = SendMessageW(Handle(), multiSelect_ ? LB_GETCARETINDEX : LB_GETCURSEL, 0, 0);
  return r < 0 ? -1 : static_cast<int>(r);
}

void TCustomListBox::SetItemIndex(int Value)
{
  // An index out of range means no item, not an error.
  if (Value < -1 || Value >= Count())
    Value = -1;
  if (!HandleAllocated()) {
    itemIndex_ = Value;
    return;
  }
  if (multiSelect_) {
    // With multiple selection, -1 leaves the focused item of an existing window where it was.
    if (Value >= 0)
      SendMessageW(Handle(), LB_SETCARETINDEX, static_cast<WPARAM>(Value), 0);
  } else {
    // Sending -1 removes the selection.
    SendMessageW(Handle(), LB_SETCURSEL, static_cast<WPARAM>(Value), 0);
  }
}

void TCustomListBox::SetMultiSelect(bool Value)
{
  if (multiSelect_ == Value)
    return;
  if (!HandleAllocated()) {
    // Carries the single selected item over into the list of selected ones, so that it is still
    // selected when the window is created.
    if (Value && itemIndex_ >= 0)
      selected_ = {itemIndex_};
    multiSelect_ = Value;
    return;
  }
  // The old window is read in the new mode as it goes (the selection
  // flags and the focused item answer in both).
  multiSelect_ = Value;
  RecreateWnd();
}

void TCustomListBox::SetExtendedSelect(bool Value)
{
  if (extendedSelect_ == Value)
    return;
  extendedSelect_ = Value;
  RecreateWnd();
}

bool TCustomListBox::Selected(int Index)
{
  CheckIndex(Index);
  // LB_GETSEL answers above zero for a selected item, zero for others and LB_ERR on failure, so a
  // failure counts as not selected.
  if (HandleAllocated())
    return SendMessageW(Handle(), LB_GETSEL, static_cast<WPARAM>(Index), 0) > 0;
  if (!multiSelect_)
    return Index == itemIndex_;
  return std::find(selected_.begin(), selected_.end(), Index) != selected_.end();
}

void TCustomListBox::SetSelected(int Index, bool Value)
{
  CheckIndex(Index);
  if (!multiSelect_) {
    // With single selection, switching an item off matters only if it is the current one: with
    // item 5 current, SetSelected(2, false) changes nothing.
    if (Value)
      SetItemIndex(Index);
    else if (ItemIndex() == Index)
      SetItemIndex(-1);
    return;
  }
  if (HandleAllocated()) {
    SendMessageW(Handle(), LB_SETSEL, Value ? TRUE : FALSE, Index);
    return;
  }
  auto it = std::find(selected_.begin(), selected_.end(), Index);
  // Each index is stored once at most, because SelCount returns the size of this vector.
  if (Value && it == selected_.end())
    selected_.push_back(Index);
  if (!Value && it != selected_.end())
    selected_.erase(it);
}

int TCustomListBox::SelCount()
{
  // -1 tells callers that a count has no meaning with single selection.
  if (!multiSelect_)
    return -1;
  if (HandleAllocated())
    return static_cast<int>(SendMessageW(Handle(), LB_GETSELCOUNT, 0, 0));
  return static_cast<int>(selected_.size());
}

void TCustomListBox::ClearSelection()
{
  if (!multiSelect_) {
    SetItemIndex(-1);
    return;
  }
  // Index -1 applies the flag to all items at once.
  if (HandleAllocated())
    SendMessageW(Handle(), LB_SETSEL, FALSE, -1);
  else
    selected_.clear();
}

void TCustomListBox::SelectAll()
{
  if (!multiSelect_)
    return;
  if (HandleAllocated()) {
    SendMessageW(Handle(), LB_SETSEL, TRUE, -1);
    return;
  }
  selected_.clear();
  for (int i = 0; i < Count(); ++i)
    selected_.push_back(i);
}

void TCustomListBox::DeleteSelected()
{
  if (!multiSelect_) {
    int index = ItemIndex();
    if (index >= 0)
      items_->Delete(index);
    return;
  }
  // Runs from the end because a deletion moves the items after it. With 1 and 3 selected, 3 goes
  // first and 1 keeps its index; upwards, the second would have slid to 2.
  for (int i = Count() - 1; i >= 0; --i)
    if (Selected(i)) {
      items_->Delete(i);
      // Without a window the stored index must go too, or it would select whichever item moves
      // into its place. The lower indices still stored stay right.
      auto it = std::find(selected_.begin(), selected_.end(), i);
      if (it != selected_.end())
        selected_.erase(it);
    }
}

bool TCustomListBox::Sorted() const { return items_->Sorted(); }

void TCustomListBox::SetSorted(bool Value) { items_->SetSorted(Value); }

void TCustomListBox::SetStyle(TListBoxStyle Value)
{
  if (style_ == Value)
    return;
  style_ = Value;
  RecreateWnd();
}

int TCustomListBox::ItemHeight()
{
  // Only a standard list has its height decided by the window; for the owner-drawn styles the
  // stored value is the answer.
  if (HandleAllocated() && style_ == lbStandard)
    return static_cast<int>(SendMessageW(Handle(), LB_GETITEMHEIGHT, 0, 0));
  return itemHeight_;
}

void TCustomListBox::SetItemHeight(int Value)
{
  if (Value <= 0 || itemHeight_ == Value)
    return;
  itemHeight_ = Value;
  // A fixed height is one value for the whole list, hence index 0. With variable heights no
  // message is sent, as items are measured one by one.
  if (HandleAllocated() && style_ == lbOwnerDrawFixed)
    SendMessageW(Handle(), LB_SETITEMHEIGHT, 0, MAKELPARAM(Value, 0));
}

int TCustomListBox::TopIndex()
{
  if (!HandleAllocated())
    return topIndex_;
  return static_cast<int>(SendMessageW(Handle(), LB_GETTOPINDEX, 0, 0));
}

void TCustomListBox::SetTopIndex(int Value)
{
  if (!HandleAllocated()) {
    topIndex_ = std::max(0, Value);
    return;
  }
  SendMessageW(Handle(), LB_SETTOPINDEX, static_cast<WPARAM>(std::max(0, Value)), 0);
}

TRect TCustomListBox::ItemRect(int Index)
{
  RECT r{};
  // Index 0 is also asked for in an empty list. Without a window, or for an index past the end,
  // the rectangle stays all zeros.
  if (HandleAllocated() && (Index < Count() || (Index == 0 && Count() == 0)))
    SendMessageW(Handle(), LB_GETITEMRECT, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(&r));
  return TRect(r);
}

int TCustomListBox::ItemAtPos(const TPoint& Pos, bool Existing)
{
  TRect client = ClientRect();
  if (HandleAllocated() && client.Contains(Pos)) {
    // Starts at the first visible item, as those above it are scrolled out of view, and stops at
    // the first one that begins below the client area.
    for (int i = std::max(0, TopIndex()); i < Count(); ++i) {
      TRect r = ItemRect(i);
      if (r.Top >= client.Bottom)
        break;
      if (r.Contains(Pos))
        return i;
    }
  }
  // A miss gives -1, or with Existing false the position after the last item: 5 in a list of five,
  // where a new item would be appended.
  return Existing ? -1 : Count();
}

void TCustomListBox::SetBorderStyle(TBorderStyle Value)
{
  if (borderStyle_ == Value)
    return;
  borderStyle_ = Value;
  RecreateWnd();
}

void TCustomListBox::DrawItem(int Index, const TRect& Rect, TOwnerDrawState State)
{
  detail::DrawItemOrText(OnDrawItem, this, canvas_, *items_, Index, Rect, State);
}

void TCustomListBox::MeasureItem(int Index, int& Height)
{
  if (OnMeasureItem)
    OnMeasureItem(this, Index, Height);
}

void TCustomListBox::WndProc(TMessage& Message)
{
  switch (Message.Msg) {
  case CN_COMMAND:
    // The high word of WParam holds the notification code. Codes not listed are also answered with
    // 0 and do not reach the inherited WndProc.
    switch (HIWORD(Message.WParam)) {
    case LBN_SELCHANGE:
      Click();
      break;
    case LBN_DBLCLK:
      DblClick();
      break;
    default:
      break;
    }
    Message.Result = 0;
    return;
  case CN_MEASUREITEM: {
    // itemHeight_ is the starting height, and the callback lets MeasureItem, and so OnMeasureItem,
    // change it.
    detail::MeasureOwnerItem(*reinterpret_cast<MEASUREITEMSTRUCT*>(Message.LParam), itemHeight_,
                             style_ == lbOwnerDrawVariable,
                             [this](int Index, int& Height) { MeasureItem(Index, Height); });
    Message.Result = TRUE;
    return;
  }
  case CN_DRAWITEM: {
    detail::DrawOwnerItem(
        *this, canvas_, *reinterpret_cast<DRAWITEMSTRUCT*>(Message.LParam), Count(),
        [this](int Index, const TRect& Rect, TOwnerDrawState State) { DrawItem(Index, Rect, State); });
    // TRUE tells Windows that the message was handled.
    Message.Result = TRUE;
    return;
  }
  default:
    break;
  }
  TWinControl::WndProc(Message);
}

}  // namespace vcl
