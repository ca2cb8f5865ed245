// The plot layer's geometry: ticks, mapping, thinning, label hiding, event
// groups and icons, stacking of several traces, and the rendered image.
#include <gtest/gtest.h>

#include <cmath>

#include "MfcTraceRenderer/CEventMark.h"
#include "MfcTraceRenderer/CPlotCurve.h"
#include "MfcTraceRenderer/CSorDataPlot.h"
#include "MfcTraceRenderer/CTraceCurve.h"
#include "MfcTraceRenderer/ComputeTicks.h"
#include "MfcTraceRenderer/EventIcon.h"
#include "MfcTraceRenderer/MfcTraceRenderer.h"
#include "MfcTraceRenderer/TraceSpan.h"
#include "ReportTestTraces.h"
#include "sor/TLenUnit.h"
#include "tracereport/EventGroups.h"

using namespace treport;
using reporttest::AddEvent;
using reporttest::SyntheticTrace;

namespace {

// The number n passed to ComputeTicks, the range, and the ticks expected. The number only guides
// the step and is not the count returned: 10 over 0 to 10 gives step 2 and six ticks.
struct TicksCase {
  unsigned n;
  double lo;
  double hi;
  std::vector<double> ticks;
};

TEST(PlotTicks, RoundValuesAsTheRulerNeedsThem)
{
  const TicksCase cases[] = {
      {10, 0, 10, {0, 2, 4, 6, 8, 10}},
      {5, -1.3, 12.7, {0, 5, 10}},
      {8, -60, 0, {-60, -50, -40, -30, -20, -10, 0}},
      {1, 0, 10, {0}},
      {0, 0, 10, {}},
      {5, 3, 3, {}},   // no range: no ticks, no division by zero
      {5, 4, -4, {}},  // reversed
  };
  for (const TicksCase& c : cases) {
    const std::vector<double> ticks = ComputeTicks(c.n, c.lo, c.hi);
    // The sizes must agree before the loop indexes both lists. The message names the case, since
    // all of them share this one line.
    ASSERT_EQ(ticks.size(), c.ticks.size()) << c.n << " " << c.lo << " " << c.hi;
    for (size_t i = 0; i < ticks.size(); ++i) {
      EXPECT_NEAR(ticks[i], c.ticks[i], 1e-9);
    }
  }
}

// A plot that has been drawn once, onto a throwaway bitmap, so that its mapping between values and
// pixels can be queried. The drawing itself is discarded; only the geometry set up by Draw is of
// interest.
class DrawnPlot : public Plot {
public:
  DrawnPlot(const PlotWindow& w, RECT r)
  {
    HDC dc = CreateCompatibleDC(nullptr);
    // A side of zero is raised to one pixel so that a usable bitmap is created even for an empty
    // rectangle.
    HBITMAP bitmap = CreateCompatibleBitmap(dc, std::max<LONG>(r.right, 1), std::max<LONG>(r.bottom, 1));
    HGDIOBJ old = SelectObject(dc, bitmap);
    Draw(dc, r, w);
    // GDI does not delete a bitmap while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
};

TEST(PlotMapping, LevelsGrowUpwardAndAFlatWindowDoesNotDivideByZero)
{
  // The window is given as left, bottom, right, top: 0 to 10 across and -10 to 0 in level. On 100
  // by 50 pixels the point (5, -5) falls in the middle, at (50, 25), and the top level 0 is pixel
  // row 0.
  const DrawnPlot plot(PlotWindow{0, -10, 10, 0}, RECT{0, 0, 100, 50});
  EXPECT_EQ(plot.MapPoint(0, 0).x, 0);
  EXPECT_EQ(plot.MapPoint(0, 0).y, 0);
  EXPECT_EQ(plot.MapPoint(5, -5).x, 50);
  EXPECT_EQ(plot.MapPoint(5, -5).y, 25);
  EXPECT_EQ(plot.MapPoint(10, -10).y, 50);
  // Both ranges are zero here. Positions then map to 0 and the scale is 0, with no infinite or
  // undefined value.
  const DrawnPlot flat(PlotWindow{3, -7, 3, -7}, RECT{0, 0, 100, 50});
  EXPECT_EQ(flat.MapX(3), 0);
  EXPECT_EQ(flat.MapY(-7), 0);
  EXPECT_EQ(flat.PixelsPerDb(), 0.0f);
}

// A provider of given points, all of them visible.
class FixedProvider : public CPlotCurveDataProvider {
public:
  FixedProvider(const TSorData& trace, std::vector<CurvePoint> points) : CPlotCurveDataProvider(trace)
  {
    _points = std::move(points);
  }
  std::pair<int, int> GetIndexRange(const PlotWindow&) const override
  {
    // The last index is inclusive, hence the -1; without points the range is 0 to -1, which is
    // empty. The window is ignored, so the tests alone decide which points count as visible.
    return {0, static_cast<int>(_points.size()) - 1};
  }
};

// Runs points through the curve's conversion to device pixels, where thinning takes place, and
// returns the result without drawing the curve.
std::vector<POINT> CurvePoints(const TSorData& trace, std::vector<CurvePoint> points, const PlotWindow& w, RECT r)
{
  CPlotCurve curve(std::make_unique<FixedProvider>(trace, std::move(points)), 0xFF0000, 0, 0);
  const DrawnPlot plot(w, r);
  return curve.BuildDevicePoints(plot);
}

TEST(PlotCurve, AsManyPointsAsColumnsAreNotThinnedOneMoreIs)
{
  TSorData trace;
  trace.CreateBlocks();
  std::vector<CurvePoint> ten;
  for (int i = 0; i < 10; ++i) {
    ten.push_back(CurvePoint{static_cast<float>(i), static_cast<float>(-i % 3)});
  }
  const PlotWindow w{0, -3, 10, 1};
  // The rectangle is 10 pixels wide, so ten points are exactly one per column and must come
  // through unchanged. The eleventh point below tips the count over the width.
  EXPECT_EQ(CurvePoints(trace, ten, w, RECT{0, 0, 10, 40}).size(), 10u);
  std::vector<CurvePoint> eleven = ten;
  eleven.push_back(CurvePoint{10.0f, -1.0f});
  const std::vector<POINT> thinned = CurvePoints(trace, eleven, w, RECT{0, 0, 10, 40});
  // The first point, then two per completed column at consecutive x.
  ASSERT_EQ(thinned.size() % 2, 1u);
  ASSERT_GE(thinned.size(), 3u);
  for (size_t i = 1; i + 1 < thinned.size(); i += 2) {
    EXPECT_EQ(thinned[i].x, thinned[i + 1].x);
    // After the single first point the pairs sit at indices 1 and 2, 3 and 4, and so on. Integer
    // division turns 1 into 0 and 3 into 1, so each pair lies one pixel to the right of the one
    // before.
    EXPECT_EQ(thinned[i].x, thinned[0].x + static_cast<LONG>(i / 2));
  }
}

TEST(PlotCurve, ThinnedColumnPutsTheLaterExtremeSecond)
{
  TSorData trace;
  trace.CreateBlocks();
  // 40 points over 2 columns: in column 0 the minimum comes first and the
  // maximum last, in column 1 the other way round.
  std::vector<CurvePoint> points;
  // With x = i / 20, points 0 to 19 fall in column 0 and 20 to 39 in column 1; point 40, at x = 2,
  // lies past both. The spikes sit at 3 and 18 and at 23 and 38, well inside their columns.
  for (int i = 0; i <= 40; ++i) {
    float y = -5.0f;
    if (i == 3)
      y = -9.0f;
    if (i == 18)
      y = -1.0f;
    if (i == 23)
      y = -0.5f;
    if (i == 38)
      y = -9.5f;
    points.push_back(CurvePoint{static_cast<float>(i) / 20.0f, y});
  }
  const PlotWindow w{0, -10, 2, 0};
  const std::vector<POINT> p = CurvePoints(trace, points, w, RECT{0, 0, 2, 100});
  // One first point and two pairs make five. Indices 1 and 2 belong to column 0, and 3 and 4 to
  // column 1. A fixed order within the pairs would fail one of the two checks below.
  ASSERT_GE(p.size(), 5u);
  // Lower levels lie lower on the screen (larger y).
  EXPECT_GT(p[1].y, p[2].y) << "maximum after minimum: minimum first";
  EXPECT_LT(p[3].y, p[4].y) << "minimum last: maximum first";
}

TEST(PlotCurve, OneVisiblePointIsOnePixel)
{
  TSorData trace;
  trace.CreateBlocks();
  EXPECT_EQ(CurvePoints(trace, {CurvePoint{1.0f, -2.0f}}, PlotWindow{0, -4, 2, 0}, RECT{0, 0, 20, 20}).size(), 1u);
}

TEST(EventGroupsTest, ExtentsJoinEventsAndEarlierPositionsSplit)
{
  auto trace = SyntheticTrace("short-1550-noisy");
  AddEvent(*trace, 1.0, "1F9999", 100, -45000, 300, 0.05);
  AddEvent(*trace, 1.02, "1F9999", 50, -50000, 300, 0.0);  // inside the first one's extent
  AddEvent(*trace, 0.5, "0F9999", 50);                     // earlier: a group of its own
  AddEvent(*trace, 3.0, "0F9999", 50);
  const EventGroups groups(*trace);
  // Events are taken in the order stored, not sorted by position: 1.0 and 1.02 form the first
  // group, 0.5 the second and 3.0 the third.
  ASSERT_EQ(groups.GetGroupsCount(), 3);
  EXPECT_EQ(groups.GetGroupSize(0), 2);
  EXPECT_EQ(groups.Count(0), 3);
  EXPECT_EQ(groups.Count(1), 4);
  EXPECT_EQ(groups.Count(2), 1);
}

TEST(EventMarks, GroupsBeforeTheStartGetNoMarkAndOnlyTheLastShowsItsDistance)
{
  auto trace = SyntheticTrace("short-1550-noisy");
  AddEvent(*trace, -0.5, "1F9999", 100);  // before the start of the fibre
  AddEvent(*trace, 2.0, "1F9999", 100, -45000, 300, 0.1);
  AddEvent(*trace, 2.05, "0F9999", 100);
  AddEvent(*trace, 4.0, "1E9999", 100);
  TLenUnit units;
  CTraceCurve curve(*trace, units);
  const auto& marks = curve.Marks();
  // Four events but three marks, as the one at -0.5 gets none. Numbering starts at 0 with the
  // event at 2.0; the one at 2.05 joins its group and shows a star, and the one at 4.0 is 1.
  ASSERT_EQ(marks.size(), 3u);
  EXPECT_EQ(marks[0]->Label(), u"0");
  EXPECT_EQ(marks[1]->Label(), u"*");
  EXPECT_EQ(marks[2]->Label(), u"1");
  EXPECT_FALSE(marks[0]->ShowDistance());
  EXPECT_FALSE(marks[1]->ShowDistance());
  EXPECT_TRUE(marks[2]->ShowDistance());
  CEventsIconsBar bar(*trace);
  const DrawnPlot plot(PlotWindow{-1, -40, 5, 0}, RECT{0, 0, 600, 200});
  const auto icons = bar.Layout(plot);
  // Icons are placed per group and not per event, so the pair at 2.0 and 2.05 shares one.
  ASSERT_EQ(icons.size(), 2u);
  // Event index 1 is the one at 2.0, because the event before the start still occupies index 0.
  // The icon is centred on it, 17 being half of 34, and its lower edge rests on the bottom of the
  // 200 pixel plot.
  EXPECT_EQ(icons[0].x, plot.MapX(static_cast<float>(trace->TimeToDistance(trace->KeyEvents->Events.At(1)->EPT))) - 17);
  EXPECT_EQ(icons[0].y, 200 - 34);
}

TEST(EventMarks, OverlappingLabelsAreHiddenEveryOther)
{
  TLenUnit units;
  const int cx = MeasureText(u"0").cx;
  // The plot below maps 100 units to 100 pixels, so gap is a distance in pixels too. It is the
  // text width times 1.25, cut to an integer, and a label exactly that far from its neighbour
  // still counts as overlapping.
  const float gap = static_cast<float>(std::max(1, static_cast<int>(1.25 * cx)));  // touches: hidden
  std::vector<std::unique_ptr<CEventMark>> marks;
  for (int i = 0; i < 3; ++i) {
    marks.push_back(std::make_unique<CEventMark>(10.0f + gap * static_cast<float>(i), -1.0f, u"0", units));
  }
  const DrawnPlot plot(PlotWindow{0, -10, 100, 0}, RECT{0, 0, 100, 50});
  HideOverlappingLabels(plot, marks);
  EXPECT_TRUE(marks[0]->ShowLabel());
  EXPECT_FALSE(marks[1]->ShowLabel());
  // The third label is measured against the last one shown, not against the hidden second. It is
  // two gaps from the first and so stays visible.
  EXPECT_TRUE(marks[2]->ShowLabel());
  std::vector<std::unique_ptr<CEventMark>> apart;
  apart.push_back(std::make_unique<CEventMark>(10.0f, -1.0f, u"0", units));
  // One pixel more than the limit is enough for the neighbour to be shown.
  apart.push_back(std::make_unique<CEventMark>(10.0f + gap + 1.0f, -1.0f, u"0", units));
  HideOverlappingLabels(plot, apart);
  EXPECT_TRUE(apart[1]->ShowLabel());
}

TEST(EventIcons, ShapeByCodeAndLoss)
{
  const struct {
    const char* code;
    int16_t loss;
    int shape;
  } cases[] = {
      {"0F9999", -120, 2}, {"0F9999", 0, 3}, {"1F9999", 0, 1}, {"0E9999", 0, 6},
      {"1E9999", 0, 5},    {"2D9999", 0, 5}, {"1O9999", 0, 4}, {"0O9999", -5, 4},
  };
  for (const auto& c : cases) {
    TSorBlockKeyEvents1E e;
    e.EC = c.code;
    e.EL = c.loss;
    EXPECT_EQ(GetEventIconShape(e).number, c.shape) << c.code << " " << c.loss;
  }
}

TEST(TraceSpanTest, UnresolvableReferencesFallBackToTheWholeTrace)
{
  auto trace = SyntheticTrace("short-1550-noisy");
  AddEvent(*trace, 1.0, "1F9999", 100);
  AddEvent(*trace, 3.0, "1E9999", 100);
  trace->ZRVParameters->SpanBegin = {12, 1, 1};  // type 1 needs value 0
  trace->ZRVParameters->SpanEnd = {12, 5, 3};    // no event 5
  // Neither reference resolves, so the view covers the whole trace and the reference position is
  // 0. The end position still comes from the last event, not from the last data point.
  const TraceSpan s = ComputeTraceSpan(*trace);
  EXPECT_FLOAT_EQ(s.startTime, static_cast<float>(trace->GetStartTime()));
  EXPECT_EQ(s.referencePosition, 0);
  EXPECT_EQ(s.endPosition, trace->KeyEvents->Events.At(1)->EPT);
  EXPECT_FLOAT_EQ(s.viewEndTime, static_cast<float>(trace->GetEndTime()));
  // Now the begin reference points at event 0. With LMT set to "LS" the reference is taken from
  // ML2, and the offset of 77 proves that EPT was not used instead.
  trace->ZRVParameters->SpanBegin = {12, 0, 3};
  trace->KeyEvents->Events.At(0)->LMT = "LS";
  trace->KeyEvents->Events.At(0)->ML2 = trace->KeyEvents->Events.At(0)->EPT + 77;
  EXPECT_EQ(ComputeTraceSpan(*trace).referencePosition, trace->KeyEvents->Events.At(0)->EPT + 77);
}

TEST(SeveralTracesPlot, EqualReferencesAreStackedFourDbApart)
{
  std::vector<std::unique_ptr<TSorData>> owned;
  std::vector<const TSorData*> traces;
  for (int i = 0; i < 4; ++i) {
    owned.push_back(SyntheticTrace("short-1550-noisy"));
    AddEvent(*owned.back(), 1.0, "1F9999", 100);
    AddEvent(*owned.back(), 4.0, "1E9999", 100);
    traces.push_back(owned.back().get());
  }
  // The plot is built from raw pointers, and owned keeps the traces alive for it.
  const CSorDataPlot plot(traces);
  ASSERT_EQ(plot.Spans().size(), 4u);
  for (int i = 0; i < 4; ++i) {
    // The four traces are identical, so without a shift they would cover one another. The expected
    // shifts are 0, 4, 8 and 12.
    EXPECT_NEAR(plot.Spans()[static_cast<size_t>(i)].levelShift, 4.0f * static_cast<float>(i), 1e-4);
  }
  // Without a second resolvable reference nothing is shifted.
  owned[1]->ZRVParameters->SpanBegin = {12, 0, 7};
  const CSorDataPlot unshifted(std::vector<const TSorData*>{traces[0], traces[1]});
  // This plot has to be built anew after the change to trace 1, because its spans are read from
  // the traces given to the constructor.
  EXPECT_EQ(unshifted.Spans()[1].levelShift, 0.0f);
}

TEST(Renderer, ImageIsRgbTopDownWithTheWindowAsMetrics)
{
  auto trace = SyntheticTrace("short-1550-noisy");
  TLenUnit units;
  MfcTraceRenderer renderer;
  RenderedTrace r;
  renderer.RenderTrace(300, 200, true, *trace, units, r);
  ASSERT_TRUE(r.hasMetrics);
  ASSERT_EQ(r.image.GetData().size(), 300u * 200u * 3u);
  EXPECT_NEAR(r.metrics[0], trace->TimeToDistance(trace->GetStartTime()), 1e-4);
  EXPECT_NEAR(r.metrics[1], trace->TimeToDistance(trace->GetEndTime()), 1e-4);
  // Entries 4 and 5 are a tenth of the horizontal and of the vertical range: 0 and 1 hold the ends
  // across, 2 and 3 those of the level.
  EXPECT_DOUBLE_EQ(r.metrics[4], (r.metrics[1] - r.metrics[0]) / 10);
  EXPECT_DOUBLE_EQ(r.metrics[5], (r.metrics[3] - r.metrics[2]) / 10);
  // The curve is blue: red 0, green 0, blue 255 in that byte order.
  size_t blue = 0;
  size_t red = 0;
  const std::vector<uint8_t>& px = r.image.GetData();
  for (size_t i = 0; i < px.size(); i += 3) {
    blue += px[i] == 0 && px[i + 1] == 0 && px[i + 2] == 255;
    red += px[i] == 255 && px[i + 1] == 0 && px[i + 2] == 0;
  }
  // The image is 300 pixels wide, so the curve must give more than one pure blue pixel per column
  // on average. Windows bitmaps store blue first; if the bytes were not swapped, the curve would
  // be counted as red.
  EXPECT_GT(blue, 300u);
  EXPECT_EQ(red, 0u);
}

TEST(Renderer, TracesWithoutPointsOrWithFlatLevelsStillRender)
{
  TLenUnit units;
  MfcTraceRenderer renderer;
  TSorData empty;
  empty.CreateBlocks();
  RenderedTrace r;
  renderer.RenderTrace(120, 80, true, empty, units, r);
  EXPECT_EQ(r.image.GetData().size(), 120u * 80u * 3u);
  auto flat = SyntheticTrace("short-1550-noisy");
  // With all levels equal the vertical range could collapse to zero. The image must still have its
  // full size, and the vertical step in entry 5 must remain finite.
  std::fill(flat->DataPoints->Levels.begin(), flat->DataPoints->Levels.end(), -10.0f);
  renderer.RenderTrace(120, 80, true, *flat, units, r);
  EXPECT_EQ(r.image.GetData().size(), 120u * 80u * 3u);
  EXPECT_TRUE(std::isfinite(r.metrics[5]));
  // The trace without points is mixed with a flat one, so the common range has to be found
  // although one of them contributes no levels.
  renderer.RenderTraces(120, 80, true, {flat.get(), &empty}, units, r);
  EXPECT_EQ(r.image.GetData().size(), 120u * 80u * 3u);
  renderer.RenderBidir(120, 80, true, *flat, empty, units, r);
  EXPECT_EQ(r.image.GetData().size(), 120u * 80u * 3u);
}

}  // namespace
