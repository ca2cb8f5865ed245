// Focus estimate and the camera-shake check.
#include <gtest/gtest.h>

#include <cmath>

#include "OfdTestSupport.h"
#include "ofd/BlurringDetector.h"
#include "ofd/FiberDetector.h"
#include "ofd/StabilityChecker.h"

using namespace Ofd;

namespace {

// Renders synthetic end-face scenes, feeds them to a stage bench and checks what the blur and
// stability stages leave in its analysis context. The judge helper runs the fibre search, the blur
// estimate and the shake check in that order on one context, so a later stage sees the fields set
// by the earlier ones. Other cases skip rendering and call BlurringDetector::judge or
// frameShiftSsd directly on hand-made numbers. Frame history builds up inside a bench, so the
// stability cases feed one bench repeatedly while the blur sweep takes a new bench per radius.
endface::EndFaceScene scene(double blur, double shiftX = 0, uint64_t seed = 1)
{
  endface::EndFaceScene s;
  s.blurRadius = blur;
  s.noise = 2;
  s.seed = seed;
  s.shiftX = shiftX;
  return s;
}

// The fibre search has to run first because the blur result depends on fiberFound. The returned
// reference points into the bench, so the bench must outlive it.
AnalysisContext& judge(ofdtest::StageBench& bench, const endface::EndFaceScene& s)
{
  bench.feed(endface::render(s));
  FiberDetector().run(bench.context());
  BlurringDetector().run(bench.context());
  StabilityChecker().run(bench.context());
  return bench.context();
}

}  // namespace

TEST(BlurringDetector, EstimateGrowsWithTheBlurRadius)
{
  OfdOptions o = ofdtest::scopeOneOptions();
  o.framesAveraged = 1;
  // Starting at 0.0 also demands that the first estimate is positive.
  double previous = 0.0;
  for (double blur : {0.5, 1.0, 1.5, 2.5}) {
    SCOPED_TRACE(blur);
    ofdtest::StageBench bench(o, 320, 240);
    AnalysisContext& c = judge(bench, scene(blur));
    ASSERT_TRUE(c.fiberFound);
    EXPECT_GT(c.blur, previous);
    // An estimate of exactly 1.0 already counts as blurred.
    EXPECT_EQ(c.blurred, c.blur >= 1.0);
    previous = c.blur;
  }
  ofdtest::StageBench bench(o, 320, 240);
  EXPECT_FALSE(judge(bench, scene(0.5)).blurred);
  EXPECT_EQ(bench.context().blurLevels.size(), 6u);
  // Factors double from 1 at level 0, so index 5 holds 2^5 = 32.
  EXPECT_EQ(bench.context().blurLevels[5].factor, 32);
}

TEST(BlurringDetector, NoFibre_IsBlurredAt32)
{
  OfdOptions o = defaultOptions();
  ofdtest::StageBench bench(o, 320, 240);
  endface::EndFaceScene s = scene(0.5);
  s.fibre = false;
  AnalysisContext& c = judge(bench, s);
  EXPECT_TRUE(c.blurred);
  EXPECT_EQ(c.blur, 32.0);
  EXPECT_EQ(c.contrast, 255.0);
  EXPECT_EQ(c.threshold, 64.0);
}

TEST(BlurringDetector, ZeroContrastOrZeroDenominator_IsBlurredWithAFiniteEstimate)
{
  std::vector<BlurLevel> levels(6);
  const double sharp[] = {0.0, 4.0, 4.0, 4.0, 4.0, 4.0};
  for (size_t k = 0; k < 6; ++k) {
    levels[k].factor = 1 << k;
    levels[k].sharpness = sharp[k];
  }
  struct Row {
    const char* name;
    double contrast;
    double threshold;
  };
  const Row rows[] = {
      {"zero contrast", 0.0, 0.0},
      {"threshold 0 over sharpness 0", 10.0, 0.0},  // rise at 0: T / s[0] = 0 / 0
      {"infinite threshold", 10.0, INFINITY},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // No row yields a usable quotient; an infinite threshold, for instance, is reached by no
    // sharpness. The estimate then falls back to the last factor, 1 << 5 = 32.
    const BlurringDetector::Verdict v = BlurringDetector::judge(levels, row.contrast, row.threshold, 4.0);
    EXPECT_TRUE(v.blurred);
    EXPECT_EQ(v.blur, 32.0);
  }
  // A usable estimate below the limit stays sharp.
  levels[0].sharpness = 8.0;
  // Level 0 already exceeds the threshold of 4.0, so the estimate is 4.0 / 8.0 = 0.5, under the
  // limit of 1.0.
  levels[1].sharpness = 9.0;
  const BlurringDetector::Verdict v = BlurringDetector::judge(levels, 100.0, 4.0, 1.0);
  EXPECT_FALSE(v.blurred);
  EXPECT_DOUBLE_EQ(v.blur, 0.5);  // T / s[0]
}

