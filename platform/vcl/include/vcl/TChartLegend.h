// The legend of a chart: at the right of the plot, one line per active
// series with a sample of its colour and its title.
#pragma once

#include "vcl/TGraphicsObject.h"

namespace vcl {

class TChartLegend : public TPersistent {
public:
  TChartLegend();
  bool Visible() const { return visible_; }
  void SetVisible(bool visible);
  TFont* Font() { return &font_; }

  TNotifyEvent OnChange;

private:
  bool visible_ = true;
  TFont font_;
};

}  // namespace vcl
