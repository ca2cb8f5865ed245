// A push button. Clicking it sets its ModalResult on its form (which ends
// the form's ShowModal when not mrNone) and then runs Click. Enter clicks
// the Default button (unless another button has the focus), Escape the
// Cancel button.
#pragma once

#include "vcl/TButtonControl.h"
#include "vcl/TCustomForm.h"

namespace vcl {

class TButton : public TButtonControl {
public:
  explicit TButton(TComponent* AOwner);

  bool Default() const { return default_; }
  void SetDefault(bool Value);
  bool Cancel() const { return cancel_; }
  void SetCancel(bool Value) { cancel_ = Value; }
  TModalResult ModalResult() const { return modalResult_; }
  void SetModalResult(TModalResult Value) { modalResult_ = Value; }

  void Click() override;
  void WndProc(TMessage& Message) override;

protected:
  void CreateParams(TCreateParams& Params) override;
  // The button that Enter clicks now draws as the default one.
  bool Active() const { return active_; }
  virtual void SetButtonStyle(bool ADefault);

private:
  bool default_ = false;
  bool cancel_ = false;
  bool active_ = false;
  TModalResult modalResult_ = mrNone;
};

}  // namespace vcl
