// The panel of forms (TCustomPanel with nothing added).
#pragma once

#include "vcl/TCustomPanel.h"

namespace vcl {

class TPanel : public TCustomPanel {
public:
  using TCustomPanel::TCustomPanel;
};

}  // namespace vcl
