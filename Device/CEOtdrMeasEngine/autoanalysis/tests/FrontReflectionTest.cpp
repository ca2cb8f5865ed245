// The launch level and the excess level of the front reflection.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "SyntheticLink.h"
#include "analysis/FrontReflection.h"
#include "analysis/ResponseRate.h"
#include "analysis/TraceAccess.h"

namespace {

// The front line goes between the acquisition and fibre lines and must bring its own newline, or
// the fibre line would run into it. The fixed seed keeps the noise the same on each run.
std::string Link(const char* front)
{
  return std::string(
             "link name=front\n"
             "acquisition wavelength=1550 pulse=100 spacing=1 range=8000 averages=16384 launch=-8 noise=0.002 "
             "bandwidth=100 seed=5\n") +
         front +
         "fibre length=4000\n"
         "end reflectance=-20\n";
}

}  // namespace

TEST(FrontReflection, RefusedTraces)
{
  TSorData t;
  ASSERT_TRUE(MakeSyntheticTrace(Link("front reflectance=-50\n"), t));
  float excess = -1;
  float launch = 0;
  struct Case {
    const char* what;
    int32_t spacing;
    int16_t pulse;
  };
  const Case cases[] = {
      {"spacing beyond twice the pulse", 0, 0},
      {"pulse below 1 ns", -1, 0},
      {"no spacing", -2, 100},
  };
  for (const Case& c : cases) {
    TSorData u;
    // Each case changes a fresh copy, so one broken field does not carry over into the next case.
    u.Assign(&t);
    TSorBlockFixedParameters& f = *u.FixedParameters;
    // The case's spacing is a selector here, not a value to store. For 0 the spacing becomes 2.5
    // pulse durations, past the limit of two; the factor 1e4 is the inverse of the 1e-4 used to
    // read DS.
    if (c.spacing == 0)
      f.DS[0] = static_cast<int32_t>(2.5 * GetPulseDurationAt(f, 0) * 1e4);
    else if (c.spacing == -1)
      f.PWU[0] = 0;
    else
      f.DS[0] = 0;
    EXPECT_EQ(AnalyseFrontReflection(u, excess, launch, 0, 0.2f, 0), 0) << c.what;
  }
}

TEST(FrontReflection, LaunchLevelBehindTheFront)
{
  TSorData t;
  ASSERT_TRUE(MakeSyntheticTrace(Link("front reflectance=-40\n"), t));
  t.ZRVParameters->IntFiber = 0;
  t.ZRVParameters->begLevel = 0;
  float excess = 0;
  float launch = 0;
  const int32_t result = AnalyseFrontReflection(t, excess, launch, 0, 0.2f, 0);
  EXPECT_EQ(result, 2);
  // The level n points behind distance 0, n the pulse and its fall.
  const double s = t.FixedParameters->DS[0] * 1e-4;
  // The expected point is worked out again here: the pulse plus 0.8 over the response rate,
  // divided by the spacing, plus 2 points. The sum is cut to an integer, so a change in the float
  // casts could move it by one point.
  const double d = GetPulseDurationAt(*t.FixedParameters, 0);
  const int32_t p0 = static_cast<int32_t>(t.TimeToPoint(t.DistanceToTime(0)) + 0.5);
  const int32_t n =
      static_cast<int32_t>((0.8 / EstimateResponseRate(t) + static_cast<float>(d)) / static_cast<float>(s) + 2.0);
  EXPECT_FLOAT_EQ(launch, LevelAtPointF(t, p0 + n));
  EXPECT_TRUE(std::isfinite(excess));
  EXPECT_GT(excess, 0);
  // A given launch level is taken as it stands.
  EXPECT_EQ(AnalyseFrontReflection(t, excess, launch, -3.5f, 0.2f, 1), 2);
  EXPECT_FLOAT_EQ(launch, -3.5f);
}

TEST(FrontReflection, SaturatedFrontDoublesTheExcess)
{
  TSorData t;
  ASSERT_TRUE(MakeSyntheticTrace(Link("front reflectance=-40\n"), t));
  float single = 0;
  float launch = 0;
  // Both calls use the same trace and arguments, so the lower HighestLevel set between them is the
  // only cause of the change. The result drops from 2 to 1 to report the saturated front, and the
  // excess is exactly doubled.
  ASSERT_EQ(AnalyseFrontReflection(t, single, launch, 0, 0.2f, 1), 2);
  t.HighestLevel = -30;  // below the front peak
  float doubled = 0;
  EXPECT_EQ(AnalyseFrontReflection(t, doubled, launch, 0, 0.2f, 1), 1);
  EXPECT_GT(single, 0);
  EXPECT_FLOAT_EQ(doubled, 2 * single);
}
