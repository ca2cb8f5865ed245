// A radio button: checking one clears the other radio buttons of the same
// parent; becoming checked (by a click or by the program) runs Click.
#pragma once

#include "vcl/TAlignment.h"
#include "vcl/TButtonControl.h"

namespace vcl {

class TRadioButton : public TButtonControl {
public:
  explicit TRadioButton(TComponent* AOwner);

  bool Checked() const override { return checked_; }
  void SetChecked(bool Value) override;
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment Value);

  void WndProc(TMessage& Message) override;

protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;

private:
  bool checked_ = false;
  TAlignment alignment_ = taRightJustify;
};

}  // namespace vcl
