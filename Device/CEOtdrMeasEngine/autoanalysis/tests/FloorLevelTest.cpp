#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "SyntheticLink.h"
#include "TestTrace.h"
#include "analysis/FloorInWindow.h"
#include "analysis/FloorLevel.h"
#include "analysis/TraceAccess.h"

using analysis_test::Line;
using analysis_test::MakeTrace;

TEST(FloorLevel, InvertedScaleFactorIsRewritten)
{
  const struct {
    int16_t stored, used;
  } cases[] = {
      {16, 16},    {17, 32767},  // 1e6 / 17 does not fit the 16-bit field: held at its end
      {31, 32258}, {50, 20000}, {100, 10000}, {101, 101},
  };
  for (const auto& c : cases) {
    auto t = MakeTrace(std::vector<float>(100, -1.0f));
    t->ZRVParameters->MAX = 30000;
    t->FixedParameters->NF = 100;
    t->FixedParameters->NFSF = c.stored;
    t->ComputeLevelRange();
    const double floor = EstimateFloorLevel(*t);
    EXPECT_EQ(t->FixedParameters->NFSF, c.used) << c.stored;
    // The block holds the level returned (to its resolution or the 0.1 dB
    // the estimate tolerates before rewriting).
    EXPECT_NEAR(GetNoiseFloor(*t->FixedParameters), floor, c.used * 1e-6 + 0.1) << c.stored;
  }
}

TEST(FloorLevel, BlockHoldsTheLevelReturned)
{
  // -10 dB cannot be written with a scale factor of 16 (NF would be
  // 625000): the default factor is taken, not a level cut at -1.05 dB.
  const int16_t factors[] = {16, 0, -5};
  for (int16_t nfsf : factors) {
    auto t = MakeTrace(std::vector<float>(100, -10.0f));
    t->ZRVParameters->MAX = 30000;
    t->FixedParameters->NF = 100;
    t->FixedParameters->NFSF = nfsf;
    t->ComputeLevelRange();
    const double floor = EstimateFloorLevel(*t);
    EXPECT_EQ(t->FixedParameters->NFSF, 1000) << nfsf;
    EXPECT_NEAR(GetNoiseFloor(*t->FixedParameters), floor, 0.001) << nfsf;
  }
}

TEST(FloorLevel, FarWindowFloorIsWritten)
{
  // Fibre to point 980, then noise of -29 / -30.5 dB over a -30 dB limit;
  // the block says -20 dB and there is no noise record.
  std::vector<float> v = Line(1000, -5.0f, 0.01f);
  for (size_t i = 980; i < 1000; ++i)
    v[i] = (i % 2) ? -29.0f : -30.5f;
  auto t = MakeTrace(v);
  t->ZRVParameters->MAX = 30000;
  t->FixedParameters->NF = 20000;
  t->FixedParameters->NFSF = 1000;
  float window = 0;
  ASSERT_EQ(EstimateFloorInWindow(*t, 0.98f, 1.0f, window, 1), 1);
  ASSERT_GT(std::fabs(window + 20.0f), 1.5f);
  const double floor = EstimateFloorLevel(*t);
  EXPECT_EQ(floor, window);
  EXPECT_NEAR(GetNoiseFloor(*t->FixedParameters), window, 0.001);
}

TEST(FloorLevel, SyntheticTraceFloorLiesInTheNoise)
{
  TSorData t;
  ASSERT_TRUE(
      MakeSyntheticTrace("link name=floor\n"
                         "acquisition wavelength=1550 pulse=100 spacing=1 range=20000 averages=16384 "
                         "launch=-20 noise=0.0001 bandwidth=100 seed=5\n"
                         "front reflectance=-55\n"
                         "fibre length=10000 attenuation=0.2\n"
                         "end reflectance=-30\n",
                         t));
  t.ComputeLevelRange();
  const double floor = EstimateFloorLevel(t);
  // The noise after the end (last 2 %): the floor lies inside its band.
  float lo = 0, hi = 0;
  const double tEnd = t.PointToTime(GetPointCount(t));
  t.LevelStatistics(0.98 * tEnd, tEnd, lo, hi);
  EXPECT_GE(floor, lo);
  EXPECT_LE(floor, hi + 3.0);
  // Far below the end of the fibre (about -22 dB here).
  EXPECT_LT(floor, LevelAtDistanceKm(t, 9.9) - 3.0);
  EXPECT_NEAR(GetNoiseFloor(*t.FixedParameters), floor, 0.01);
}

// A block that declares far more points than the file holds: the windows of
// the estimate still lie in the last points held, not in the void past them
// (there, no step at the end would be measured and the estimate would not be
// lowered for the quiet noise of this trace).
TEST(FloorLevel, WindowsLieInThePointsHeldWhateverTheDeclaredCount)
{
  std::vector<float> v = Line(2000, -5.0f, 0.01f);
  for (size_t i = 1900; i < v.size(); ++i)
    v[i] = (i % 2) ? -29.8f : -30.2f;
  const auto make = [&v](int32_t declared) {
    auto t = MakeTrace(v);
    t->ZRVParameters->MAX = 32000;
    t->FixedParameters->NFSF = 1000;
    t->FixedParameters->NPPW[0] = declared;
    t->ComputeLevelRange();
    return t;
  };
  auto held = make(2000);
  // The block's floor agrees with the last window's, so that the estimate
  // goes on to measure the end of the trace.
  float window = 0;
  ASSERT_EQ(EstimateFloorInWindow(*held, 0.98f, 1.0f, window, 1), 1);
  const auto floorWith = [window](TSorData& t) {
    t.FixedParameters->NF = static_cast<uint16_t>(std::lround(-window * 1000));
    return EstimateFloorLevel(t);
  };
  const double expected = floorWith(*held);
  auto overstated = make(INT32_MAX);
  EXPECT_EQ(floorWith(*overstated), expected);
}
