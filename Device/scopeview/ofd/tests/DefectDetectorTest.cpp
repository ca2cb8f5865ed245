// Responses, seeds and region growing on hand-made analysis planes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "OfdTestSupport.h"
#include "ofd/DefectDetector.h"

using namespace Ofd;

namespace {

constexpr uint32_t side = 200;
constexpr int32_t centre = 100;
constexpr double radius = 40.0;  // zone B 38.4: inner square 23, band 34 to 46, zone D 80

// A flat fibre of 100 on a ferrule of 200, with the geometry set as the
// fibre detector would.
AnalysisContext& prepare(ofdtest::StageBench& bench, const std::function<uint8_t(uint32_t, uint32_t)>& extra)
{
  bench.feed([&](uint32_t x, uint32_t y) {
    const uint8_t e = extra(x, y);
    if (e != 0)
      return e;
    const double dx = static_cast<double>(x) - centre, dy = static_cast<double>(y) - centre;
    return static_cast<uint8_t>(dx * dx + dy * dy < radius * radius ? 100 : 200);
  });
  AnalysisContext& c = bench.context();
  c.table = ImagePlane::allocate(side + 1, side + 1, PixelTable32);
  summedAreaTable(bench.frame().analysis, c.table);
  c.fiberFound = true;
  c.centerX = c.centerY = centre;
  c.fiberRadius = radius;
  c.zoneRadius = {25.0 / 125 * radius, 120.0 / 125 * radius, 130.0 / 125 * radius, 250.0 / 125 * radius};
  c.micronsPerPixel = 125.0 / (2 * radius);
  c.blurred = false;
  c.stable = true;
  DefectDetector().run(c);
  return c;
}

// Contrast only: the response is the squared darkness, so shapes are exact.
OfdOptions contrastOnly()
{
  OfdOptions o = defaultOptions();
  o.gradientWeight = 0;
  o.contrastWeight = 256;
  o.seedThreshold = 100;
  o.growThreshold = 100;
  return o;
}

uint8_t label(const AnalysisContext& c, uint32_t x, uint32_t y) { return c.labelPlane.row(y)[x]; }

}  // namespace

TEST(DefectDetector, ThreePixelRegionIsDropped_FourPixelRegionIsListed)
{
  ofdtest::StageBench bench(contrastOnly(), side, side);
  AnalysisContext& c = prepare(bench, [](uint32_t x, uint32_t y) -> uint8_t {
    if ((x == 128 && y == 100) || (x == 129 && y == 100) || (x == 128 && y == 101))
      return 60;  // an L of three
    if (x >= 100 && x < 102 && y >= 72 && y < 74)
      return 60;  // a 2 x 2 block
    return 0;
  });
  ASSERT_EQ(c.defects.size(), 1u);
  const OfdDefect& d = c.defects[0];
  EXPECT_EQ(d.label, 3);
  EXPECT_EQ(d.area, 4);
  EXPECT_EQ(d.left, 100);
  EXPECT_EQ(d.top, 72);
  EXPECT_EQ(d.right, 102);
  EXPECT_EQ(d.bottom, 74);
  EXPECT_EQ(label(c, 101, 73), 3);
  EXPECT_EQ(label(c, 128, 100), 2);  // dropped region
  EXPECT_EQ(label(c, 129, 100), 2);
  EXPECT_EQ(label(c, 110, 100), 0);
  // Everything outside the inner part of the region of interest is excluded.
  EXPECT_EQ(c.roi.left, 20);
  EXPECT_EQ(c.roi.right, 180);
  EXPECT_EQ(label(c, 20, 100), 2);
  EXPECT_EQ(label(c, 5, 5), 2);
}

