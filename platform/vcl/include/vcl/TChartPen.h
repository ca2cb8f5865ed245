// A pen of a chart element that can be switched off (grid, axis line,
// series line).
#pragma once

#include "vcl/TGraphicsObject.h"

namespace vcl {

class TChartPen : public TPen {
public:
  bool Visible() const { return visible_; }
  void SetVisible(bool visible);

private:
  bool visible_ = true;
};

}  // namespace vcl
