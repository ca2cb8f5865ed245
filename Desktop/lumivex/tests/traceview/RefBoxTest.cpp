// The trace view box's ranges: step, full and rectangle zoom with their
// limits, scrolling, centring, panning and the vertical follow-up.
#include <gtest/gtest.h>

#include "Refbox/TRefBox.h"
#include "TraceViewFixture.h"

using traceview_test::HostedTest;

namespace {

class RefBoxTest : public HostedTest {
protected:
  void SetUp() override
  {
    HostedTest::SetUp();
    box = new TRefBox(form.get());
    box->SetParent(form.get());
    ShowForm();
  }
  void Prepare(int xMax, int yMax, double limit)
  {
    // The zoom limits are in place before the ranges are set. Calling this again within a test
    // starts from the full view, which the loops below count on.
    box->MaxZoomScaleX = limit;
    box->MaxZoomScaleY = limit;
    box->SetMinMaxValues(0, xMax, 0, yMax);
    box->SetReadyForDrawing(1);
  }
  std::pair<long, long> X() const { return {box->GetXBorderMin(), box->GetXBorderMax()}; }
  std::pair<long, long> Y() const { return {box->GetYBorderMin(), box->GetYBorderMax()}; }

  TRefBox* box = nullptr;
};

TEST_F(RefBoxTest, StepZoomsKeepTheirAnchor)
{
  struct Case {
    TZoomMode mode;
    TZoomCommand cmd;
    long min, max;
  };
  // The view starts 100000 wide. A small step leaves 76.9 percent of it, a large one a fifth. The
  // mode decides what stays put: left keeps 0, right keeps 100000, and centre keeps 50000 with
  // 10000 on either side.
  const Case cases[] = {
      {zmLeft, zcInSmall, 0, 76900},
      {zmLeft, zcInLarge, 0, 20000},
      {zmCenter, zcInLarge, 40000, 60000},
      {zmRight, zcInLarge, 80000, 100000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mode << "/" << c.cmd);
    Prepare(100000, 30000, 10);
    box->ZoomMode = c.mode;
    box->Zoom(c.cmd, zcNone);
    EXPECT_EQ(X(), std::make_pair(c.min, c.max));
    EXPECT_EQ(Y(), std::make_pair(0L, 30000L));
  }
}

TEST_F(RefBoxTest, FullZoomShowsTheDataAndResetsTheBars)
{
  Prepare(100000, 30000, 10);
  // Zooming towards the far end first moves both bars off zero; otherwise the later checks for
  // zero would prove nothing.
  box->ZoomMode = zmRight;
  box->Zoom(zcInLarge, zcInLarge);
  EXPECT_GT(box->HorzScrollBar->Position(), 0);
  EXPECT_GT(box->VertScrollBar->Position(), 0);
  box->Zoom(zcAll, zcAll);
  EXPECT_EQ(X(), std::make_pair(0L, 100000L));
  EXPECT_EQ(Y(), std::make_pair(0L, 30000L));
  EXPECT_EQ(box->HorzScrollBar->Position(), 0);
  EXPECT_EQ(box->VertScrollBar->Position(), 0);
}

TEST_F(RefBoxTest, NoCommandGoesDeeperThanTheLimitOrWiderThanTheData)
{
  for (TZoomMode mode : {zmLeft, zmCenter, zmRight, zmScroll}) {
    // A limit of 4 on 1000 units means no view narrower than 1000 / 4 = 250. The first small step
    // leaves about 769, and the large one after it asks for some 153, so the sequence soon runs
    // into the limit.
    Prepare(1000, 1000, 4);
    box->ZoomMode = mode;
    for (TZoomCommand cmd : {zcInSmall, zcInLarge, zcInLarge, zcOutSmall, zcInLarge, zcInSmall}) {
      box->Zoom(cmd, cmd);
      EXPECT_GE(box->GetXBorderMax() - box->GetXBorderMin(), 250) << mode << "/" << cmd;
      EXPECT_GE(box->GetYBorderMax() - box->GetYBorderMin(), 250) << mode << "/" << cmd;
      EXPECT_GE(box->GetXBorderMin(), 0);
      EXPECT_LE(box->GetXBorderMax(), 1000);
    }
  }
  // Out past the data: the data range, the bar where it was.
  Prepare(1000, 1000, 4);
  box->ZoomMode = zmRight;
  box->Zoom(zcInSmall, zcNone);
  const int bar = box->HorzScrollBar->Position();
  // Five times the 769 units shown would pass 1000, so the view stops at the data. Unlike zcAll,
  // this does not set the bar back to zero.
  box->Zoom(zcOutLarge, zcNone);
  EXPECT_EQ(X(), std::make_pair(0L, 1000L));
  EXPECT_EQ(box->HorzScrollBar->Position(), bar);
}

TEST_F(RefBoxTest, UnusableZoomSettingsTakeSafeValues)
{
  // Percentages at or below zero come from a damaged settings file.
  Prepare(100000, 30000, 10);
  // Neither value can serve as a step, so the zoom falls back to the steps seen in
  // StepZoomsKeepTheirAnchor, 76.9 percent and a fifth.
  box->ZoomScaleSmallHorz = 0;
  box->ZoomScaleLargeHorz = -5;
  box->Zoom(zcInSmall, zcNone);
  EXPECT_EQ(X(), std::make_pair(0L, 76900L));
  box->Zoom(zcAll, zcNone);
  box->Zoom(zcInLarge, zcNone);
  EXPECT_EQ(X(), std::make_pair(0L, 20000L));

  // An unset zoom limit allows no zooming in, and answers so.
  Prepare(100000, 30000, 0);
  box->Zoom(zcInLarge, zcInSmall);
  EXPECT_EQ(X(), std::make_pair(0L, 100000L));
  EXPECT_EQ(Y(), std::make_pair(0L, 30000L));
  EXPECT_FALSE(box->CanDoZoom(zcInLarge, zcInSmall));
}

TEST_F(RefBoxTest, CanDoZoomAnswersPerAxisAndAlwaysTellsOnZoom)
{
  Prepare(1000, 1000, 4);
  int told = 0;
  box->OnZoom = [&](TObject* sender) {
    EXPECT_EQ(sender, box);
    ++told;
  };
  EXPECT_FALSE(box->CanDoZoom(zcNone, zcNone));
  EXPECT_EQ(told, 1);
  // The view is already full, so neither showing everything nor stepping out would change it.
  EXPECT_FALSE(box->CanDoZoom(zcAll, zcOutLarge));
  EXPECT_TRUE(box->CanDoZoom(zcInSmall, zcNone));
  box->Zoom(zcInLarge, zcNone);  // width 250: the limit
  EXPECT_FALSE(box->CanDoZoom(zcInSmall, zcNone));
  EXPECT_TRUE(box->CanDoZoom(zcOutSmall, zcNone));
  // Only the horizontal axis is at its limit; the vertical one still shows all 1000 units.
  EXPECT_TRUE(box->CanDoZoom(zcNone, zcInLarge));
  // Six calls of CanDoZoom make six events, whatever they answered; the Zoom in between adds none.
  EXPECT_EQ(told, 6);
}

TEST_F(RefBoxTest, SetViewCenterCentresOnFractionsOfTheData)
{
  Prepare(1000, 1000, 10);
  box->SetXBorderMin(0);
  box->SetXBorderMax(200);
  int changes = 0;
  box->OnViewAreaChanged = [&](long, long, long, long, long, long, long, long) { ++changes; };
  box->SetViewCenter(0.5, 0.5);
  // Half of 1000 is 500, and a view 200 wide leaves 100 on either side. The repeated call finds
  // the view there already and tells nothing.
  EXPECT_EQ(X(), std::make_pair(400L, 600L));
  EXPECT_EQ(changes, 1);
  box->SetViewCenter(0.5, 0.5);
  EXPECT_EQ(changes, 1);
  box->SetViewCenter(1.0, 0.0);  // clamped at the right end
  // Centred on 1000 the view would run on to 1100, so it is pushed back whole and keeps its width
  // of 200.
  EXPECT_EQ(X(), std::make_pair(800L, 1000L));
}

TEST_F(RefBoxTest, ScrollToMovesOnceAndTellsOnce)
{
  Prepare(10000, 1000, 10);
  box->SetXBorderMin(0);
  box->SetXBorderMax(2000);
  int scrolled = 0;
  box->OnScrolled = [&](TObject*) { ++scrolled; };
  box->ScrollTo(500, true, true);
  // The bar runs to 1000 and shares out what the view leaves over: (10000 - 2000) * 500 / 1000 =
  // 4000.
  EXPECT_EQ(X(), std::make_pair(4000L, 6000L));
  EXPECT_EQ(scrolled, 1);
  box->ScrollTo(500, true, true);
  EXPECT_EQ(scrolled, 1);
  // Past the bar's end it stops at the data's end.
  box->ScrollTo(5000, true, true);
  EXPECT_EQ(X(), std::make_pair(8000L, 10000L));
  EXPECT_EQ(scrolled, 2);
  // Vertically in integers.
  box->SetYBorderMin(0);
  box->SetYBorderMax(100);
  box->ScrollTo(333, false, true);
  // (1000 - 100) * 333 / 1000 is 299.7, cut to 299.
  EXPECT_EQ(Y(), std::make_pair(299L, 399L));
}

TEST_F(RefBoxTest, ScrollingRightFollowsTheTraceDownOnly)
{
  Prepare(10000, 20000, 10);
  box->SetXBorderMin(0);
  box->SetXBorderMax(1000);
  box->SetYBorderMin(0);
  box->SetYBorderMax(2000);
  box->AutoScrollV = true;
  // A level that grows with distance (larger values lie lower).
  box->SetOnNeedValueForPosition([](long p) { return static_cast<int>(p); });
  box->AdjustBordersX();
  // The level is the value at the middle of the view [0, 1000].
  EXPECT_EQ(box->GetCenterLevel(), 500);
  box->ScrollTo(500, true, true);
  // (10000 - 1000) * 500 / 1000 = 4500.
  EXPECT_EQ(X(), std::make_pair(4500L, 5500L));
  // Centred on the value at the middle of the view: 5000.
  EXPECT_EQ(Y(), std::make_pair(4000L, 6000L));
  // Back left: centred on the largest of the sampled values.
  box->ScrollTo(100, true, true);
  EXPECT_EQ(X(), std::make_pair(900L, 1900L));
  // Values rise with distance, so the largest sample is the one farthest right, a sixth of the
  // view before its end: 1900 - 166 = 1734. Half the view's height, 1000, lies above it, which
  // puts the upper border at 734.
  const long peak = 1900 - 1000 / 6;
  EXPECT_EQ(box->GetYBorderMin() + 1000, peak);
}

TEST_F(RefBoxTest, PansAreLimitedInMouseStyleOnly)
{
  Prepare(1000, 1000, 10);
  box->Zoom(zcInLarge, zcNone);  // [0, 200]
  // Both offsets ask for far more than the data allow, so the view stops at either end and keeps
  // its width of 200.
  box->ViewAreaOffset(-5000, 0);
  EXPECT_EQ(X(), std::make_pair(0L, 200L));
  box->ViewAreaOffset(50000, 0);
  EXPECT_EQ(X(), std::make_pair(800L, 1000L));

  box->ExtRegime = erTouchScr;
  // The same offset as before, but in this style it carries the whole view beyond the data.
  box->ViewAreaOffset(50000, 0);
  EXPECT_GT(box->GetXBorderMin(), 1000);
  box->ViewAreaOffset(-200000, 0);
  EXPECT_LT(box->GetXBorderMin(), 0);
  // No limit on zooming in either.
  box->SetXBorderMin(0);
  box->SetXBorderMax(100);
  box->Zoom(zcInLarge, zcNone);
  EXPECT_EQ(X(), std::make_pair(0L, 0L));
}

TEST_F(RefBoxTest, RubberBandDraggedBackShowsTheWholeAxis)
{
  Prepare(1000, 1000, 100);
  TMarkersBox* mb = box->MarkersBox;
  const int w = mb->ClientWidth(), h = mb->ClientHeight();
  ASSERT_GT(w, 100);
  // The arguments are x from, x to, y from, y to, in pixels. A quarter to a half of 1000 units is
  // 250 to 500, and the tolerance of 3 allows for rounding to whole pixels.
  box->RubberBandZoom(w / 4, w / 2, h / 4, h / 2);
  EXPECT_NEAR(box->GetXBorderMin(), 250, 3);
  EXPECT_NEAR(box->GetXBorderMax(), 500, 3);
  EXPECT_NEAR(box->GetYBorderMin(), 250, 3);
  EXPECT_NEAR(box->GetYBorderMax(), 500, 3);
  const long yMin = box->GetYBorderMin(), yMax = box->GetYBorderMax();
  // The axes are judged apart: x runs backwards and goes to its full range, while y runs forwards
  // and zooms on, to about 312 to 375.
  box->RubberBandZoom(w / 2, w / 4, h / 4, h / 2);
  EXPECT_EQ(X(), std::make_pair(0L, 1000L));
  // Y zoomed again inside what was shown.
  EXPECT_GT(box->GetYBorderMin(), yMin);
  EXPECT_LT(box->GetYBorderMax(), yMax);
  // A band of one column never gives an empty range.
  box->RubberBandZoom(10, 10, 10, 10);
  // Equal borders would leave the mapping between pixels and positions without a range.
  EXPECT_GT(box->GetXBorderMax(), box->GetXBorderMin());
}

TEST_F(RefBoxTest, ColourTableCombinesTheMarkerColoursWithTheBackground)
{
  Prepare(1000, 1000, 10);
  const long colors[5] = {0x0000FF, 0x00FF00, 0xFF0000, 0x808080, 0x123456};
  const long overlayBefore = box->ApproxLineColor;
  box->UpdateMarkersColors(5, colors);
  const long bg = box->Color();
  TMarkersBox* mb = box->MarkersBox;
  // Markers are drawn by exclusive-or, so the pen holds background ^ colour, and bg ^ (bg ^ c)
  // shows c on the screen. The table's order is not that of the markers: entry 0 goes to marker 1,
  // entry 1 to marker 3, entry 2 to markers 4 and 0, and entry 3 to marker 2.
  EXPECT_EQ(mb->GetMarker(1)->Pen.Color(), bg ^ colors[0]);
  EXPECT_EQ(mb->GetMarker(3)->Pen.Color(), bg ^ colors[1]);
  EXPECT_EQ(mb->GetMarker(4)->Pen.Color(), bg ^ colors[2]);
  EXPECT_EQ(mb->GetMarker(0)->Pen.Color(), bg ^ colors[2]);
  EXPECT_EQ(mb->GetMarker(2)->Pen.Color(), bg ^ colors[3]);
  // The grid takes the last entry as it stands, without combining it with the background.
  EXPECT_EQ(box->Grid.HorLines.Pen.Color(), colors[4]);
  EXPECT_EQ(box->Grid.VertLines.Pen.Color(), colors[4]);
  EXPECT_EQ(box->ApproxLineColor, overlayBefore);
  EXPECT_EQ(mb->Color(), box->Color());
}

}  // namespace