TEST(DefectDetector, MoreThan253Regions_ListsTheFirst253InRowOrder)
{
  ofdtest::StageBench bench(contrastOnly(), side, side);
  // 2 x 2 dark blocks every 3 pixels over the fibre.
  AnalysisContext& c = prepare(bench, [](uint32_t x, uint32_t y) -> uint8_t {
    const int32_t dx = static_cast<int32_t>(x) - centre, dy = static_cast<int32_t>(y) - centre;
    if (dx * dx + dy * dy >= 30 * 30)
      return 0;
    return (x % 3 != 2 && y % 3 != 2) ? 20 : 0;
  });
  ASSERT_EQ(c.defects.size(), 253u);
  for (size_t i = 0; i < c.defects.size(); ++i)
    EXPECT_EQ(c.defects[i].label, i + 3);
  // Seeds left over after the last label stay seeds, all below the listed rows.
  int32_t lastTop = c.defects.back().top;
  bool seedsLeft = false;
  for (uint32_t y = 0; y < side; ++y)
    for (uint32_t x = 0; x < side; ++x)
      if (label(c, x, y) == 1) {
        seedsLeft = true;
        EXPECT_GE(static_cast<int32_t>(y), lastTop);
      }
  EXPECT_TRUE(seedsLeft);
}

TEST(DefectDetector, BrightSpotOnTheFibreIsIgnored_OutsideTheBandItResponds)
{
  OfdOptions o = defaultOptions();
  ofdtest::StageBench bench(o, side, side);
  AnalysisContext& c = prepare(bench, [](uint32_t x, uint32_t y) -> uint8_t {
    if (x >= 100 && x < 103 && y >= 75 && y < 78)
      return 180;  // bright, on the fibre (distance 25)
    if (x >= 160 && x < 163 && y >= 99 && y < 102)
      return 255;  // bright, around the fibre (distance 60)
    return 0;
  });
  // On the fibre the response is 0 for pixels brighter than its mean.
  EXPECT_EQ(c.responsePlane.row(76)[101], 0);
  ASSERT_EQ(c.defects.size(), 1u);
  EXPECT_GE(c.defects[0].left, 158);
  EXPECT_LE(c.defects[0].right, 165);
}

TEST(DefectDetector, EdgeBandAndBeyondZoneD_HaveNoResponse)
{
  OfdOptions o = defaultOptions();
  ofdtest::StageBench bench(o, side, side);
  AnalysisContext& c = prepare(bench, [](uint32_t, uint32_t) -> uint8_t { return 0; });
  // The cladding edge at 40 lies in the band 34 ... 46: the step gives nothing.
  for (uint32_t x = 130; x < 150; ++x)
    EXPECT_EQ(c.responsePlane.row(100)[x], 0) << x;
  EXPECT_TRUE(c.defects.empty());
}

TEST(DefectDetector, UnfitFrame_LeavesEmptyPlanesAndList)
{
  for (int which = 0; which < 3; ++which) {
    SCOPED_TRACE(which);
    ofdtest::StageBench bench(contrastOnly(), side, side);
    AnalysisContext& c = prepare(
        bench, [](uint32_t x, uint32_t y) -> uint8_t { return (x >= 100 && x < 102 && y >= 72 && y < 74) ? 60 : 0; });
    ASSERT_EQ(c.defects.size(), 1u);
    c.fiberFound = which != 0;
    c.blurred = which == 1;
    c.stable = which != 2;
    DefectDetector().run(c);
    EXPECT_TRUE(c.defects.empty());
    for (uint32_t y = 0; y < side; ++y)
      for (uint32_t x = 0; x < side; ++x)
        ASSERT_EQ(label(c, x, y), 0);
  }
}

TEST(DefectDetector, ScopeThresholds_OnlySaturatedResponsesTakePart)
{
  OfdOptions o = defaultOptions();
  o.seedThreshold = 254;
  o.growThreshold = 253;
  ofdtest::StageBench bench(o, side, side);
  AnalysisContext& c = prepare(bench, [](uint32_t x, uint32_t y) -> uint8_t {
    if (x >= 100 && x < 103 && y >= 72 && y < 75)
      return 30;  // strong
    if (x >= 125 && x < 128 && y >= 95 && y < 98)
      return 92;  // faint: responses well below 253
    return 0;
  });
  ASSERT_EQ(c.defects.size(), 1u);
  EXPECT_LT(c.defects[0].top, 80);
}
