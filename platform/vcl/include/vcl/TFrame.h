// A frame: a container of controls designed once and placed on forms (or
// other containers) like a control. It scrolls when its controls go beyond
// it.
#pragma once

#include "vcl/TScrollingWinControl.h"

namespace vcl {

class TFrame : public TScrollingWinControl {
public:
  explicit TFrame(TComponent* AOwner);
  ~TFrame() override;
};

}  // namespace vcl
