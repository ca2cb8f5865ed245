/*
 * Wraps the system COMBOBOX window and mirrors its state in fields, so that list, selection, text
 * and sizes can be set before the window exists. CreateParams and CreateWnd push that state into a
 * new window and DestroyWnd reads the selection back; in between, ItemIndex and several setters
 * talk to the window itself. WndProc turns the window's notifications into Click, Select, Change
 * and the drawing calls, with internalChange_ marking changes made by code so that they do not
 * raise Change.
 */
#include "vcl/TComboBox.h"

#include <algorithm>

#include "ItemStrings.h"
#include "OwnerDrawItems.h"

namespace vcl {
namespace {

// Indexed by style_, so the rows must stay in the order of the TComboBoxStyle values. Both
// owner-drawn rows build on CBS_DROPDOWNLIST, which has no edit field.
constexpr DWORD kStyles[] = {
    CBS_DROPDOWN,                              // csDropDown
    CBS_SIMPLE,                                // csSimple
    CBS_DROPDOWNLIST,                          // csDropDownList
    CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED,     // csOwnerDrawFixed
    CBS_DROPDOWNLIST | CBS_OWNERDRAWVARIABLE,  // csOwnerDrawVariable
};

// Keys with which a closed combo box steps its selection.
bool IsSelectionKey(WPARAM key)
{
  return key == VK_UP || key == VK_DOWN || key == VK_PRIOR || key == VK_NEXT || key == VK_LEFT || key == VK_RIGHT ||
         key == VK_HOME || key == VK_END;
}

}  // namespace

TComboBox::TComboBox(TComponent* AOwner) : TWinControl(AOwner)
{
  SetControlStyle(TControlStyle{csSetCaption, csDoubleClicks, csFixedHeight});
  SetBounds(0, 0, 145, 21);
  SetTabStop(true);
  SetDefaultColor(clWindow);
  items_ = std::make_unique<detail::ItemStrings>(detail::ItemStrings::kComboBox, *this);
}

TComboBox::~TComboBox() { canvas_.SetHandle(nullptr); }

// Outside csSimple the height handed over includes the dropped list: a field 21 high with 8 rows
// of 16 asks for 21 + 8 * 16 + 2 = 151. CBS_HASSTRINGS makes the window keep the item texts even
// when the items are owner-drawn.
void TComboBox::CreateParams(TCreateParams& Params)
{
  TWinControl::CreateParams(Params);
  CreateSubClass(Params, u"COMBOBOX");
  Params.Style |= kStyles[style_] | CBS_HASSTRINGS | CBS_AUTOHSCROLL;
  // The window's own height is its field's; what is asked beyond that is
  // the dropped list's.
  if (style_ != csSimple)
    Params.Height = Height() + std::max(1, dropDownCount_) * itemHeight_ + 2;
}

void TComboBox::CreateWnd()
{
  // Filling the window can send the same notifications as a user's typing; the flag keeps them
  // from reaching Change. It has to be cleared on the exception path too, or typing would stay
  // silent from then on.
  internalChange_ = true;
  try {
    TWinControl::CreateWnd();
    HWND h = Handle();
    // The items go in before CB_SETCURSEL below, which can only select a row that is already
    // there.
    items_->FillWindow(h);
    if (style_ == csOwnerDrawFixed)
      SendMessageW(h, CB_SETITEMHEIGHT, 0, itemHeight_);
    if (maxLength_ > 0)
      SendMessageW(h, CB_LIMITTEXT, static_cast<WPARAM>(maxLength_), 0);
    if (itemIndex_ >= 0 && itemIndex_ < items_->Count())
      SendMessageW(h, CB_SETCURSEL, static_cast<WPARAM>(itemIndex_), 0);
    // Written after the selection, because CB_SETCURSEL copies the item's text into the field and
    // would replace text that matches no item.
    if (HasEdit())
      SetWindowTextW(h, StoredText().c_str());
  } catch (...) {
    internalChange_ = false;
    throw;
  }
  internalChange_ = false;
}

void TComboBox::DestroyWnd()
{
  // Read while the window still lives. Without a window ItemIndex answers from this field, and
  // CreateWnd selects from it again.
  itemIndex_ = ItemIndex();
  TWinControl::DestroyWnd();
}

TStrings* TComboBox::Items() { return items_.get(); }

void TComboBox::Clear()
{
  items_->Clear();
  itemIndex_ = -1;
  SetText(u"");
}

int TComboBox::ItemIndex()
{
  // The stored index is not adjusted when items go away, so it is checked on reading: index 3 with
  // 2 items left reads as -1.
  if (!HandleAllocated())
    return itemIndex_ < items_->Count() ? itemIndex_ : -1;
  LRESULT r = SendMessageW(Handle(), CB_GETCURSEL, 0, 0);
  // CB_ERR, the answer when nothing is selected, is negative.
  return r < 0 ? -1 : static_cast<int>(r);
}

void TComboBox::SetItemIndex(int Value)
{
  // An index out of range means no selection rather than an error; CB_SETCURSEL takes -1 as a
  // request to clear it.
  if (Value < -1 || Value >= items_->Count())
    Value = -1;
  if (!HandleAllocated()) {
    itemIndex_ = Value;
    // With a window CB_SETCURSEL fills the edit field by itself; without one the text has to
    // follow the selection here.
    if (HasEdit())
      SetTextSilently(Value >= 0 ? items_->Strings(Value) : UnicodeString());
    return;
  }
  internalChange_ = true;
  SendMessageW(Handle(), CB_SETCURSEL, static_cast<WPARAM>(Value), 0);
  internalChange_ = false;
}

UnicodeString TComboBox::Text() const
{
  // A list without an edit field has no text of its own before the window exists, so the selected
  // item supplies it.
  if (HasEdit() || HandleAllocated())
    return TWinControl::Text();
  return itemIndex_ >= 0 && itemIndex_ < items_->Count() ? items_->Strings(itemIndex_) : UnicodeString();
}

void TComboBox::SetText(const UnicodeString& Value)
{
  if (!HasEdit()) {
    int index = items_->IndexOf(Value);
    // Text that matches no item leaves the selection as it was. Empty text selects an empty item
    // if there is one, and otherwise passes -1 and clears the selection.
    if (index >= 0 || Value.IsEmpty())
      SetItemIndex(index);
    return;
  }
  internalChange_ = true;
  try {
    TWinControl::SetText(Value);
  } catch (...) {
    internalChange_ = false;
    throw;
  }
  internalChange_ = false;
}

void TComboBox::SetStyle(TComboBoxStyle Value)
{
  if (style_ == Value)
    return;
  style_ = Value;
  // The style bits are handed over when the window is created, so a new style needs a new window.
  RecreateWnd();
}

bool TComboBox::Sorted() const { return items_->Sorted(); }

void TComboBox::SetSorted(bool Value) { items_->SetSorted(Value); }

void TComboBox::SetDropDownCount(int Value)
{
  if (dropDownCount_ == Value || Value < 1)
    return;
  dropDownCount_ = Value;
  // The row count reaches the window only through the height that CreateParams works out.
  RecreateWnd();
}

void TComboBox::SetItemHeight(int Value)
{
  if (Value <= 0 || itemHeight_ == Value)
    return;
  itemHeight_ = Value;
  // For the other styles the value is only stored, to be used by CreateParams and by
  // CN_MEASUREITEM.
  if (HandleAllocated() && style_ == csOwnerDrawFixed)
    SendMessageW(Handle(), CB_SETITEMHEIGHT, 0, Value);
}

void TComboBox::SetMaxLength(int Value)
{
  // Negative lengths count as 0, which stands for no limit: CreateWnd then sends nothing, and
  // CB_LIMITTEXT with 0 restores the system's own maximum.
  maxLength_ = std::max(0, Value);
  if (HandleAllocated() && HasEdit())
    SendMessageW(Handle(), CB_LIMITTEXT, static_cast<WPARAM>(maxLength_), 0);
}

bool TComboBox::DroppedDown() { return HandleAllocated() && SendMessageW(Handle(), CB_GETDROPPEDSTATE, 0, 0) != 0; }

void TComboBox::SetDroppedDown(bool Value) { SendMessageW(Handle(), CB_SHOWDROPDOWN, Value ? TRUE : FALSE, 0); }

void TComboBox::Change()
{
  if (OnChange)
    OnChange(this);
}

// A choice counts as a change only when no OnSelect handler is set; with one, OnChange is not
// called for it.
void TComboBox::Select()
{
  if (OnSelect)
    OnSelect(this);
  else
    Change();
}

void TComboBox::DrawItem(int Index, const TRect& Rect, TOwnerDrawState State)
{
  detail::DrawItemOrText(OnDrawItem, this, canvas_, *items_, Index, Rect, State);
}

void TComboBox::MeasureItem(int Index, int& Height)
{
  if (OnMeasureItem)
    OnMeasureItem(this, Index, Height);
}

void TComboBox::WndProc(TMessage& Message)
{
  switch (Message.Msg) {
  case CN_COMMAND:
    switch (HIWORD(Message.WParam)) {
    case CBN_EDITCHANGE:
      // The window also reports the field it fills from a chosen item; only
      // typing is a change here (a choice comes as CBN_SELCHANGE).
      if (!internalChange_ && !selectingByKey_ && !DroppedDown())
        Change();
      break;
    case CBN_SELCHANGE:
      // Ends the key step begun in CN_KEYDOWN, so that later edits of the field count as typing
      // again.
      selectingByKey_ = false;
      Click();
      Select();
      break;
    case CBN_DROPDOWN:
      if (OnDropDown)
        OnDropDown(this);
      break;
    case CBN_CLOSEUP:
      if (OnCloseUp)
        OnCloseUp(this);
      break;
    case CBN_DBLCLK:
      DblClick();
      break;
    default:
      break;
    }
    // Every notification code ends here, also those not listed above; none goes on to
    // TWinControl::WndProc.
    Message.Result = 0;
    return;
  case CN_KEYDOWN:
  case CN_SYSKEYDOWN:
    // Worked out anew for each key, so a flag left by a key that changed nothing (Down on the last
    // item) does not outlast the next key press.
    selectingByKey_ = IsSelectionKey(Message.WParam) && !DroppedDown();
    break;
  case CN_CHAR:
    selectingByKey_ = false;
    break;
  case CN_MEASUREITEM: {
    auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(Message.LParam);
    // The edit field of an owner-drawn combo box (item -1) keeps the fixed height.
    detail::MeasureOwnerItem(*mis, itemHeight_, style_ == csOwnerDrawVariable && static_cast<int>(mis->itemID) >= 0,
                             [this](int Index, int& Height) { MeasureItem(Index, Height); });
    Message.Result = TRUE;
    return;
  }
  case CN_DRAWITEM: {
    detail::DrawOwnerItem(
        *this, canvas_, *reinterpret_cast<DRAWITEMSTRUCT*>(Message.LParam), items_->Count(),
        [this](int Index, const TRect& Rect, TOwnerDrawState State) { DrawItem(Index, Rect, State); });
    Message.Result = TRUE;
    return;
  }
  default:
    break;
  }
  TWinControl::WndProc(Message);
}

}  // namespace vcl
