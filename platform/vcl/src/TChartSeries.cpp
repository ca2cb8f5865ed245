/*
 * Holds the points of one chart series and draws what series have in common: the line, the legend
 * symbol and the marks. A point is spread over four parallel lists, x, y, label and colour, which
 * share one index, so adding, deleting and clearing must treat the four alike. Edits end in
 * Changed, which tells the chart if there is one. Pixel positions come from the chart's bottom and
 * left axes, so those must be laid out before drawing.
 */
#include "vcl/TChartSeries.h"

#include <algorithm>

#include "vcl/Exception.h"
#include "vcl/FloatConvert.h"
#include "vcl/Format.h"
#include "vcl/TCanvas.h"
#include "vcl/TChart.h"
#include "vcl/TChartPen.h"

namespace vcl {

TChartSeries::TChartSeries(TComponent* AOwner) : TComponent(AOwner)
{
  marks_.OnChange = [this](TObject*) { Changed(); };
}

TChartSeries::~TChartSeries()
{
  // Takes the series out of its chart first, so the chart is not left with a pointer to a
  // destroyed object.
  if (chart_)
    chart_->RemoveSeries(this);
}

// A null chart just detaches the series. chart_ is not assigned here; the work is left to
// RemoveSeries and AddSeries.
void TChartSeries::SetParentChart(TChart* chart)
{
  if (chart == chart_)
    return;
  if (chart_)
    chart_->RemoveSeries(this);
  if (chart)
    chart->AddSeries(this);
}

int TChartSeries::AddXY(double x, double y, const UnicodeString& label, TColor color)
{
  // The x list alone decides the place, and the other lists follow it. With x values 1, 2, 5 in
  // ascending order, another 2 goes to index 2, behind its equal.
  const int at = xValues_.InsertionIndex(x);
  const auto pos = static_cast<size_t>(at);
  xValues_.values_.insert(xValues_.values_.begin() + static_cast<std::ptrdiff_t>(pos), x);
  yValues_.values_.insert(yValues_.values_.begin() + static_cast<std::ptrdiff_t>(pos), y);
  labels_.insert(labels_.begin() + static_cast<std::ptrdiff_t>(pos), label);
  colors_.insert(colors_.begin() + static_cast<std::ptrdiff_t>(pos), color);
  Changed();
  return at;
}

int TChartSeries::Add(double y, const UnicodeString& label, TColor color)
{
  // The number of points so far serves as x, so points added to an empty series get 0, 1, 2.
  return AddXY(static_cast<double>(Count()), y, label, color);
}

void TChartSeries::Delete(int index)
{
  // Checked before the first erase, so a bad index leaves the four lists at equal length.
  if (index < 0 || index >= Count())
    throw EListError(Format(u"List index out of bounds (%d)", index));
  const auto at = static_cast<std::ptrdiff_t>(index);
  xValues_.values_.erase(xValues_.values_.begin() + at);
  yValues_.values_.erase(yValues_.values_.begin() + at);
  labels_.erase(labels_.begin() + at);
  colors_.erase(colors_.begin() + at);
  Changed();
}

void TChartSeries::Clear()
{
  xValues_.values_.clear();
  yValues_.values_.clear();
  labels_.clear();
  colors_.clear();
  Changed();
}

UnicodeString TChartSeries::XLabel(int index) const
{
  if (index < 0 || index >= Count())
    throw EListError(Format(u"List index out of bounds (%d)", index));
  return labels_[static_cast<size_t>(index)];
}

TColor TChartSeries::ValueColor(int index) const
{
  if (index < 0 || index >= Count())
    throw EListError(Format(u"List index out of bounds (%d)", index));
  const TColor own = colors_[static_cast<size_t>(index)];
  // clTeeColor marks a point without a colour of its own; it follows later changes of the series
  // colour.
  return own == clTeeColor ? color_ : own;
}

void TChartSeries::SetSeriesColor(TColor color)
{
  color_ = color;
  Changed();
}

UnicodeString TChartSeries::Title() const { return title_.IsEmpty() ? Name() : title_; }

void TChartSeries::SetTitle(const UnicodeString& title)
{
  title_ = title;
  Changed();
}

void TChartSeries::SetActive(bool active)
{
  active_ = active;
  Changed();
}

TChartAxis* TChartSeries::GetHorizAxis() const { return chart_ ? chart_->BottomAxis() : nullptr; }
TChartAxis* TChartSeries::GetVertAxis() const { return chart_ ? chart_->LeftAxis() : nullptr; }

int TChartSeries::CalcXPos(int index) const { return CalcXPosValue(xValues_.Value(index)); }
int TChartSeries::CalcYPos(int index) const { return CalcYPosValue(yValues_.Value(index)); }

// Without a chart there is no axis to ask, and the position is 0.
int TChartSeries::CalcXPosValue(double value) const { return chart_ ? chart_->BottomAxis()->CalcPosValue(value) : 0; }

int TChartSeries::CalcYPosValue(double value) const { return chart_ ? chart_->LeftAxis()->CalcPosValue(value) : 0; }

void TChartSeries::DrawValues(TCanvas* canvas) { DrawMarks(canvas); }

void TChartSeries::DrawLine(TCanvas* canvas, TChartPen* pen)
{
  const int count = Count();
  // A line needs two points.
  if (!pen->Visible() || count < 2)
    return;
  canvas->Pen()->Assign(pen);
  // Set after Assign, which brings the pen's own colour along.
  canvas->Pen()->SetColor(SeriesColor());
  canvas->Pen()->SetMode(pmCopy);
  std::vector<TPoint> points;
  points.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i)
    points.emplace_back(CalcXPos(i), CalcYPos(i));
  canvas->Polyline(points);
}

void TChartSeries::DrawLegendSymbol(TCanvas* canvas, const TRect& rect)
{
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(color_);
  canvas->Pen()->SetColor(clBlack);
  canvas->Pen()->SetStyle(psSolid);
  canvas->Pen()->SetWidth(1);
  canvas->Rectangle(rect);
}

void TChartSeries::DrawMarks(TCanvas* canvas)
{
  if (!marks_.Visible())
    return;
  canvas->Font()->Assign(marks_.Font());
  canvas->Brush()->SetStyle(bsClear);
  for (int i = 0; i < Count(); ++i) {
    const UnicodeString& label = labels_[static_cast<size_t>(i)];
    // A point without a label shows its y value.
    const UnicodeString text = label.IsEmpty() ? FormatFloat(u"#,##0.###", yValues_.Value(i)) : label;
    const TSize size = canvas->TextExtent(text);
    // Centred above the point with 6 pixels between: a text 30 by 12 for a point at (100, 80)
    // starts at (85, 62).
    canvas->TextOut(CalcXPos(i) - size.cx / 2, CalcYPos(i) - size.cy - 6, text);
  }
}

void TChartSeries::Changed()
{
  if (chart_)
    chart_->SeriesChanged();
}

}  // namespace vcl
