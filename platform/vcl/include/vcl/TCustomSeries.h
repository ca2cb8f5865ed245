// A series drawn as a line through its points with an optional marker at
// each point.
#pragma once

#include "vcl/TChartPen.h"
#include "vcl/TChartSeries.h"
#include "vcl/TSeriesPointer.h"

namespace vcl {

class TCustomSeries : public TChartSeries {
public:
  explicit TCustomSeries(TComponent* AOwner);

  // The line's width and style; its colour is the series colour.
  TChartPen* LinePen() { return &linePen_; }
  TSeriesPointer* Pointer() { return &pointer_; }

  void DrawValues(TCanvas* canvas) override;
  void DrawLegendSymbol(TCanvas* canvas, const TRect& rect) override;

protected:
  void DrawPointer(TCanvas* canvas, int x, int y, TColor color);

private:
  TChartPen linePen_;
  TSeriesPointer pointer_;
};

}  // namespace vcl
