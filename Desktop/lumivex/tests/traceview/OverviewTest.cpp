// The trace overview: the fitted curve, its frame and marker lines drawn
// so that drawing again removes them, and the full-scale picture that
// ignores both.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <vcl.h>

#include "Opentraces/TRef.h"
#include "SyntheticTrace.h"
#include "TRefOverview.h"
#include "otdr/LinkDescription.h"
#include "sor/TSorData.h"

namespace {

constexpr int W = 300;
constexpr int H = 120;

class OverviewTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    LinkDescription description;
    std::string error;
    // A fatal failure in SetUp keeps the test body from running, so no test goes on to draw a
    // trace that was never filled.
    ASSERT_TRUE(LoadLinkDescription(std::string(LINK_DATA) + "/short-1310-clean.link", description, error)) << error;
    FillSorData(AcquireSyntheticTrace(description), 1700000000u, 1700000000, *ref.Data);
    // Works on the filled data, so it has to come after FillSorData.
    ref.Data->ComputeLevelRange();
    ref.Color = clRed;
    bmp.SetSize(W, H);
    // The ground is white before Init, so red or black pixels found later come from the overview's
    // own drawing.
    bmp.Canvas()->Brush()->SetColor(clWhite);
    bmp.Canvas()->FillRect(Rect(0, 0, W, H));
    overview.Init(bmp.Canvas(), Rect(0, 0, W, H));
  }
  std::vector<TColor> Pixels()
  {
    std::vector<TColor> out;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        out.push_back(bmp.Canvas()->Pixels(x, y));
    return out;
  }
  // One kilometre is 100000 units, so Km(0.5) is 50000; the cast cuts off any fraction.
  long Km(double km) const { return static_cast<long>(km * 100000); }

  TRef ref;
  TBitmap bmp;
  TRefOverview overview;
};

TEST_F(OverviewTest, CurveInTheTraceColourOrBlackAndTheCanvasLeftAsFound)
{
  TCanvas* c = bmp.Canvas();
  c->Pen()->SetColor(clLime);
  c->Pen()->SetWidth(3);
  c->Brush()->SetColor(clWhite);
  // The seventh argument picks the colour: true draws the curve in the trace's own red, false, as
  // further down, in black.
  overview.DrawRef(&ref, nullptr, nullptr, 100000, 1000, 0, true, false, true);
  std::vector<TColor> px = Pixels();
  // More red pixels than half the picture's columns means a curve across it and not a few stray
  // dots.
  EXPECT_GT(std::count(px.begin(), px.end(), clRed), W / 2);
  EXPECT_EQ(c->Pen()->Color(), clLime);
  EXPECT_EQ(c->Pen()->Width(), 3);
  overview.DrawRef(&ref, nullptr, nullptr, 100000, 1000, 0, false, false, true);
  px = Pixels();
  EXPECT_EQ(std::count(px.begin(), px.end(), clRed), 0);
  EXPECT_GT(std::count(px.begin(), px.end(), clBlack), W / 2);
  // An empty data range draws nothing, not even the clearing.
  const std::vector<TColor> before = Pixels();
  // Left and Right are both 100, so the range has no width to scale by.
  const TRect flat(100, 5, 100, 900);
  overview.DrawRef(&ref, &flat, nullptr, 100000, 1000, 0, true, true, true);
  EXPECT_EQ(Pixels(), before);
}

TEST_F(OverviewTest, FrameAndMarkersMoveWithoutTrace)
{
  const TRect data(0, -40000, Km(2), 0);
  const TRect frame(Km(0.5), -30000, Km(1), -10000);
  overview.DrawRef(&ref, &data, nullptr, 100000, 1000, 0, true, false, true);
  const std::vector<TColor> bare = Pixels();
  overview.DrawRef(&ref, &data, &frame, 100000, 1000, 0, true, true, true);
  const std::vector<TColor> framed = Pixels();
  EXPECT_NE(framed, bare);
  // Until DrawMarkers is called, both columns read -1.
  EXPECT_EQ(overview.GetMarkerColumn(0), -1);
  EXPECT_EQ(overview.GetMarkerColumn(1), -1);
  // Moved and moved back: one frame, where it was.
  overview.DrawFrame(true, TRect(Km(1.2), -35000, Km(1.8), -5000));
  EXPECT_NE(Pixels(), framed);
  // Each move has to take the old frame off by drawing it again before the new one goes on. An
  // erase left out or done twice would make this picture differ from the first.
  overview.DrawFrame(true, frame);
  EXPECT_EQ(Pixels(), framed);

  overview.DrawMarkers(Km(0.2), Km(0.2), true);
  // Both markers are asked for at the same distance, yet the second goes one column to the right:
  // drawn in one column, two lines that each undo the other would vanish.
  EXPECT_EQ(overview.GetMarkerColumn(1), overview.GetMarkerColumn(0) + 1);
  const std::vector<TColor> marked = Pixels();
  EXPECT_NE(marked, framed);
  overview.DrawMarkers(Km(0.2), Km(0.2), true);  // same columns: nothing changes
  EXPECT_EQ(Pixels(), marked);
  overview.DrawMarkers(Km(1.5), Km(1.9), true);
  overview.DrawMarkers(Km(0.2), Km(0.2), true);
  // Equal pictures after the way there and back show that neither marker left anything at 1.5 or
  // 1.9 km.
  EXPECT_EQ(Pixels(), marked);
}

TEST_F(OverviewTest, TheFullScalePictureIgnoresFrameAndMarkers)
{
  overview.DrawFullTrace(&ref);
  EXPECT_TRUE(overview.ShowsFullTrace());
  const std::vector<TColor> full = Pixels();
  EXPECT_GT(std::count(full.begin(), full.end(), clRed), W / 2);
  // While the full-scale picture is shown, neither call may touch a pixel. The ordinary DrawRef
  // further down ends that state.
  overview.DrawFrame(true, TRect(0, 0, Km(1), 10));
  overview.DrawMarkers(Km(0.3), Km(0.6), true);
  EXPECT_EQ(Pixels(), full);
  overview.DrawRef(&ref, nullptr, nullptr, 100000, 1000, 0, true, false, true);
  EXPECT_FALSE(overview.ShowsFullTrace());
}

}  // namespace
