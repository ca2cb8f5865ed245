// The base of the controls over the system's button class: push buttons,
// check boxes and radio buttons. A checked state set through an action
// shows here.
#pragma once

#include "vcl/TWinControl.h"

namespace vcl {

class TButtonControl : public TWinControl {
public:
  explicit TButtonControl(TComponent* AOwner);

  virtual bool Checked() const { return false; }
  virtual void SetChecked(bool) {}
  // The action's Checked shows without running Click (which would run the
  // action again).
  void SetActionChecked(bool Value) override;

protected:
  // While set, a change of the checked state made by the program does not
  // run Click (the action link and the control's own toggling use it).
  bool ClicksDisabled = false;
};

}  // namespace vcl
