/*
 * Adds a check box in front of each row of a list box. Check state and disabled flag share one
 * integer per item, kept in the item list, so the setters change their own bits and leave the
 * rest. A click in the check area or the space key goes through ToggleClickCheck, which stores the
 * new state and raises OnClickCheck; DrawItem paints the box and leaves the text to the base
 * class.
 */
#include "vcl/TCheckListBox.h"

#include "ItemStrings.h"

namespace vcl {
namespace {

// The item state word: the check state in the low bits, a disabled flag.
constexpr int kStateMask = 0x3;
// Lies just above the two bits of kStateMask, so the two never overlap.
constexpr int kDisabled = 0x4;
constexpr int kBoxSize = 13;

}  // namespace

TCheckListBox::TCheckListBox(TComponent* AOwner) : TCustomListBox(AOwner) {}

int TCheckListBox::CheckWidth() { return kBoxSize + 4; }

TCheckBoxState TCheckListBox::State(int Index) const
{
  return static_cast<TCheckBoxState>(ItemList()->ItemState(Index) & kStateMask);
}

void TCheckListBox::SetState(int Index, TCheckBoxState Value)
{
  int word = ItemList()->ItemState(Index);
  // Clears the old state bits before setting the new ones; a disabled grayed item, 4 + 2 = 6,
  // becomes 5 when checked.
  int next = (word & ~kStateMask) | static_cast<int>(Value);
  if (next == word)
    return;
  ItemList()->SetItemState(Index, next);
  InvalidateItem(Index);
}

bool TCheckListBox::ItemEnabled(int Index) const { return !(ItemList()->ItemState(Index) & kDisabled); }

void TCheckListBox::SetItemEnabled(int Index, bool Value)
{
  int word = ItemList()->ItemState(Index);
  int next = Value ? (word & ~kDisabled) : (word | kDisabled);
  if (next == word)
    return;
  ItemList()->SetItemState(Index, next);
  InvalidateItem(Index);
}

void TCheckListBox::InvalidateItem(int Index)
{
  // Without a window there is nothing to repaint.
  if (!HandleAllocated())
    return;
  RECT r = ItemRect(Index);
  InvalidateRect(Handle(), &r, FALSE);
}

void TCheckListBox::DrawItem(int Index, const TRect& Rect, TOwnerDrawState State)
{
  TCanvas* canvas = Canvas();
  TRect box(Rect.Left, Rect.Top, Rect.Left + CheckWidth(), Rect.Bottom);
  // The check area keeps the list's colour under a selection.
  TColor keep = canvas->Brush()->Color();
  canvas->Brush()->SetColor(Color());
  canvas->FillRect(box);
  canvas->Brush()->SetColor(keep);
  // Centres the box in the row: a height of 17 leaves 4 pixels, 2 of them above.
  int top = Rect.Top + (Rect.Height() - kBoxSize) / 2;
  RECT frame{Rect.Left + 2, top, Rect.Left + 2 + kBoxSize, top + kBoxSize};
  TCheckBoxState state = this->State(Index);
  UINT flags = DFCS_BUTTONCHECK;
  if (state != cbUnchecked)
    flags |= DFCS_CHECKED;
  if (state == cbGrayed || !ItemEnabled(Index) || !Enabled())
    flags |= DFCS_INACTIVE;
  DrawFrameControl(canvas->Handle(), &frame, DFC_BUTTON, flags);
  // The base class gets the row without the check area, so its text starts to the right of the
  // box.
  TRect content(box.Right, Rect.Top, Rect.Right, Rect.Bottom);
  if (!ItemEnabled(Index))
    canvas->Font()->SetColor(clGrayText);
  TCustomListBox::DrawItem(Index, content, State);
}

void TCheckListBox::ToggleClickCheck(int Index)
{
  // Also covers the index -1 that the list gives when no item is selected.
  if (Index < 0 || Index >= Count() || !ItemEnabled(Index))
    return;
  static constexpr TCheckBoxState kNext[] = {cbChecked, cbUnchecked, cbChecked};  // by the current state
  TCheckBoxState now = State(Index);
  // Grey comes after unchecked, and just when allowed; from grayed the next state is checked.
  TCheckBoxState next = (now == cbUnchecked && allowGrayed_) ? cbGrayed : kNext[now];
  SetState(Index, next);
  ClickCheck();
}

void TCheckListBox::ClickCheck()
{
  if (OnClickCheck)
    OnClickCheck(this);
}

void TCheckListBox::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
  if (Button == mbLeft) {
    int index = ItemAtPos(TPoint(X, Y), true);
    // Measured from the row's left edge, the check area is 13 + 4 = 17 pixels wide.
    if (index >= 0 && X - ItemRect(index).Left < CheckWidth())
      ToggleClickCheck(index);
  }
  TCustomListBox::MouseDown(Button, Shift, X, Y);
}

void TCheckListBox::KeyPress(WCHAR& Key)
{
  // The base class sees the key first and may change it; a space still there toggles the item and
  // is then used up.
  TCustomListBox::KeyPress(Key);
  if (Key == u' ') {
    ToggleClickCheck(ItemIndex());
    Key = 0;
  }
}

}  // namespace vcl
