// A list box with a check box before every item. A click on the box, or
// Space on the focused item, steps its state (unchecked, grayed when
// allowed, checked) and runs OnClickCheck; states set by the program do
// not. Disabled items show and keep their state.
#pragma once

#include "vcl/TCheckBox.h"
#include "vcl/TCustomListBox.h"

namespace vcl {

class TCheckListBox : public TCustomListBox {
public:
  explicit TCheckListBox(TComponent* AOwner);

  // EListError outside the items.
  bool Checked(int Index) const { return State(Index) == cbChecked; }
  void SetChecked(int Index, bool Value) { SetState(Index, Value ? cbChecked : cbUnchecked); }
  TCheckBoxState State(int Index) const;
  void SetState(int Index, TCheckBoxState Value);
  bool ItemEnabled(int Index) const;
  void SetItemEnabled(int Index, bool Value);
  bool AllowGrayed() const { return allowGrayed_; }
  void SetAllowGrayed(bool Value) { allowGrayed_ = Value; }
  // The width of the check area before each item's content.
  static int CheckWidth();

  TNotifyEvent OnClickCheck;

protected:
  void DrawItem(int Index, const TRect& Rect, TOwnerDrawState State) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void KeyPress(WCHAR& Key) override;
  bool WindowOwnerDraw() const override { return true; }
  // The user's toggle of an item, then ClickCheck.
  void ToggleClickCheck(int Index);
  virtual void ClickCheck();

private:
  void InvalidateItem(int Index);
  bool allowGrayed_ = false;
};

}  // namespace vcl
