// The chart drawn into bitmaps without a window: axis ranges, label steps
// and texts for spans of minutes, hours and days, value-to-pixel mapping,
// turned labels, series points and markers, and a picture to look at.
#include <gtest/gtest.h>

#include "vcl_print.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "vcl/Chart.h"
#include "vcl/DateTime.h"
#include "vcl/Exception.h"
#include "vcl/Graphics.h"
#include "vcl/TApplication.h"

using namespace vcl;

namespace {

// A TDateTime counts in days, so a minute is 1/1440. day + 600 * kMinute is 10:00 on that day.
constexpr double kMinute = 1.0 / 1440.0;

// Uses ./artifacts when PROJECT_BINARY_DIR is not set, and creates missing folders on the way. A
// failure to create them throws.
std::filesystem::path ArtifactsFolder()
{
  const char* bin = std::getenv("PROJECT_BINARY_DIR");
  std::filesystem::path p = std::filesystem::path(bin ? bin : ".") / "artifacts";
  std::filesystem::create_directories(p);
  return p;
}

// A chart with one line series, drawn into a bitmap of its own.
struct ChartOnBitmap {
  // The chart is the owner of the series and frees it. Ownership alone does not put the series
  // into the chart; SetParentChart does. Title and legend are taken out so that the plot rectangle
  // depends on the axes alone.
  ChartOnBitmap(int width, int height)
  {
    chart = std::make_unique<TChart>(nullptr);
    series = new TLineSeries(chart.get());
    series->SetParentChart(chart.get());
    chart->Title()->Text()->Clear();
    chart->Legend()->SetVisible(false);
    bitmap.SetSize(width, height);
  }
  // The tests call this after each change and before they read automatic ranges, labels or pixel
  // positions, because those follow from the last layout.
  void Draw() { chart->Draw(bitmap.Canvas(), Rect(0, 0, bitmap.Width(), bitmap.Height())); }
  // The pixel as 0x00RRGGBB with the top byte cleared, so red is 0xFF0000 here. Coordinates are
  // not checked and must lie inside the bitmap.
  uint32_t Px(int x, int y) { return bitmap.Bits()[static_cast<size_t>(y) * bitmap.Width() + x] & 0xFFFFFF; }

  std::unique_ptr<TChart> chart;
  // Not owned here: it is valid only as long as the chart lives.
  TLineSeries* series;
  TBitmap bitmap;
};

std::vector<UnicodeString> Texts(const TChartAxis* axis) { return axis->LabelTexts(); }

}  // namespace

TEST(TChartSeries, PointsKeepTheirXOrderAndEveryListItsPlace)
{
  TChart chart(nullptr);
  TLineSeries* series = new TLineSeries(&chart);
  series->SetParentChart(&chart);
  // AddXY returns the index at which the point landed. The x values grow as 10, then 5 10, then 5
  // 10 10, then 5 7 10 10, which gives 0, 0, 2 and 1.
  EXPECT_EQ(series->AddXY(10, 1, u"a"), 0);
  EXPECT_EQ(series->AddXY(5, 2, u"b", clLime), 0);
  EXPECT_EQ(series->AddXY(10, 3, u"c"), 2);  // after the equal value
  EXPECT_EQ(series->AddXY(7, 4), 1);
  ASSERT_EQ(series->Count(), 4);
  // The expected y values and labels are in x order, not in the order of the calls: all lists must
  // shift together on an insertion. The point added without a label has an empty one.
  const double xs[] = {5, 7, 10, 10}, ys[] = {2, 4, 1, 3};
  const char16_t* labels[] = {u"b", u"", u"a", u"c"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(series->XValues()->Value(i), xs[i]) << i;
    EXPECT_EQ(series->YValues()->Value(i), ys[i]) << i;
    EXPECT_EQ(series->XLabel(i), UnicodeString(labels[i])) << i;
  }
  // The first series of a chart takes the first palette colour; a point's
  // own colour stays its own.
  EXPECT_EQ(series->SeriesColor(), clRed);
  EXPECT_EQ(series->ValueColor(0), clLime);
  EXPECT_EQ(series->ValueColor(1), clRed);
  EXPECT_EQ(series->YValues()->MinValue(), 1);
  EXPECT_EQ(series->YValues()->MaxValue(), 4);

  series->YValues()->SetOrder(loNone);
  series->XValues()->SetOrder(loNone);
  EXPECT_EQ(series->AddXY(1, 9), 4);  // unordered: appended
  // Removing the point at x = 5 moves the one at 7 to the front and leaves four points, so index 4
  // is now the first one out of range.
  series->Delete(0);
  EXPECT_EQ(series->XValues()->Value(0), 7);
  EXPECT_THROW(series->Delete(4), EListError);
  EXPECT_THROW(series->XValues()->Value(-1), EListError);
  EXPECT_THROW(series->XLabel(9), EListError);
  series->Clear();
  EXPECT_EQ(series->Count(), 0);
  // Only a y value is given; the first point of an emptied series gets x = 0.
  EXPECT_EQ(series->Add(3.5), 0);
  EXPECT_EQ(series->XValues()->Value(0), 0);
}

