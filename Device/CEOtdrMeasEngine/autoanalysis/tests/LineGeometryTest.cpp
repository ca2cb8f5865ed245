/*
 * Checks the analysis helpers for line geometry, transition levels and trace access against values
 * worked out by hand. The numeric helpers are called directly, several of them over tables of
 * cases. The last two tests build a trace with MakeTrace and compare what the helpers read from it
 * with the trace's own conversions and stored points.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "TestTrace.h"
#include "analysis/LineGeometry.h"
#include "analysis/TRefTypicalValues.h"
#include "analysis/TraceAccess.h"

using analysis_test::Line;
using analysis_test::MakeTrace;

TEST(LineGeometry, TypicalAttenuationTable)
{
  const struct {
    uint16_t nw;
    // The wavelength has to match exactly: 1625 gives 0.22, while 1626 and 1490 fall to the
    // default of 0.2.
    double value;
  } cases[] = {{1310, 0.3}, {1550, 0.19}, {1625, 0.22}, {1626, 0.2}, {1490, 0.2}};
  for (const auto& c : cases)
    EXPECT_EQ(TRefTypicalValues::GetAttenuation(c.nw), c.value) << c.nw;
}

TEST(LineGeometry, LineCoefficients)
{
  const struct {
    double x1, y1, x2, y2, slope, intercept;
  } cases[] = {
      {0, 0, 2, 4, 2, 0},
      {1, 3, 3, 7, 2, 1},
      {1, 3, 5, 3, 0, 3},  // horizontal
      {2, 3, 2, 9, 0, 3},  // vertical
  };
  for (const auto& c : cases) {
    // Starting at -1 shows that the call writes both results, since several cases expect 0.
    double k = -1;
    double q = -1;
    CalcLineCoefficients(c.x1, c.y1, c.x2, c.y2, k, q);
    EXPECT_DOUBLE_EQ(k, c.slope);
    EXPECT_DOUBLE_EQ(q, c.intercept);
  }
}

TEST(LineGeometry, ClipLineToRect)
{
  const struct {
    double x1, y1, x2, y2;
    int32_t result;
    double cx1, cy1, cx2, cy2;
  } cases[] = {
      {-1, -1, 11, 11, 1, 0, 0, 10, 10},   {0, 5, 20, 15, 1, 0, 5, 10, 10},
      {-5, 3, 15, 3, 1, 0, 3, 10, 3},      {2, 15, 8, 12, 0, 0, 0, 0, 0},  // wholly above
      {12, 5, 20, 6, 0, 0, 0, 0, 0},                                       // wholly right
      {4, -5, 4, 20, 1, 4, -5, 4, -5},                                     // vertical: the point at its first y
      {-10, 20, 20, -10, 1, 0, 10, 10, 0},
  };
  for (const auto& c : cases) {
    // The clip moves the end points in place, so it works on copies. For (0,5)-(20,15) the slope
    // is 0.5, and the far end moves back to x = 10, y = 10.
    double x1 = c.x1, y1 = c.y1, x2 = c.x2, y2 = c.y2;
    ASSERT_EQ(ClipLineToRect(x1, y1, x2, y2, 0, 0, 10, 10), c.result) << c.x1 << "," << c.y1;
    // A rejected line has no clipped ends to compare; the zeros in its row are only fillers.
    if (c.result == 0)
      continue;
    EXPECT_DOUBLE_EQ(x1, c.cx1);
    EXPECT_DOUBLE_EQ(y1, c.cy1);
    EXPECT_DOUBLE_EQ(x2, c.cx2);
    EXPECT_DOUBLE_EQ(y2, c.cy2);
  }
}

TEST(LineGeometry, TransitionLevel)
{
  // Past the span and before it the level follows the slopes.
  EXPECT_DOUBLE_EQ(CalcTransitionLevel(1.0, 0.2f, 0.1f, 3, 5), 1.0 + static_cast<double>(5 * 0.1f));
  // Before the span the first slope applies from level 0: -1 x 0.2 = -0.2.
  EXPECT_DOUBLE_EQ(CalcTransitionLevel(1.0, 0.2f, 0.1f, 3, -1), static_cast<double>(-1 * 0.2f));
  EXPECT_DOUBLE_EQ(TransitionModel(1.0, 0.2f, 0.1f, 3, 5), static_cast<double>(5 * 0.1f) + 1.0);
  // The span's start is the first section, its end the second one.
  EXPECT_NEAR(CalcTransitionLevel(2.0, 0.05f, 0.1f, 10, 0), 0.0, 1e-12);
  // The step plus the second slope over the span: 2.0 + 10 x 0.1 = 3.0. The slopes are floats,
  // hence the wider tolerance.
  EXPECT_NEAR(CalcTransitionLevel(2.0, 0.05f, 0.1f, 10, 10), 3.0, 1e-6);
  // Continuous with the outside line at both ends.
  EXPECT_NEAR(CalcTransitionLevel(2.0, 0.05f, 0.1f, 10, 11) - CalcTransitionLevel(2.0, 0.05f, 0.1f, 10, 10), 0.1, 1e-6);
  // Flat slopes blend linearly.
  const double m = std::pow(10.0, -2.0 / 5) * 0.25 + 0.75;
  // Point 2 of 8 weights the step by a quarter in power, not in dB: m is about 0.8495 and the
  // level about 0.354, where a blend in dB would give 0.5.
  EXPECT_NEAR(CalcTransitionLevel(2.0, 0.0f, 0.0f, 8, 2), -5 * std::log10(m), 1e-12);
  // A span of no points: no division by zero.
  EXPECT_EQ(CalcTransitionLevel(2.0, 0.0f, 0.0f, 0, 0), 0.0);
}

TEST(LineGeometry, PulseResponseFactor)
{
  const double g = 0.8333333333333334 * 10;
  // The factors are 0.99, 1.2 and about 0.565, so the result is about 0.672.
  EXPECT_DOUBLE_EQ(CalcPulseResponseFactor(10, 1, 100),
                   (1 - std::pow(10.0, -2.0)) * (10 / g) * (1 - std::exp(-g / 10)));
  EXPECT_EQ(CalcPulseResponseFactor(0, 1, 100), 0.0);
  // With the last argument at 0 only the first factor remains, 0.99.
  EXPECT_DOUBLE_EQ(CalcPulseResponseFactor(10, 1, 0), 1 - std::pow(10.0, -2.0));
}

TEST(LineGeometry, LevelAtDistanceUsesStoredPoints)
{
  // About 20 m per point.
  auto trace = MakeTrace(Line(100, -1.0f, 0.1f), 10000000);
  // Kilometres to whole metres, rounded by adding 0.5 before the cast. The rounded distance must
  // still find stored point 10.
  const int32_t a = static_cast<int32_t>(trace->PointToDistance(10) * 1000 + 0.5);
  EXPECT_EQ(LevelAtDistance(*trace, a, 1000), LevelAtPoint(*trace, 10));
  // Ten metres on is about half a point spacing, so the level must agree with LevelAtTime instead
  // of a stored point.
  const double between = trace->DistanceToTime((a + 10) / 1000.0);
  EXPECT_DOUBLE_EQ(LevelAtDistance(*trace, a + 10, 1000), trace->LevelAtTime(between, true));
  // A divisor of 0 gives the fixed level -65.5.
  EXPECT_EQ(LevelAtDistance(*trace, a, 0), -65.5);
}

TEST(LineGeometry, EnobAndEmbeddedData)
{
  auto trace = MakeTrace(Line(10, -1.0f, 0.1f));
  trace->ZRVParameters->SNL = 30000;
  trace->ZRVParameters->NASF = 100;
  trace->FixedParameters->NAV = 400;
  trace->FixedParameters->PO = 0;
  EXPECT_NEAR(GetEnob(*trace), std::log2(1e6 / 10), 1e-9);
  trace->FixedParameters->NAV = 0;
  // No averages gives exactly 0 instead of a logarithm that is not finite.
  EXPECT_EQ(GetEnob(*trace), 0.0);
  EXPECT_EQ(GetEmbeddedData(*trace, "LINF"), nullptr);
  // The order matters: the lookup gives null before this call and a block after it.
  trace->BuildLinearPoints();
  EXPECT_NE(GetEmbeddedData(*trace, "linf"), nullptr);
  EXPECT_EQ(GetEmbeddedData(*trace, "AFC"), nullptr);
}
