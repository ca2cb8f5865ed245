// A line series for many points: one polyline in the series colour, no
// markers.
#pragma once

#include "vcl/TChartPen.h"
#include "vcl/TChartSeries.h"

namespace vcl {

class TFastLineSeries : public TChartSeries {
public:
  explicit TFastLineSeries(TComponent* AOwner);
  TChartPen* LinePen() { return &linePen_; }
  void DrawValues(TCanvas* canvas) override;

private:
  TChartPen linePen_;
};

}  // namespace vcl