TEST(TChartSeries, SeriesAndChartLetEachOtherGo)
{
  auto chart = std::make_unique<TChart>(nullptr);
  // The series belong to this component and not to the chart, so they outlive the chart when it is
  // reset below.
  TComponent owner(nullptr);
  auto* first = new TLineSeries(&owner);
  auto* second = new TFastLineSeries(&owner);
  chart->AddSeries(first);
  second->SetParentChart(chart.get());
  chart->AddSeries(first);  // already there
  ASSERT_EQ(chart->SeriesCount(), 2);
  // The second series in the chart takes the second palette colour; adding the first one again
  // neither lists it twice nor uses up a colour.
  EXPECT_EQ(second->SeriesColor(), clGreen);
  // A deleted series must leave the chart's list by itself, and the ones behind it move up, so
  // index 1 no longer exists.
  delete first;
  ASSERT_EQ(chart->SeriesCount(), 1);
  EXPECT_EQ(chart->Series(0), second);
  EXPECT_THROW(chart->Series(1), EListError);
  // Moving to another chart leaves the first.
  TChart other(nullptr);
  second->SetParentChart(&other);
  EXPECT_EQ(chart->SeriesCount(), 0);
  EXPECT_EQ(other.Series(0), second);
  other.RemoveSeries(second);
  EXPECT_EQ(second->ParentChart(), nullptr);
  second->SetParentChart(chart.get());
  // The chart goes first here. It has to clear the link in its series, which would otherwise point
  // to freed memory.
  chart.reset();
  EXPECT_EQ(second->ParentChart(), nullptr);
  // The argument adds a point and then yields index 0 whatever AddXY returns, so the position is
  // asked for a point that exists.
  EXPECT_EQ(second->CalcXPos(0 * second->AddXY(1, 1)), 0);  // no chart: no position
}

