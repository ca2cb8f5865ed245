// A scrolling container with a sunken border (BorderStyle bsSingle) or
// none.
#pragma once

#include "vcl/TCustomForm.h"
#include "vcl/TScrollingWinControl.h"

namespace vcl {

class TScrollBox : public TScrollingWinControl {
public:
  explicit TScrollBox(TComponent* AOwner);
  ~TScrollBox() override;

  TFormBorderStyle BorderStyle() const { return borderStyle_; }
  // bsNone or bsSingle.
  void SetBorderStyle(TFormBorderStyle Value);

protected:
  void CreateParams(TCreateParams& Params) override;

private:
  TFormBorderStyle borderStyle_ = bsSingle;
};

}  // namespace vcl
