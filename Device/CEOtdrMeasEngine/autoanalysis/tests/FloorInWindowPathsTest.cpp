#include <gtest/gtest.h>

#include <vector>

#include "TestTrace.h"
#include "analysis/FloorInWindow.h"
#include "analysis/LevelStatistics.h"
#include "analysis/TraceAccess.h"

using analysis_test::MakeTrace;

namespace {

constexpr int32_t LinearMean = 2;

// Alternating noise of the two given levels over n points.
std::vector<float> Noise(int32_t n, float a, float b)
{
  std::vector<float> v(n);
  for (int32_t i = 0; i < n; ++i)
    v[i] = (i % 2) ? a : b;
  return v;
}

}  // namespace

TEST(FloorInWindowPaths, MeanBelowZeroGivesThreeNoiseSteps)
{
  // Noise under a -30 dB limit: the linear mean is negative and the floor is
  // Level(3 E - B), found whatever the highest level.
  auto t = MakeTrace(Noise(100, -30.5f, -31.5f));
  t->ZRVParameters->MAX = 30000;
  t->ZRVParameters->Scale = 1000;
  const TSorBlockZRVParameters& z = *t->ZRVParameters;
  const float B = AverageLevel(*t, nullptr, 90, 10, LinearMean);
  ASSERT_LT(B, 0.0f);
  const float E = z.LinearValue(NoiseRms(*t, 0.9f, 1.0f, B));
  float out = 0;
  EXPECT_EQ(EstimateFloorInWindow(*t, 0.9f, 1.0f, out, 0), 1);
  EXPECT_FLOAT_EQ(out, z.LevelFromLinear(3 * E - B));
}

TEST(FloorInWindowPaths, QuietWindowAboveTheLimit)
{
  // A nearly flat window 2 dB over the limit: B >= 2.5 E, floor Level(B + 3 E).
  auto t = MakeTrace(Noise(100, -28.0f, -28.01f));
  t->ZRVParameters->MAX = 30000;
  t->ZRVParameters->Scale = 1000;
  const TSorBlockZRVParameters& z = *t->ZRVParameters;
  const float B = AverageLevel(*t, nullptr, 90, 10, LinearMean);
  const float E = z.LinearValue(NoiseRms(*t, 0.9f, 1.0f, B));
  ASSERT_GE(B, 2.5f * E);
  float out = 0;
  EXPECT_EQ(EstimateFloorInWindow(*t, 0.9f, 1.0f, out, 0), 1);
  EXPECT_FLOAT_EQ(out, z.LevelFromLinear(B + 3 * E));
  EXPECT_LE(-28.0f, out + 3.0f);
}

TEST(FloorInWindowPaths, RefineWidensOverNoiseToHalfTheWindowEnd)
{
  // Noise mostly below the limit over the second half of the trace: the
  // refinement walks back to o / 2 and gives the floor of [0.5, 1.0).
  std::vector<float> v(100, -10.0f);
  for (int32_t i = 40; i < 100; ++i)
    v[i] = (i % 3 == 0) ? -29.8f : -30.6f;
  auto t = MakeTrace(v);
  t->ZRVParameters->MAX = 30000;
  t->ZRVParameters->Scale = 1000;
  t->BuildLinearPoints();
  ASSERT_FALSE(GetLinearPoints(*t).empty());
  float refined = 0, wide = 0, plain = 0;
  const int32_t r = EstimateFloorInWindow(*t, 0.9f, 1.0f, refined, 1);
  EXPECT_EQ(r, EstimateFloorInWindow(*t, 0.5f, 1.0f, wide, 0));
  EXPECT_FLOAT_EQ(refined, wide);
  EstimateFloorInWindow(*t, 0.9f, 1.0f, plain, 0);
  EXPECT_NE(refined, plain);
}

TEST(FloorInWindowPaths, RefineStopsAtSignal)
{
  // A point far above the noise stops the walk, and the widened window
  // starts behind it: taken in, it raised the floor read over plain noise.
  std::vector<float> v(100);
  for (int32_t i = 0; i < 100; ++i)
    v[i] = (i % 3 == 0) ? -29.8f : -30.6f;
  v[80] = -5.0f;
  auto t = MakeTrace(v);
  t->ZRVParameters->MAX = 30000;
  t->ZRVParameters->Scale = 1000;
  t->BuildLinearPoints();
  float refined = 0, behind = 0, with = 0;
  const int32_t r = EstimateFloorInWindow(*t, 0.9f, 1.0f, refined, 1);
  EXPECT_EQ(r, EstimateFloorInWindow(*t, 0.81f, 1.0f, behind, 0));
  EXPECT_FLOAT_EQ(refined, behind);
  EstimateFloorInWindow(*t, 0.8f, 1.0f, with, 0);
  EXPECT_LT(refined, with);
}
