/*
 * Lays out and paints a chart with a bevel, title, legend, two axes and the active series. Draw
 * passes a shrinking rectangle from part to part, each taking its space from the edge, and what
 * remains becomes the plot. Axis ranges, positions and labels must be settled in that order before
 * the grid and values are drawn. Series are held by pointer and point back through chart_, so the
 * list and that field have to change together. A change to series, title or legend ends in
 * SeriesChanged, which repaints the window if there is one.
 */
#include "vcl/TChart.h"

#include <algorithm>

#include "vcl/Exception.h"
#include "vcl/Format.h"
#include "vcl/TCanvas.h"

namespace vcl {

namespace {

// Colours given to series in the order they join a chart.
constexpr TColor kPalette[] = {
    clRed,    clGreen, clYellow, clBlue,   clGray,   clFuchsia, clTeal,  clNavy,
    clMaroon, clLime,  clOlive,  clPurple, clSilver, clAqua,    clBlack,
};

// Space around the chart's parts, in pixels.
constexpr int kMargin = 8;
constexpr int kTitleGap = 4;
constexpr int kLegendSymbol = 20;
constexpr int kLegendPadding = 4;

}  // namespace

TChart::TChart(TComponent* AOwner) : TCustomControl(AOwner), leftAxis_(this, false), bottomAxis_(this, true)
{
  SetBounds(0, 0, 400, 250);
  SetColor(clBtnFace);
  auto changed = [this](TObject*) { SeriesChanged(); };
  title_.OnChange = changed;
  title_.Font()->OnChange = changed;
  legend_.OnChange = changed;
  legend_.Font()->OnChange = changed;
  title_.Text()->Add(u"TChart");
}

TChart::~TChart()
{
  // Series are let go, not deleted. Clearing chart_ keeps one that outlives the chart from
  // pointing at freed memory.
  for (TChartSeries* series : series_)
    series->chart_ = nullptr;
  series_.clear();
}

TChartSeries* TChart::Series(int index) const
{
  if (index < 0 || index >= SeriesCount())
    throw EListError(Format(u"List index out of bounds (%d)", index));
  return series_[static_cast<size_t>(index)];
}

void TChart::AddSeries(TChartSeries* series)
{
  if (!series || series->chart_ == this)
    return;
  if (series->chart_)
    series->chart_->RemoveSeries(series);
  // clTeeColor marks a series without a colour of its own. The colour is picked before the series
  // joins the list, so the first gets entry 0, clRed; with 15 entries the sixteenth gets clRed
  // again.
  if (series->color_ == clTeeColor)
    series->color_ = NextPaletteColor();
  series_.push_back(series);
  series->chart_ = this;
  SeriesChanged();
}

void TChart::RemoveSeries(TChartSeries* series)
{
  auto it = std::find(series_.begin(), series_.end(), series);
  if (it == series_.end())
    return;
  series_.erase(it);
  series->chart_ = nullptr;
  SeriesChanged();
}

void TChart::FreeAllSeries()
{
  while (!series_.empty())
    delete series_.back();  // leaves the list in its destructor
}

void TChart::SetBevelOuter(TBevelCut bevel)
{
  bevelOuter_ = bevel;
  SeriesChanged();
}

TColor TChart::NextPaletteColor() const { return kPalette[series_.size() % (sizeof kPalette / sizeof kPalette[0])]; }

void TChart::SeriesChanged()
{
  if (HandleAllocated())
    Invalidate();
}

void TChart::Paint() { Draw(Canvas(), ClientRect()); }

void TChart::DrawBevel(TCanvas* canvas, TRect& area)
{
  if (bevelOuter_ != bvLowered && bevelOuter_ != bvRaised)
    return;
  const bool lowered = bevelOuter_ == bvLowered;
  canvas->Pen()->SetStyle(psSolid);
  canvas->Pen()->SetWidth(1);
  canvas->Pen()->SetMode(pmCopy);
  canvas->Pen()->SetColor(lowered ? clBtnShadow : clBtnHighlight);
  // LineTo leaves out its end point, so the two strokes meet without overlapping. For an area from
  // 0 to 10, the first covers the left column and the top row up to x = 9; the second starts at
  // (9, 1), turns at (9, 9) and stops at (1, 9).
  canvas->MoveTo(area.Left, area.Bottom - 1);
  canvas->LineTo(area.Left, area.Top);
  canvas->LineTo(area.Right, area.Top);
  canvas->Pen()->SetColor(lowered ? clBtnHighlight : clBtnShadow);
  canvas->MoveTo(area.Right - 1, area.Top + 1);
  canvas->LineTo(area.Right - 1, area.Bottom - 1);
  canvas->LineTo(area.Left, area.Bottom - 1);
  area = TRect(area.Left + 1, area.Top + 1, area.Right - 1, area.Bottom - 1);
}

void TChart::DrawTitle(TCanvas* canvas, TRect& area)
{
  if (!title_.Shown())
    return;
  canvas->Font()->Assign(title_.Font());
  canvas->Brush()->SetStyle(bsClear);
  int y = area.Top;
  for (int i = 0; i < title_.Text()->Count(); ++i) {
    const UnicodeString line = title_.Text()->Strings(i);
    // An empty line is measured as a space so that it still takes up a line's height.
    const TSize size = canvas->TextExtent(line.IsEmpty() ? UnicodeString(u" ") : line);
    canvas->TextOut((area.Left + area.Right - size.cx) / 2, y, line);
    y += size.cy;
  }
  area.Top = y + kTitleGap;
}

// Called twice by Draw: first to measure, which only moves area.Right to the left of the box, and
// last to paint. Both calls must start from the same area for the box to land in the space kept
// for it. With text 60 wide the box takes 4 * 3 + 20 + 60 = 92 pixels, plus the margin.
void TChart::DrawLegend(TCanvas* canvas, TRect& area, bool measureOnly)
{
  if (!legend_.Visible())
    return;
  std::vector<TChartSeries*> shown;
  for (TChartSeries* s : series_)
    if (s->Active())
      shown.push_back(s);
  if (shown.empty())
    return;
  canvas->Font()->Assign(legend_.Font());
  int textWidth = 0, lineHeight = 0;
  for (TChartSeries* s : shown) {
    const TSize size = canvas->TextExtent(s->Title().IsEmpty() ? UnicodeString(u" ") : s->Title());
    textWidth = std::max(textWidth, size.cx);
    lineHeight = std::max(lineHeight, size.cy);
  }
  const int width = kLegendPadding * 3 + kLegendSymbol + textWidth;
  const int height = kLegendPadding * 2 + lineHeight * static_cast<int>(shown.size());
  const TRect box = Bounds(area.Right - width, (area.Top + area.Bottom - height) / 2, width, height);
  area.Right = box.Left - kMargin;
  if (measureOnly)
    return;
  canvas->Pen()->SetStyle(psSolid);
  canvas->Pen()->SetWidth(1);
  canvas->Pen()->SetMode(pmCopy);
  canvas->Pen()->SetColor(clBlack);
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(clWhite);
  canvas->Rectangle(box);
  int y = box.Top + kLegendPadding;
  for (TChartSeries* s : shown) {
    s->DrawLegendSymbol(canvas, Bounds(box.Left + kLegendPadding, y + 2, kLegendSymbol, lineHeight - 4));
    // Set again for each entry, because DrawLegendSymbol has just worked on the same canvas.
    canvas->Font()->Assign(legend_.Font());
    canvas->Brush()->SetStyle(bsClear);
    canvas->TextOut(box.Left + kLegendPadding * 2 + kLegendSymbol, y, s->Title());
    y += lineHeight;
  }
}

void TChart::Draw(TCanvas* canvas, const TRect& rect)
{
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(Color());
  canvas->FillRect(rect);
  TRect area = rect;
  DrawBevel(canvas, area);
  area = TRect(area.Left + kMargin, area.Top + kMargin, area.Right - kMargin, area.Bottom - kMargin);
  DrawTitle(canvas, area);
  TRect legendArea = area;
  DrawLegend(canvas, area, true);

  // The ranges come first, since the labels measured below depend on them.
  leftAxis_.AdjustMaxMin();
  bottomAxis_.AdjustMaxMin();
  // The axes' labels take space that depends on the axes' lengths: twice
  // round is enough for the sizes to settle.
  TRect plot = area;
  for (int pass = 0; pass < 2; ++pass) {
    const int across = bottomAxis_.Space(canvas, std::max(1, plot.Width()));
    const int side = leftAxis_.Space(canvas, std::max(1, plot.Height()));
    // Each pass starts again from the full area, so space is not taken off twice; only the lengths
    // given to Space come from the pass before.
    plot = area;
    if (bottomAxis_.OtherSide())
      plot.Top += across;
    else
      plot.Bottom -= across;
    if (leftAxis_.OtherSide())
      plot.Right -= side;
    else
      plot.Left += side;
    // The end labels of the bottom axis reach past the plot's right edge,
    // those of the left axis past its top (the margin takes some of it).
    plot.Right -= std::max(0, bottomAxis_.LabelOverhang(canvas) - kMargin);
    // Only what exceeds the margin is taken: a label reaching 14 pixels past the edge costs 14 - 8
    // = 6.
    plot.Top += std::max(0, leftAxis_.LabelOverhang(canvas) - kMargin);
    // Keeps the plot at least one pixel wide and high when the labels need more room than there
    // is.
    if (plot.Right < plot.Left + 1)
      plot.Right = plot.Left + 1;
    if (plot.Bottom < plot.Top + 1)
      plot.Bottom = plot.Top + 1;
  }
  chartRect_ = plot;
  // Right and Bottom lie just outside the plot, so the axes end one pixel earlier: a plot from 40
  // to 340 has its bottom axis from 40 to 339, and CalcLabels gets the distance, 299.
  bottomAxis_.SetPositions(plot.Left, plot.Right - 1, bottomAxis_.OtherSide() ? plot.Top : plot.Bottom - 1);
  leftAxis_.SetPositions(plot.Top, plot.Bottom - 1, leftAxis_.OtherSide() ? plot.Right - 1 : plot.Left);
  bottomAxis_.CalcLabels(canvas, plot.Width() - 1);
  leftAxis_.CalcLabels(canvas, plot.Height() - 1);

  // The back wall: white inside a grey frame, then the grid.
  canvas->Pen()->SetStyle(psSolid);
  canvas->Pen()->SetWidth(1);
  canvas->Pen()->SetMode(pmCopy);
  canvas->Pen()->SetColor(clGray);
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(clWhite);
  canvas->Rectangle(plot);
  bottomAxis_.DrawGrid(canvas, plot);
  leftAxis_.DrawGrid(canvas, plot);

  // The DC keeps its own objects across the saved state, so the canvas
  // gives them back first and selects its own again inside.
  canvas->Refresh();
  HDC dc = canvas->Handle();
  const int saved = SaveDC(dc);
  // Confines the values to the plot. The axes and legend lie partly or wholly outside it and are
  // drawn once the clip is gone.
  IntersectClipRect(dc, plot.Left, plot.Top, plot.Right, plot.Bottom);
  for (TChartSeries* s : series_)
    if (s->Active())
      s->DrawValues(canvas);
  RestoreDC(dc, saved);
  // RestoreDC has already put the DC's own objects back; this makes the canvas forget its
  // selections, so that the axes select theirs again.
  canvas->Refresh();

  bottomAxis_.Draw(canvas);
  leftAxis_.Draw(canvas);
  DrawLegend(canvas, legendArea, false);
  if (OnAfterDraw)
    OnAfterDraw(this);
}

}  // namespace vcl
