// A series of points of a chart: X and Y values with a label and a colour
// each. The series is owned by its owner (a form) and drawn by the chart it
// is given to (SetParentChart or TChart::AddSeries), against the chart's
// bottom and left axes. Pixel positions are those of the chart's last
// drawing.
#pragma once

#include <vector>

#include "vcl/TChartValueList.h"
#include "vcl/TColor.h"
#include "vcl/TComponent.h"
#include "vcl/TSeriesMarks.h"
#include "vcl/Types.h"

namespace vcl {

class TCanvas;
class TChart;
class TChartAxis;
class TChartPen;

// The colour of a point that takes its series' colour, and of a series
// that takes the next one of its chart's palette.
constexpr TColor clTeeColor = clDefault;

class TChartSeries : public TComponent {
public:
  explicit TChartSeries(TComponent* AOwner);
  ~TChartSeries() override;

  TChart* ParentChart() const { return chart_; }
  void SetParentChart(TChart* chart);

  TChartValueList* XValues() { return &xValues_; }
  TChartValueList* YValues() { return &yValues_; }
  const TChartValueList* XValues() const { return &xValues_; }
  const TChartValueList* YValues() const { return &yValues_; }

  // Adds a point at the place its X value's order asks for and gives its index.
  int AddXY(double x, double y, const UnicodeString& label = UnicodeString(), TColor color = clTeeColor);
  // A point whose X is its index.
  int Add(double y, const UnicodeString& label = UnicodeString(), TColor color = clTeeColor);
  void Delete(int index);  // EListError outside the points
  void Clear();
  int Count() const { return xValues_.Count(); }
  UnicodeString XLabel(int index) const;
  // The point's own colour, else the series' colour.
  TColor ValueColor(int index) const;

  TColor SeriesColor() const { return color_; }
  void SetSeriesColor(TColor color);
  UnicodeString Title() const;  // the name when no title was given
  void SetTitle(const UnicodeString& title);
  bool Active() const { return active_; }
  void SetActive(bool active);
  TSeriesMarks* Marks() { return &marks_; }

  TChartAxis* GetHorizAxis() const;
  TChartAxis* GetVertAxis() const;
  // Screen positions in the chart's client area.
  int CalcXPos(int index) const;
  int CalcYPos(int index) const;
  int CalcXPosValue(double value) const;
  int CalcYPosValue(double value) const;

  // Called by the chart with the plot area clipped.
  virtual void DrawValues(TCanvas* canvas);
  // The sample of the series in the legend.
  virtual void DrawLegendSymbol(TCanvas* canvas, const TRect& rect);

protected:
  void Changed();
  void DrawMarks(TCanvas* canvas);
  // The points joined in order with `pen` (when visible) in the series'
  // colour.
  void DrawLine(TCanvas* canvas, TChartPen* pen);

private:
  friend class TChart;
  TChart* chart_ = nullptr;
  TChartValueList xValues_{u"X", loAscending};
  TChartValueList yValues_{u"Y", loNone};
  std::vector<UnicodeString> labels_;
  std::vector<TColor> colors_;
  TColor color_ = clTeeColor;
  UnicodeString title_;
  bool active_ = true;
  TSeriesMarks marks_;
};

}  // namespace vcl
