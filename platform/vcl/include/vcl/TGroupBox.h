// A frame with a caption around a group of controls (their parent); the
// aligned controls fill the inside of the frame.
#pragma once

#include "vcl/TCustomControl.h"

namespace vcl {

class TGroupBox : public TCustomControl {
public:
  explicit TGroupBox(TComponent* AOwner);

  void AdjustClientRect(TRect& Rect) override;

protected:
  void Paint() override;
  void TextChanged() override;
  void FontChanged() override;
};

}  // namespace vcl
