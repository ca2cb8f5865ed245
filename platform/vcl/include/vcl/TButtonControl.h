// The base of the controls over the system's button class: push buttons,
// check boxes and radio buttons. A checked state set through an action
// shows here.
#pragma once

#include <functional>

#include "vcl/TAlignment.h"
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
  // Check boxes and radio buttons. The window is the system's button of
  // `kind`, never the automatic one: the control keeps its own state;
  // taLeftJustify puts the text left of the box.
  void CreateBoxParams(TCreateParams& Params, DWORD kind, TAlignment alignment);
  // The window's notices of a box: a click is the control's own state step
  // (`clicked`), a double click DblClick. False for other messages.
  bool BoxCommand(TMessage& Message, const std::function<void()>& clicked);

  // While set, a change of the checked state made by the program does not
  // run Click (the action link and the control's own toggling use it).
  bool ClicksDisabled = false;
};

}  // namespace vcl