TEST(BlurringDetector, TinyFrameWithAFibre_HasZeroContrastAndIsBlurred)
{
  OfdOptions o = defaultOptions();
  ofdtest::StageBench bench(o, 4, 4);
  bench.feed([](uint32_t x, uint32_t) { return static_cast<uint8_t>(x * 60); });
  AnalysisContext& c = bench.context();
  // Set by hand because FiberDetector does not run here; without a fibre the contrast would be 255
  // and not the 0 under test.
  c.fiberFound = true;
  BlurringDetector().run(c);
  EXPECT_EQ(c.contrast, 0.0);  // level 2 is a single pixel
  EXPECT_TRUE(c.blurred);
  EXPECT_TRUE(std::isfinite(c.blur));
}

TEST(StabilityChecker, ShiftSums_OfIdenticalAndShiftedPlanes)
{
  ImagePlane a = ImagePlane::allocate(16, 12, PixelGray8);
  ImagePlane b = ImagePlane::allocate(16, 12, PixelGray8);
  for (uint32_t y = 0; y < 12; ++y)
    for (uint32_t x = 0; x < 16; ++x) {
      a.row(y)[x] = static_cast<uint8_t>((x * x * 7 + y * 13) % 251);
      // (x + 15) % 16 is x - 1 with wrap-around, so b(2) = a(1) and b(0) = a(15).
      b.row(y)[x] = static_cast<uint8_t>(((x + 15) % 16 * ((x + 15) % 16) * 7 + y * 13) % 251);
    }
  ShiftSums same = frameShiftSsd(a, a, 2);
  EXPECT_EQ(same.centre, 0u);
  // Neighbouring columns differ by 7 * (2x + 1), at most 203 and so no multiple of 251, which
  // keeps a one-column displacement from matching.
  EXPECT_GT(same.left, 0u);
  // b is a shifted right by one: a(x) = b(x + 1).
  ShiftSums shifted = frameShiftSsd(a, b, 2);
  EXPECT_EQ(shifted.right, 0u);
  EXPECT_GT(shifted.centre, 0u);
}

TEST(StabilityChecker, IdenticalFrames_Stable_OnePixelShift_Unstable_Uniform_Unstable)
{
  OfdOptions o = ofdtest::scopeOneOptions();
  struct Row {
    const char* name;
    double lastShift;
    bool uniform;
    bool stable;
  };
  const Row rows[] = {
      {"identical", 0.0, false, true},
      {"one pixel", 1.0, false, false},
      {"uniform", 0.0, true, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ofdtest::StageBench bench(o, 320, 240);
    for (int i = 0; i < 4; ++i) {
      if (row.uniform) {
        // On a flat frame all five displacements give the same sum of 0, so the centre cannot
        // stand out and the expected verdict is unstable.
        bench.feed([](uint32_t, uint32_t) { return uint8_t{100}; });
        StabilityChecker().run(bench.context());
        continue;
      }
      // Only the fourth frame moves, the one that fills the queue.
      endface::EndFaceScene s = scene(0.5, i == 3 ? row.lastShift : 0.0);
      s.noise = 0;
      judge(bench, s);
    }
    EXPECT_EQ(bench.context().stable, row.stable);
  }
}

TEST(StabilityChecker, BeforeTheQueueIsFull_AndWithOneFrame_Stable)
{
  OfdOptions o = ofdtest::scopeOneOptions();
  ofdtest::StageBench bench(o, 320, 240);
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(judge(bench, scene(0.5, i)).stable) << i;  // shaking, but fewer than 4 frames
  // With a single averaged frame there is no older one to compare, so even a jump of 3.0 passes.
  o.framesAveraged = 1;
  ofdtest::StageBench one(o, 320, 240);
  judge(one, scene(0.5));
  EXPECT_TRUE(judge(one, scene(0.5, 3.0)).stable);
}
