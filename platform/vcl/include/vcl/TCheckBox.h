// A check box: unchecked, checked or (with AllowGrayed) grayed. A click
// steps the state (unchecked, grayed when allowed, checked, unchecked);
// every change of the state, also by the program, runs Click (OnClick).
#pragma once

#include "vcl/TAlignment.h"
#include "vcl/TButtonControl.h"

namespace vcl {

enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

class TCheckBox : public TButtonControl {
public:
  explicit TCheckBox(TComponent* AOwner);

  TCheckBoxState State() const { return state_; }
  void SetState(TCheckBoxState Value);
  bool Checked() const override { return state_ == cbChecked; }
  void SetChecked(bool Value) override { SetState(Value ? cbChecked : cbUnchecked); }
  bool AllowGrayed() const { return allowGrayed_; }
  void SetAllowGrayed(bool Value) { allowGrayed_ = Value; }
  // taRightJustify: the text right of the box (the default).
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment Value);

  void WndProc(TMessage& Message) override;

protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  // The user's click: the next state, then Click.
  virtual void Toggle();

private:
  TCheckBoxState state_ = cbUnchecked;
  bool allowGrayed_ = false;
  TAlignment alignment_ = taRightJustify;
};

}  // namespace vcl
