// A chart: a title, a plot with a left and a bottom axis, line series drawn
// against them and an optional legend, in a control that paints itself.
//
// Draw(canvas, rect) draws the whole chart into any canvas (a bitmap's too),
// so it can be drawn and looked at without a window; Paint draws it into
// the control's client area the same way. After each drawing the axes know
// their pixel positions and OnAfterDraw runs.
//
// The series are not owned by the chart: they are owned by their owner and
// leave the chart when freed; a freed chart lets its series go.
// The chart is drawn flat: View3D is kept for the program but there is no
// 3D look.
#pragma once

#include <vector>

#include "vcl/TBevelCut.h"
#include "vcl/TChartAxis.h"
#include "vcl/TChartLegend.h"
#include "vcl/TChartSeries.h"
#include "vcl/TChartTitle.h"
#include "vcl/TCustomControl.h"

namespace vcl {

class TChart : public TCustomControl {
public:
  explicit TChart(TComponent* AOwner);
  ~TChart() override;

  TChartTitle* Title() { return &title_; }
  TChartLegend* Legend() { return &legend_; }
  TChartAxis* LeftAxis() { return &leftAxis_; }
  TChartAxis* BottomAxis() { return &bottomAxis_; }

  int SeriesCount() const { return static_cast<int>(series_.size()); }
  // EListError outside 0..SeriesCount()-1.
  TChartSeries* Series(int index) const;
  // Adds a series (out of another chart); a series already here stays.
  void AddSeries(TChartSeries* series);
  void RemoveSeries(TChartSeries* series);
  // Frees every series of the chart.
  void FreeAllSeries();

  bool View3D() const { return view3D_; }
  void SetView3D(bool value) { view3D_ = value; }
  // The frame around the chart: one pixel sunken or raised, or none.
  TBevelCut BevelOuter() const { return bevelOuter_; }
  void SetBevelOuter(TBevelCut bevel);

  // The plot area of the last drawing.
  TRect ChartRect() const { return chartRect_; }

  // The whole chart into `rect` of `canvas`.
  void Draw(TCanvas* canvas, const TRect& rect);

  TNotifyEvent OnAfterDraw;

protected:
  void Paint() override;

private:
  friend class TChartSeries;
  friend class TChartAxis;
  void SeriesChanged();
  TColor NextPaletteColor() const;
  void DrawTitle(TCanvas* canvas, TRect& area);
  void DrawLegend(TCanvas* canvas, TRect& area, bool measureOnly);
  void DrawBevel(TCanvas* canvas, TRect& area);

  TChartTitle title_;
  TChartLegend legend_;
  TChartAxis leftAxis_;
  TChartAxis bottomAxis_;
  std::vector<TChartSeries*> series_;
  bool view3D_ = true;
  TBevelCut bevelOuter_ = bvRaised;
  TRect chartRect_;
};

}  // namespace vcl