TEST(TChartAxis, AutomaticRangeFollowsTheDataAndFixedRangeStays)
{
  ChartOnBitmap c(500, 300);
  // The y values rise while the x values are out of order, so the range has to come from the
  // smallest and largest value, not from the first and last point added.
  c.series->AddXY(3, -4);
  c.series->AddXY(9, 12);
  c.series->AddXY(5, 30);
  c.Draw();
  EXPECT_EQ(c.chart->BottomAxis()->Minimum(), 3);
  EXPECT_EQ(c.chart->BottomAxis()->Maximum(), 9);
  EXPECT_EQ(c.chart->LeftAxis()->Minimum(), -4);
  EXPECT_EQ(c.chart->LeftAxis()->Maximum(), 30);

  // The limits are swapped into order, and setting them turns the automatic range off for this
  // axis only.
  c.chart->LeftAxis()->SetMinMax(100, -20);  // given the wrong way round
  EXPECT_FALSE(c.chart->LeftAxis()->Automatic());
  // 500 lies far above the fixed left axis and must not stretch it, while x = 11 still extends the
  // automatic bottom axis.
  c.series->AddXY(11, 500);
  c.Draw();
  EXPECT_EQ(c.chart->LeftAxis()->Minimum(), -20);
  EXPECT_EQ(c.chart->LeftAxis()->Maximum(), 100);
  EXPECT_EQ(c.chart->BottomAxis()->Maximum(), 11);

  // An inactive series does not count; a single value is widened by one.
  c.series->SetActive(false);
  // Owned by the chart through the constructor argument, so the test does not delete it.
  TLineSeries* lone = new TLineSeries(c.chart.get());
  lone->SetParentChart(c.chart.get());
  lone->AddXY(4, 0);
  c.chart->LeftAxis()->SetAutomatic(true);
  c.Draw();
  // The reported range stays 4 to 4. The widening shows only in the mapping below, where 3 falls
  // on the start of the axis and 5 on its end.
  EXPECT_EQ(c.chart->BottomAxis()->Minimum(), 4);
  EXPECT_EQ(c.chart->BottomAxis()->Maximum(), 4);
  const TChartAxis* bottom = c.chart->BottomAxis();
  EXPECT_EQ(bottom->CalcPosValue(3), bottom->IStartPos());
  EXPECT_EQ(bottom->CalcPosValue(5), bottom->IEndPos());
}

TEST(TChartAxis, ValuesMapOntoThePlotAndBack)
{
  ChartOnBitmap c(600, 400);
  // With fixed ranges the mapping can be checked even though the series has no points yet.
  c.chart->BottomAxis()->SetMinMax(0, 100);
  c.chart->LeftAxis()->SetMinMax(-20, 100);
  c.Draw();
  // The right and bottom of the plot are exclusive, so the axes end at Right - 1 and Bottom - 1.
  const TRect plot = c.chart->ChartRect();
  TChartAxis* bottom = c.chart->BottomAxis();
  TChartAxis* left = c.chart->LeftAxis();
  EXPECT_EQ(bottom->IStartPos(), plot.Left);
  EXPECT_EQ(bottom->IEndPos(), plot.Right - 1);
  EXPECT_EQ(bottom->PosAxis(), plot.Bottom - 1);
  EXPECT_EQ(left->PosAxis(), plot.Left);
  EXPECT_EQ(bottom->CalcPosValue(0), plot.Left);
  EXPECT_EQ(bottom->CalcPosValue(100), plot.Right - 1);
  // Positions are whole pixels, so the middle may be off by half a pixel through rounding.
  EXPECT_NEAR(bottom->CalcPosValue(50), (plot.Left + plot.Right - 1) / 2.0, 0.5);
  // Upwards on the left axis.
  EXPECT_EQ(left->CalcPosValue(-20), plot.Bottom - 1);
  EXPECT_EQ(left->CalcPosValue(100), plot.Top);
  // The way back can only be as exact as a pixel. The tolerance is the value one pixel stands for:
  // with a span of 120 on an axis of 300 pixels that is 0.4.
  EXPECT_NEAR(left->CalcPosPoint(left->CalcPosValue(40)), 40, 120.0 / left->IAxisSize());
  EXPECT_NEAR(bottom->CalcPosPoint(bottom->CalcPosValue(37)), 37, 100.0 / bottom->IAxisSize());

  // The series' conversions are the axes'.
  c.series->AddXY(25, 10);
  c.Draw();
  EXPECT_EQ(c.series->CalcXPos(0), bottom->CalcPosValue(25));
  EXPECT_EQ(c.series->CalcYPos(0), left->CalcPosValue(10));

  // The bottom axis on the other side lies along the plot's top.
  bottom->SetOtherSide(true);
  // The new side takes effect with the next layout. The labels then need room above the plot,
  // which moves its top down.
  c.Draw();
  EXPECT_EQ(bottom->PosAxis(), c.chart->ChartRect().Top);
  EXPECT_GT(c.chart->ChartRect().Top, plot.Top);
}

