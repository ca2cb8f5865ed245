#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "TestTrace.h"
#include "analysis/LevelStatistics.h"
#include "analysis/TraceAccess.h"

using analysis_test::MakeTrace;

namespace {

// Floor at -20 dB, levels below it count twice as far (k = 2).
void SetFloorMinus20K2(TSorData& trace)
{
  trace.ZRVParameters->MAX = 20000;
  trace.ZRVParameters->Scale = 1000;
  trace.ZRVParameters->Flags = 0x1000;
}

}  // namespace

TEST(LevelStatistics, CalcRms)
{
  const float a[] = {3, 4, 0, 0, 9};
  EXPECT_EQ(CalcRms(a, 0, 3), 0.0f);
  EXPECT_EQ(CalcRms(a, 0, 4), 2.5f);
  EXPECT_EQ(RootMeanSquare(a, 0, 4), 2.5f);
  EXPECT_EQ(CalcRms(a, 4, 0), 0.0f);
}

TEST(LevelStatistics, AverageLevelModes)
{
  auto trace = MakeTrace({-10.0f, -30.0f, -12.0f, -14.0f});
  SetFloorMinus20K2(*trace);
  const TSorBlockZRVParameters& z = *trace->ZRVParameters;
  struct Case {
    int32_t start, count, mode;
    float expected;
  };
  const Case cases[] = {
      // -30 lies 10 dB below the floor and counts as -40.
      {0, 2, 0, (-10.0f + -40.0f) / 2},
      {2, 2, 0, -13.0f},
      // Cut to the points that exist.
      {1, 10, 0, (-40.0f + -12.0f + -14.0f) / 3},
      {4, 2, 0, 0.0f},
      {7, 2, 1, 0.0f},
      {0, 0, 0, 0.0f},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(AverageLevel(*trace, nullptr, c.start, c.count, c.mode), c.expected) << c.start;
  // Linear modes, from the levels or from a given array.
  const float l0 = z.LinearValue(-10.0f, false);
  const float l2 = z.LinearValue(-12.0f, false);
  const float linearMean = (l0 + z.LinearValue(-30.0f, false) + l2) / 3;
  EXPECT_FLOAT_EQ(AverageLevel(*trace, nullptr, 0, 3, 2), linearMean);
  EXPECT_FLOAT_EQ(AverageLevel(*trace, nullptr, 0, 3, 1), z.ExpandBelowMax(z.LevelFromLinear(linearMean)));
  EXPECT_FLOAT_EQ(AverageLevel(*trace, nullptr, 0, 3, 5), AverageLevel(*trace, nullptr, 0, 3, 1));
  const float given[] = {1, 2, 3, 6};
  EXPECT_FLOAT_EQ(AverageLevel(*trace, given, 0, 4, 2), 3.0f);
  EXPECT_FLOAT_EQ(MeanLevelOfRange(*trace, given, 1, 2, 1), z.ExpandBelowMax(z.LevelFromLinear(2.5f)));
  // Before the first point the array is not read: those points count as -65.5 dB.
  const float outside = z.LinearValue(-65.5f, false);
  EXPECT_FLOAT_EQ(AverageLevel(*trace, given, -2, 4, 2), (outside + outside + 1 + 2) / 4);
}

// A linear mean sums the points in index order: given values inside the
// trace, the levels' linear values outside it, whichever kind of array is
// given; the sums are compared bit for bit.
TEST(LevelStatistics, LinearMeanSumsInIndexOrder)
{
  auto trace = MakeTrace({-10.0f, -30.0f, -12.0f, -14.0f, -3.0f, -25.0f});
  SetFloorMinus20K2(*trace);
  const TSorBlockZRVParameters& z = *trace->ZRVParameters;
  // Values far apart in size, so that another order of the additions
  // gives another float.
  const float own[] = {1e-7f, 3.0f, 1e7f, -1e7f, 0.3f, 7e-5f};
  const uint16_t samples[] = {2, 0, 5, 1, 4, 3};
  const float byValue[] = {3.0f, -1e7f, 1e-7f, 7e-5f, 0.3f, 1e7f};
  const SorLinearPointsView views[] = {SorLinearPointsView(own, 6), SorLinearPointsView(samples, byValue, 6)};
  const float outside = z.LinearValue(-65.5f, false);
  struct Range {
    int32_t start, count;
  };
  const Range ranges[] = {{0, 6}, {-3, 5}, {-2, 8}, {2, 3}, {4, 9}, {-4, 2}, {5, 1}};
  for (const SorLinearPointsView& view : views) {
    for (const Range& r : ranges) {
      float sum = 0;
      int32_t count = 0;
      for (int32_t i = r.start; i < r.start + r.count && i < 6; ++i, ++count)
        sum += i >= 0 ? own[i] : outside;
      EXPECT_EQ(AverageLevel(*trace, view, r.start, r.count, 2), sum / static_cast<float>(count))
          << r.start << " " << r.count << " " << view.ReadsSamples();
    }
  }
  // A trace without an array reads every point's level.
  float sum = 0;
  for (int32_t i = 0; i < 6; ++i)
    sum += z.LinearValue(LevelAtPointF(*trace, i), false);
  EXPECT_EQ(AverageLevel(*trace, SorLinearPointsView(), 0, 6, 2), sum / 6);
}

TEST(LevelStatistics, MeanLevelOfPoints)
{
  auto trace = MakeTrace({-1.0f, -2.0f});
  EXPECT_EQ(MeanLevelOfPoints(*trace, 0, 0, 0), 0.0);
  EXPECT_EQ(MeanLevelOfPoints(*trace, 0, -3, 1), 0.0);
  EXPECT_DOUBLE_EQ(MeanLevelOfPoints(*trace, 0, 2, 0), -1.5);
  // Points past the trace count as -65.5 dB.
  EXPECT_DOUBLE_EQ(MeanLevelOfPoints(*trace, 1, 3, 0), (-2.0 - 65.5 - 65.5) / 3);
  auto below = MakeTrace({-10.0, -30.0});
  SetFloorMinus20K2(*below);
  EXPECT_DOUBLE_EQ(MeanLevelOfPoints(*below, 0, 2, 0), -25.0);
  const TSorBlockZRVParameters& z = *below->ZRVParameters;
  const double m = (z.LinearValue(-10.0, false) + z.LinearValue(-30.0, false)) / 2;
  EXPECT_DOUBLE_EQ(MeanLevelOfPoints(*below, 0, 2, 1), z.ExpandBelowMax(z.LevelFromLinear(m)));
  // Windows reaching millions of points outside: as the plain sum, exactly
  // while within 65536 points of the data.
  for (const int32_t linear : {0, 1}) {
    const struct {
      int32_t start, count;
      bool exact;
    } windows[] = {{-3, 10, true},      {-60000, 60003, true}, {1, 65000, true},      {-3000000, 3000001, false},
                   {1, 3000000, false}, {5000000, 10, false},  {-4000000, 100, false}};
    for (const auto& w : windows) {
      SCOPED_TRACE(testing::Message() << w.start << " + " << w.count << " linear " << linear);
      double sum = 0;
      for (int64_t i = w.start; i < static_cast<int64_t>(w.start) + w.count; ++i) {
        const double level = LevelAtPoint(*below, static_cast<int32_t>(i));
        sum += linear == 0 ? z.ExpandBelowMax(level) : z.LinearValue(level, false);
      }
      const double plain = linear == 0 ? sum / w.count : z.ExpandBelowMax(z.LevelFromLinear(sum / w.count));
      if (w.exact)
        EXPECT_EQ(MeanLevelOfPoints(*below, w.start, w.count, linear), plain);
      else
        EXPECT_NEAR(MeanLevelOfPoints(*below, w.start, w.count, linear), plain, 1e-9 * std::fabs(plain));
    }
  }
}

TEST(LevelStatistics, MeansByTime)
{
  // One time unit per point.
  auto trace = MakeTrace({-1.0f, -2.0f, -3.0f, -4.0f, -5.0f});
  EXPECT_DOUBLE_EQ(MeanLevelBetween(*trace, 1.2, 1.7, 2.0), -4.0);
  EXPECT_DOUBLE_EQ(MeanLevelBetween(*trace, 1.0, 3.0, 2.0), -6.0);
  // Reversed bounds hold no points.
  EXPECT_EQ(MeanLevelBetween(*trace, 3.0, 1.0, 1.0), 0.0);
  // Window of two points from point 1.
  EXPECT_DOUBLE_EQ(MeanLevelInWindow(*trace, 1.0, 2.0, 0), -2.5);
  EXPECT_DOUBLE_EQ(MeanLevelInWindow(*trace, 1.0, 2.6, 0), -3.0);
}

TEST(LevelStatistics, NoiseRms)
{
  std::vector<float> v;
  for (int i = 0; i < 40; ++i)
    v.push_back(i % 2 ? -20.0f : -20.5f);
  auto trace = MakeTrace(v);
  trace->ZRVParameters->MAX = 30000;
  // Fewer than four points.
  EXPECT_EQ(NoiseRms(*trace, 0.0f, 0.075f, 0.0f), 0.0f);
  EXPECT_EQ(RmsDeviation(*trace, 0.0f, 0.075f, 0.0f), 0.0f);
  const TSorBlockZRVParameters& z = *trace->ZRVParameters;
  const float a = z.LinearValue(-20.5f, false);
  const float b = z.LinearValue(-20.0f, false);
  const float mean = AverageLevel(*trace, nullptr, 20, 20, 2);
  float sum = 0;
  for (int i = 20; i < 40; ++i) {
    const float d = (i % 2 ? b : a) - mean;
    sum += d * d;
  }
  const float expected = z.LevelFromLinear(std::sqrt(sum / 20));
  EXPECT_FLOAT_EQ(NoiseRms(*trace, 0.5f, 1.0f, mean), expected);
  EXPECT_FLOAT_EQ(RmsDeviation(*trace, 0.5f, 1.0f, mean), expected);
  trace->BuildLinearPoints();
  // With linear points the analysis form ignores the reference ...
  EXPECT_FLOAT_EQ(NoiseRms(*trace, 0.5f, 1.0f, mean), NoiseRms(*trace, 0.5f, 1.0f, 0.0f));
  const SorLinearPointsView linear = GetLinearPoints(*trace);
  EXPECT_FLOAT_EQ(NoiseRms(*trace, 0.5f, 1.0f, 0.0f), z.LevelFromLinear(CalcRms(linear, 20, 40)));
  // ... the desktop form keeps it, with the same result as without them.
  EXPECT_FLOAT_EQ(RmsDeviation(*trace, 0.5f, 1.0f, mean), expected);
  // A range running past the trace reads no stored value beyond it.
  // Points 36 .. 47: the last eight lie beyond the trace at -65.5 dB.
  const float outside = z.LinearValue(-65.5f, false);
  float past = 0;
  for (int i = 36; i < 48; ++i) {
    const float v = i < 40 ? linear[static_cast<size_t>(i)] : outside;
    past += v * v;
  }
  EXPECT_FLOAT_EQ(NoiseRms(*trace, 0.9f, 1.2f, 0.0f), z.LevelFromLinear(std::sqrt(past / 12)));
}

TEST(LevelStatistics, LevelNoiseError)
{
  // Points 0 dB, 10 dB and -10 dB over a noise floor at -30 dB.
  auto trace = MakeTrace({-30.0f, -20.0f, -40.0f});
  trace->FixedParameters->NF = 30000;
  trace->FixedParameters->NFSF = 1000;
  struct Case {
    int32_t i, count, direction;
    float expected;
    float tolerance;
  };
  const float rise0 = 5 * std::log10(2.0f);
  const float rise10x2 = 5 * std::log10(201.0f / 200.0f);
  const float fall10 = 5 * std::log10(99.0f / 100.0f);
  const Case cases[] = {
      {0, 1, -1, 100.0f, 0},
      {2, 1, -1, 100.0f, 0},
      {0, 1, +1, rise0, 1e-4f},
      {0, 1, 0, 0.5f * (rise0 - 100.0f), 1e-4f},
      {1, 4, +1, rise10x2, 1e-4f},
      {1, 1, -1, fall10, 1e-4f},
      // count below 1 leaves the ratio as it is.
      {1, 0, +1, 5 * std::log10(101.0f / 100.0f), 1e-4f},
  };
  for (const Case& c : cases) {
    const float got = LevelNoiseError(*trace, c.i, c.count, c.direction);
    if (c.tolerance == 0)
      EXPECT_EQ(got, c.expected) << c.i << " " << c.direction;
    else
      EXPECT_NEAR(got, c.expected, c.tolerance) << c.i << " " << c.count << " " << c.direction;
  }
}

TEST(LevelStatistics, MeansInsideTheHeldLevelsAreThePlainSums)
{
  // Levels of 3 to 60 dB, some below the -20 dB floor, and one set by hand
  // (not its sample's level): sums in another order or of other values give
  // other bits.
  std::vector<float> levels;
  uint32_t state = 7;
  for (int32_t i = 0; i < 400; ++i) {
    state = state * 1664525u + 1013904223u;
    levels.push_back(-3.0f - 57.0f * static_cast<float>(state >> 8) / 16777216.0f);
  }
  auto trace = MakeTrace(levels);
  SetFloorMinus20K2(*trace);
  trace->DataPoints->Levels[123] = -17.0004f;
  const TSorBlockZRVParameters& z = *trace->ZRVParameters;
  const struct {
    int32_t start, count;
  } windows[] = {{0, 400}, {0, 1}, {120, 7}, {399, 1}, {37, 251}, {-5, 30}, {390, 20}};
  for (const int32_t linear : {0, 1}) {
    for (const auto& w : windows) {
      SCOPED_TRACE(testing::Message() << w.start << " + " << w.count << " linear " << linear);
      double sum = 0;
      for (int32_t i = w.start; i < w.start + w.count; ++i) {
        const double level = LevelAtPoint(*trace, i);
        sum += linear == 0 ? z.ExpandBelowMax(level) : z.LinearValue(level, false);
      }
      const double plain = linear == 0 ? sum / w.count : z.ExpandBelowMax(z.LevelFromLinear(sum / w.count));
      EXPECT_EQ(MeanLevelOfPoints(*trace, w.start, w.count, linear), plain);
    }
  }
  // The float mean of the levels as they are, in index order, over the
  // points up to the trace's end.
  for (const auto& w : windows) {
    SCOPED_TRACE(testing::Message() << w.start << " + " << w.count);
    const int32_t end = std::min(w.start + w.count, 400);
    float sum = 0;
    for (int32_t i = w.start; i < end; ++i)
      sum += z.ExpandBelowMax(LevelAtPointF(*trace, i));
    EXPECT_EQ(AverageLevel(*trace, SorLinearPointsView(), w.start, w.count, 0),
              sum / static_cast<float>(end - w.start));
  }
}
