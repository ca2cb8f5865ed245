// The fibre search on rendered end faces of known centre and radius.
#include <gtest/gtest.h>

#include <cmath>

#include "OfdTestSupport.h"
#include "ofd/FiberDetector.h"

using namespace Ofd;

namespace {

// The default centre is the middle of a 320 x 240 frame, the bench size used throughout these
// tests.
endface::EndFaceScene sharpScene(double radius, double cx = 160, double cy = 120)
{
  endface::EndFaceScene s;
  s.claddingRadius = radius;
  s.centreX = cx;
  s.centreY = cy;
  s.blurRadius = 0.5;
  return s;
}

// The returned context belongs to the bench, so the reference is good only while the bench lives.
AnalysisContext& detect(ofdtest::StageBench& bench, const endface::EndFaceScene& scene)
{
  bench.feed(endface::render(scene));
  FiberDetector().run(bench.context());
  return bench.context();
}

}  // namespace

TEST(FiberDetector, FindsRadiiAtBothEndsOfTheRange)
{
  OfdOptions o = ofdtest::scopeOneOptions();
  o.framesAveraged = 1;
  // 42 and 48 are the least and greatest radius in the scope options, so the candidates at both
  // ends of the range have to be able to win.
  for (double radius : {42.0, 48.0}) {
    SCOPED_TRACE(radius);
    ofdtest::StageBench bench(o, 320, 240);
    // The centre is 3 and 2 pixels off the middle of the frame. With a tolerance of 1, a detector
    // that just reported the middle would fail.
    AnalysisContext& c = detect(bench, sharpScene(radius, 163, 118));
    ASSERT_TRUE(c.fiberFound);
    EXPECT_NEAR(c.centerX, 163, 1);
    EXPECT_NEAR(c.centerY, 118, 1);
    EXPECT_NEAR(c.fiberRadius, radius, 1);
    // Zone radii from the diameters, and micrometres per pixel D / 2r.
    EXPECT_DOUBLE_EQ(c.zoneRadius[IndexB], 120.0 / 125.0 * c.fiberRadius);
    EXPECT_DOUBLE_EQ(c.zoneRadius[IndexD], 250.0 / 125.0 * c.fiberRadius);
    EXPECT_NEAR(c.micronsPerPixel, 125.0 / (2 * c.fiberRadius), 1e-12);
  }
}

TEST(FiberDetector, RingUnder25GreyLevels_IsNoFibre)
{
  OfdOptions o = ofdtest::scopeOneOptions();
  o.framesAveraged = 1;
  for (double contrast : {24.0, 40.0}) {
    SCOPED_TRACE(contrast);
    ofdtest::StageBench bench(o, 320, 240);
    endface::EndFaceScene s = sharpScene(45);
    s.contrast = contrast;
    s.coreContrast = 0;
    AnalysisContext& c = detect(bench, s);
    // 24 lies just under the limit and must give false, 40 must give true.
    EXPECT_EQ(c.fiberFound, contrast > 25);
  }
}

TEST(FiberDetector, UniformPlane_HasNoFibreAndNoGeometry)
{
  OfdOptions o = defaultOptions();
  ofdtest::StageBench bench(o, 320, 240);
  bench.feed([](uint32_t, uint32_t) { return uint8_t{128}; });
  FiberDetector().run(bench.context());
  const AnalysisContext& c = bench.context();
  EXPECT_FALSE(c.fiberFound);
  // A failed search leaves the geometry at zero as well as the flag, so no stale centre or scale
  // can be read.
  EXPECT_EQ(c.centerX, 0.0);
  EXPECT_EQ(c.zoneRadius[IndexD], 0.0);
  EXPECT_EQ(c.micronsPerPixel, 0.0);
}

TEST(FiberDetector, PyramidFactorTwo_HalvesTheRadiusRange)
{
  OfdOptions o = defaultOptions();
  o.pyramidFactor = 2;
  ofdtest::StageBench bench(o, 320, 240);
  AnalysisContext& c = detect(bench, sharpScene(60));
  // The default range 40 to 100 is halved to analysis pixels and searched in steps of one: 50 - 20
  // + 1 = 31 candidates.
  ASSERT_EQ(c.candidates.size(), 31u);  // 20 ... 50
  EXPECT_EQ(c.candidates.front().radius, 20.0);
  EXPECT_EQ(c.candidates.back().radius, 50.0);
  EXPECT_EQ(c.candidates.front().outer.halfSize(), 22);
  ASSERT_TRUE(c.fiberFound);
  // The results stay in analysis pixels: radius 60 / 2 = 30 and centre 160 / 2 = 80.
  EXPECT_NEAR(c.fiberRadius, 30, 1);
  EXPECT_NEAR(c.centerX, 80, 1);
}

TEST(FiberDetector, CandidateTooLargeForThePlane_FindsNothing)
{
  OfdOptions o = defaultOptions();
  ofdtest::StageBench bench(o, 320, 240);
  AnalysisContext& c = detect(bench, sharpScene(45));
  FiberCandidate big;
  big.outer = SquareRegion(120);  // 2a = 240, the plane's height
  big.inner = SquareRegion(109);
  // The stride is wanted in 32-bit entries, not bytes. It can exceed the table's width: 321
  // entries take 1284 bytes, padded to 1288, which makes 322.
  big.outer.prepare(c.table.stride / 4);
  big.inner.prepare(c.table.stride / 4);
  EXPECT_FALSE(FiberDetector().evaluate(big, c.table, 320, 240, 25.0));
}

TEST(FiberDetector, SquareRegion_SumsItsSquareFromFourCorners)
{
  ImagePlane plane = ImagePlane::allocate(9, 9, PixelGray8);
  for (uint32_t y = 0; y < 9; ++y)
    for (uint32_t x = 0; x < 9; ++x)
      plane.row(y)[x] = static_cast<uint8_t>(x + 10 * y);
  ImagePlane table = ImagePlane::allocate(10, 10, PixelTable32);
  summedAreaTable(plane, table);
  // Half size 2 gives a square of 4 x 4 pixels, from centre - 2 up to but not including centre +
  // 2.
  SquareRegion square(2);
  square.prepare(table.stride / 4);
  EXPECT_EQ(square.area(), 16u);
  uint32_t expected = 0;
  for (uint32_t y = 2; y < 6; ++y)
    for (uint32_t x = 3; x < 7; ++x)
      expected += plane.row(y)[x];
  // The pointer is to the table entry of the centre, and the corners are reached from there.
  // Columns 3 to 6 and rows 2 to 5 add up to 4 * 18 + 40 * 14 = 632.
  EXPECT_EQ(square.sumAt(table.rowAs<const uint32_t>(4) + 5), expected);  // centre (5, 4)
}

TEST(FiberDetector, ZoneBRadiusBelowTwoPixels_IsNoFibre)
{
  // Zone B diameter so small against the cladding that its radius is 1.9 pixels.
  OfdOptions o = defaultOptions();
  // Scaled by 45 / 125 this diameter gives 1.9. Even if the radius were found one pixel too large,
  // 46 would give 1.94, still below 2.
  o.zoneBDiameter = 125.0 * 1.9 / 45.0;
  ofdtest::StageBench bench(o, 320, 240);
  AnalysisContext& c = detect(bench, sharpScene(45));
  EXPECT_FALSE(c.fiberFound);
  EXPECT_EQ(c.zoneRadius[IndexB], 0.0);
  EXPECT_EQ(c.micronsPerPixel, 0.0);
}