TEST(TChartAxis, LabelStepsAndTextsForSpansOfTime)
{
  // Midnight, so that minutes added to it read directly as a time of day: 590 is 09:50 and 650 is
  // 10:50.
  const TDateTime day = EncodeDate(2024, 3, 15);
  // One row per axis set-up. An increment of 0 leaves the step to the axis, and an empty format
  // leaves the label text to it. The step is in days, like the range.
  struct Case {
    const char* what;
    double min, max, increment;
    int angle;
    UnicodeString format;
    std::vector<const char16_t*> texts;  // empty: checked by rule below
    double step;
  };
  // Both ends of a range get a label when they fall on a step: ten minutes by two give six labels,
  // not five. The last row gets one label per midnight, four for three days.
  const Case cases[] = {
      {"ten minutes by two",
       day + 600 * kMinute,
       day + 610 * kMinute,
       2 * kMinute,
       0,
       u"",
       {u"10:00", u"10:02", u"10:04", u"10:06", u"10:08", u"10:10"},
       2 * kMinute},
      {"fifty minutes by ten, turned",
       day + 600 * kMinute,
       day + 650 * kMinute,
       10 * kMinute,
       90,
       u"hh:nn:ss",
       {u"10:00:00", u"10:10:00", u"10:20:00", u"10:30:00", u"10:40:00", u"10:50:00"},
       10 * kMinute},
      {"half an hour by five, from an odd start",
       day + 590 * kMinute,
       day + 620 * kMinute,
       5 * kMinute,
       90,
       u"",
       {u"09:50", u"09:55", u"10:00", u"10:05", u"10:10", u"10:15", u"10:20"},
       5 * kMinute},
      {"three days automatic with dates",
       day,
       day + 3,
       0,
       0,
       u"dd.mm.yyyy",
       {u"15.03.2024", u"16.03.2024", u"17.03.2024", u"18.03.2024"},
       1.0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Wide enough for the labels to fit at the requested increment; on a narrower chart the step
    // could grow.
    ChartOnBitmap c(900, 500);
    // Marks the x values as dates, so that the axis labels are written as dates and times and not
    // as plain numbers.
    c.series->XValues()->SetDateTime(true);
    TChartAxis* axis = c.chart->BottomAxis();
    axis->SetMinMax(k.min, k.max);
    axis->SetIncrement(k.increment);
    axis->SetLabelsAngle(k.angle);
    axis->SetDateTimeFormat(k.format);
    c.Draw();
    // The tolerance is in days; 1e-9 is less than a tenth of a millisecond.
    EXPECT_NEAR(axis->LabelStep(), k.step, 1e-9);
    std::vector<UnicodeString> want(k.texts.begin(), k.texts.end());
    EXPECT_EQ(Texts(axis), want);
  }
}

TEST(TChartAxis, CrowdedLabelsTakeAWholeMultipleOfTheIncrement)
{
  // A whole day by ten minutes cannot show 145 labels side by side: the
  // step grows to a multiple of ten minutes at which they fit.
  const TDateTime day = EncodeDate(2024, 3, 15);
  for (int angle : {0, 90}) {
    SCOPED_TRACE(angle);
    ChartOnBitmap c(903, 518);
    c.series->XValues()->SetDateTime(true);
    TChartAxis* axis = c.chart->BottomAxis();
    // Ends one millisecond before the next midnight, as a day has 86400000 of them, so that
    // midnight itself is outside the range.
    axis->SetMinMax(day, day + 1 - 1.0 / 86400000.0);
    axis->SetIncrement(10 * kMinute);
    axis->SetLabelsAngle(angle);
    c.Draw();
    const double step = axis->LabelStep();
    const double ratio = step / (10 * kMinute);
    EXPECT_NEAR(ratio, std::round(ratio), 1e-6);
    // As the ratio is a whole number, more than 1.5 means at least twice the increment: the step
    // really has grown.
    EXPECT_GT(ratio, 1.5);
    // Neighbours keep apart: the extent along the axis of the widest label.
    TBitmap probe;
    // The bitmap only lends its canvas for measuring with the font of the axis; nothing is drawn
    // on it.
    probe.SetSize(10, 10);
    probe.Canvas()->Font()->Assign(axis->LabelsFont());
    // Turned by 90 degrees, a label takes up its text height along the axis and not its width.
    const int along = angle == 0 ? probe.Canvas()->TextWidth(u"00:00") : probe.Canvas()->TextHeight(u"00:00");
    // The range is one day long but for a millisecond, so a step in days is also the share of the
    // axis it covers.
    const double stepPixels = step * axis->IAxisSize();
    // At least four pixels must remain between neighbouring labels.
    EXPECT_GE(stepPixels, along + 4);
    // One candidate step smaller (the previous multiple in the steps of a
    // date-time axis) would not have fitted.
    const double smaller[] = {10, 15, 30, 60, 120, 180, 360, 720};
    double previous = 0;
    for (double m : smaller)
      if (m * kMinute < step - 1e-9 && std::fmod(m, 10) == 0)
        previous = m * kMinute;
    // Zero means that no smaller candidate was found and there is nothing to compare.
    if (previous > 0) {
      EXPECT_LT(previous * axis->IAxisSize(), along + 4);
    }
    ASSERT_FALSE(Texts(axis).empty());
    EXPECT_EQ(Texts(axis).front(), u"00:00");
  }
}

TEST(TChartAxis, AutomaticStepsForNumbersHoursAndDays)
{
  {
    ChartOnBitmap c(400, 400);
    c.chart->LeftAxis()->SetMinMax(-20, 100);
    c.Draw();
    // 1-2-5 steps: the labels stand at whole multiples and are spaced out.
    TChartAxis* left = c.chart->LeftAxis();
    const double step = left->LabelStep();
    EXPECT_TRUE(step == 10 || step == 20 || step == 5) << step;
    // Both limits are multiples of 5, 10 and 20, so a label must stand on each end whichever of
    // these steps was chosen.
    EXPECT_EQ(left->LabelValues().front(), -20);
    EXPECT_EQ(left->LabelValues().back(), 100);
    EXPECT_EQ(Texts(left).front(), u"-20");
  }
  {
    // Six hours of data: a step of the date-time table and "hh:nn" texts.
    ChartOnBitmap c(700, 300);
    c.series->XValues()->SetDateTime(true);
    const TDateTime start = EncodeDate(2024, 1, 2) + 7.25 / 24;  // 07:15
    // 37 points ten minutes apart, from 07:15 to 13:15.
    for (int i = 0; i <= 36; ++i)
      c.series->AddXY(start + i * 10 * kMinute, i % 7);
    c.Draw();
    TChartAxis* bottom = c.chart->BottomAxis();
    const double stepMinutes = bottom->LabelStep() / kMinute;
    const double table[] = {1, 2, 5, 10, 15, 30, 60, 120, 180, 360};
    // The step went through a division by a fraction of a day, so it is looked up with a tolerance
    // and not by equality.
    EXPECT_NE(
        std::find_if(std::begin(table), std::end(table), [&](double m) { return std::abs(m - stepMinutes) < 1e-6; }),
        std::end(table))
        << stepMinutes;
    for (const UnicodeString& t : Texts(bottom))
      EXPECT_EQ(t.Length(), 5) << t.ToUtf8();
    // The first label may lie after the start of the data but not before it.
    EXPECT_GE(bottom->LabelValues().front(), start - 1e-9);
  }
  {
    // Three weeks: whole days, labelled with the short date.
    ChartOnBitmap c(700, 300);
    c.series->XValues()->SetDateTime(true);
    c.series->AddXY(EncodeDate(2024, 5, 1), 1);
    c.series->AddXY(EncodeDate(2024, 5, 22), 2);
    c.Draw();
    TChartAxis* bottom = c.chart->BottomAxis();
    const double step = bottom->LabelStep();
    // Over a span of 21 days the step must not fall on parts of a day, where several labels would
    // show the same date.
    EXPECT_NEAR(step, std::round(step), 1e-9);
    EXPECT_GE(step, 1.0);
    // The first whole multiple of the step from the start on.
    const double first = std::ceil(EncodeDate(2024, 5, 1) / step - 1e-6) * step;
    // Steps are counted from day zero of TDateTime, not from the first point. 1 May 2024 is day
    // 45413, so with a step of 2 the first label would be day 45414, 2 May. The small amount
    // subtracted before rounding up keeps an exact multiple where it is.
    EXPECT_EQ(Texts(bottom).front(), FormatDateTime(FormatSettings.ShortDateFormat, first));
    EXPECT_LT(first - EncodeDate(2024, 5, 1), step);
  }
}

TEST(TChartAxis, TurnedLabelsStandUpright)
{
  // The ink below the bottom axis: turned labels reach as far down as a
  // label is wide, upright ones only as far as it is high.
  auto inkBelowAxis = [](int angle) {
    ChartOnBitmap c(500, 300);
    // White all round and without a bevel, so any other colour found below the axis is label ink.
    // The ticks and the left labels are switched off further down for the same reason.
    c.chart->SetColor(clWhite);
    c.chart->SetBevelOuter(bvNone);
    c.series->XValues()->SetDateTime(true);
    TChartAxis* bottom = c.chart->BottomAxis();
    const TDateTime day = EncodeDate(2024, 3, 15);
    bottom->SetMinMax(day + 0.5, day + 0.5 + 30 * kMinute);
    bottom->SetIncrement(10 * kMinute);
    bottom->SetLabelsAngle(angle);
    bottom->LabelsFont()->SetName(u"Arial");
    bottom->LabelsFont()->SetSize(10);
    bottom->SetTickLength(0);
    c.chart->LeftAxis()->SetLabels(false);
    c.Draw();
    // Start values beyond the opposite edges, so that the first inked pixel replaces them.
    int top = 300, lowest = -1, leftmost = 500, rightmost = -1;
    // Below the axis, inside the bevel.
    for (int y = bottom->PosAxis() + 2; y < 297; ++y)
      for (int x = 3; x < 497; ++x)
        if (c.Px(x, y) != 0xFFFFFF) {
          top = std::min(top, y);
          lowest = std::max(lowest, y);
          leftmost = std::min(leftmost, x);
          rightmost = std::max(rightmost, x);
        }
    TBitmap probe;
    probe.SetSize(10, 10);
    probe.Canvas()->Font()->Assign(bottom->LabelsFont());
    // The height of the ink comes with the size of one label as measured upright, which does not
    // depend on the angle.
    return std::make_pair(lowest - top + 1, probe.Canvas()->TextExtent(u"12:00"));
  };
  const auto [flat, size] = inkBelowAxis(0);
  const auto [turned, same] = inkBelowAxis(90);
  EXPECT_LE(flat, size.cy);
  // The ink of a text seldom fills its measured width exactly, hence a few pixels of play on the
  // short side and one on the long side.
  EXPECT_GE(turned, size.cx - 3);
  EXPECT_LE(turned, size.cx + 1);
  EXPECT_GT(turned, flat + 5);
}

TEST(TChart, SeriesLineAndRoundMarkersAreDrawnAtTheirPoints)
{
  ChartOnBitmap c(400, 300);
  c.chart->SetColor(clWhite);
  c.chart->BottomAxis()->SetMinMax(0, 10);
  c.chart->LeftAxis()->SetMinMax(0, 10);
  // Grid lines are hidden so that they cannot cross the pixels tested below.
  c.chart->BottomAxis()->Grid()->SetVisible(false);
  c.chart->LeftAxis()->Grid()->SetVisible(false);
  c.series->SetSeriesColor(clBlue);
  c.series->LinePen()->SetWidth(2);
  c.series->Pointer()->SetVisible(true);
  c.series->Pointer()->SetStyle(psCircle);
  c.series->Pointer()->SetHorizSize(9);
  c.series->Pointer()->SetVertSize(9);
  c.series->AddXY(2, 2, u"", clRed);
  c.series->AddXY(8, 8);
  bool afterDraw = false;
  int seenX = -1;
  // The event must pass the chart as its sender, and the positions must already be valid inside
  // it: the x seen here is compared with the one read after drawing.
  c.chart->OnAfterDraw = [&](TObject* sender) {
    afterDraw = sender == c.chart.get();
    seenX = c.series->CalcXPos(0);
  };
  c.Draw();
  EXPECT_TRUE(afterDraw);
  const int x0 = c.series->CalcXPos(0), y0 = c.series->CalcYPos(0);
  const int x1 = c.series->CalcXPos(1), y1 = c.series->CalcYPos(1);
  EXPECT_EQ(seenX, x0);
  // Bits are 0x00RRGGBB.
  EXPECT_EQ(c.Px(x0, y0), 0xFF0000u) << "a marker in the point's own colour (red)";
  EXPECT_EQ(c.Px(x1, y1), 0x0000FFu) << "a marker in the series colour (blue)";
  // The line in the middle, away from the markers.
  const int mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
  bool line = false;
  // Rounding can shift the line by a pixel or so from the computed middle, so five rows are
  // searched.
  for (int dy = -2; dy <= 2; ++dy)
    line = line || c.Px(mx, my + dy) == 0x0000FFu;
  EXPECT_TRUE(line);
  // Nothing outside the plot: a point beyond the range is clipped.
  c.series->AddXY(20, 5);
  // The fixed range ends at 10, so the segment from (8, 8) to (20, 5) leaves the plot on the right
  // and has to be cut off there.
  c.Draw();
  const TRect plot = c.chart->ChartRect();
  // ASSERT ends the test at the first stray pixel; EXPECT would report every one of them.
  for (int y = plot.Top; y < plot.Bottom; ++y)
    for (int x = plot.Right + 1; x < 400; ++x)
      ASSERT_NE(c.Px(x, y), 0x0000FFu) << x << "," << y;
}

TEST(TChart, TitleAndLegendTakeTheirPlace)
{
  ChartOnBitmap c(500, 300);
  c.Draw();
  // The layout without title and legend, kept to compare with.
  const TRect bare = c.chart->ChartRect();
  c.chart->Title()->SetCaption(u"Максимальная температура");
  c.series->SetTitle(u"Series1");
  c.chart->Legend()->SetVisible(true);
  c.Draw();
  const TRect both = c.chart->ChartRect();
  EXPECT_GT(both.Top, bare.Top);
  EXPECT_LT(both.Right, bare.Right);
  c.chart->Title()->SetVisible(false);
  c.chart->Legend()->SetVisible(false);
  c.Draw();
  // Hidden parts must give back all their room, even though the title still has its text.
  EXPECT_EQ(c.chart->ChartRect(), bare);
}

TEST(TChart, PictureOfATemperatureChart)
{
  ChartOnBitmap c(903, 518);
  TChart* chart = c.chart.get();
  chart->SetColor(clWhite);
  chart->SetBevelOuter(bvLowered);
  chart->SetView3D(false);
  TChartAxis* bottom = chart->BottomAxis();
  TChartAxis* left = chart->LeftAxis();
  const TDateTime day = EncodeDate(2024, 3, 15);
  c.series->XValues()->SetDateTime(true);
  // 09:50 to 10:20 by five minutes; the first and last label are checked at the end.
  bottom->SetMinMax(day + 590 * kMinute, day + 620 * kMinute);
  bottom->SetIncrement(5 * kMinute);
  bottom->SetLabelsAngle(90);
  bottom->Title()->SetCaption(u"Время");
  left->SetMinMax(-20, 100);
  left->Title()->SetCaption(u"Температура, °C");
  c.series->LinePen()->SetWidth(2);
  c.series->Pointer()->SetVisible(true);
  c.series->Pointer()->SetStyle(psCircle);
  c.series->Pointer()->SetHorizSize(5);
  c.series->Pointer()->SetVertSize(5);
  const double temps[] = {21.5, 24.0, 38.2, 55.1, 47.3, 30.0, 26.4};
  // Points every two and a half minutes from 09:58 to 10:13, all inside the fixed range.
  for (int i = 0; i < 7; ++i)
    c.series->AddXY(day + (598 + i * 2.5) * kMinute, temps[i]);
  c.Draw();

  TPngImage png;
  png.Assign(&c.bitmap);
  const std::filesystem::path out = ArtifactsFolder() / "vcl_chart.png";
  // The file is saved through drive Z: and then looked up by its plain host path.
  png.SaveToFile(UnicodeString(u"Z:") + UnicodeString(out.string()));
  ASSERT_TRUE(std::filesystem::exists(out));
  EXPECT_EQ(Texts(bottom).front(), u"09:50");
  EXPECT_EQ(Texts(bottom).back(), u"10:20");
  // The plot is white inside its frame and the bevel darkens the corner.
  const TRect plot = chart->ChartRect();
  EXPECT_EQ(c.Px(plot.Left + 3, plot.Top + 3), 0xFFFFFFu);
  EXPECT_NE(c.Px(0, 0), 0xFFFFFFu);
}

TEST(TChart, PaintsItsWindowAndTheWindowCanBeCopied)
{
  // The control draws itself on WM_PAINT; copying its window's pixels (as
  // a program saving the chart does) gives the chart.
  static const bool registered = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"ChartTestHost";
    return RegisterClassW(&wc) != 0;
  }();
  ASSERT_TRUE(registered);
  HWND host = CreateWindowExW(0, u"ChartTestHost", u"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 520, 360, nullptr,
                              nullptr, nullptr, nullptr);
  {
    // The inner block ends before the host window is destroyed, so the chart gives up its child
    // window while the parent still exists.
    TChart chart(nullptr);
    chart.SetParentWindow(host);
    chart.SetBounds(0, 0, 480, 300);
    chart.SetColor(clWhite);
    chart.SetBevelOuter(bvLowered);
    chart.LeftAxis()->SetMinMax(0, 10);
    chart.BottomAxis()->SetMinMax(0, 10);
    TLineSeries series(nullptr);
    series.SetParentChart(&chart);
    series.SetSeriesColor(clRed);
    series.LinePen()->SetWidth(3);
    // A level line across the whole range, so any column of the plot meets it at the same height,
    // whatever size the plot turns out to be.
    series.AddXY(0, 5);
    series.AddXY(10, 5);
    int draws = 0;
    chart.OnAfterDraw = [&](TObject*) { ++draws; };
    ShowWindow(chart.Handle(), SW_SHOW);
    chart.Repaint();
    Application->ProcessMessages();
    // Positions and the plot rectangle read below come from a finished drawing, so the test stops
    // here if there was none.
    ASSERT_GE(draws, 1);
    const int y = series.CalcYPos(0);
    const int x = (chart.ChartRect().Left + chart.ChartRect().Right) / 2;

    TBitmap copy;
    copy.SetSize(chart.Width(), chart.Height());
    // The pixels are taken from the window itself and not drawn again, so they show what WM_PAINT
    // left there. The DC is released right after the copy.
    HDC dc = GetDC(chart.Handle());
    BitBlt(copy.Canvas()->Handle(), 0, 0, chart.Width(), chart.Height(), dc, 0, 0, SRCCOPY);
    ReleaseDC(chart.Handle(), dc);
    auto px = [&](int px, int py) { return copy.Bits()[static_cast<size_t>(py) * copy.Width() + px] & 0xFFFFFF; };
    EXPECT_EQ(px(x, y), 0xFF0000u);
    EXPECT_EQ(px(x, y - 20), 0xFFFFFFu);
    // The sunken bevel's shadow along the left edge (COLORREF is 0x00BBGGRR).
    const COLORREF shadow = ColorToRGB(clBtnShadow);
    // The two layouts have red and blue swapped, so the bytes are put together anew: RGB(128, 0,
    // 64) is 0x400080 as a COLORREF and 0x800040 in the bitmap.
    EXPECT_EQ(px(0, 5), static_cast<uint32_t>(GetRValue(shadow)) << 16 | GetGValue(shadow) << 8 | GetBValue(shadow));

    // A new point repaints the window.
    const int before = draws;
    // Adding the point is enough, without a call to Repaint. The count is compared after the
    // messages have been processed, since the painting may wait for them.
    series.AddXY(5, 9);
    Application->ProcessMessages();
    EXPECT_GT(draws, before);
  }
  DestroyWindow(host);
}
