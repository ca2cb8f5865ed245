#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "TestTrace.h"
#include "analysis/LevelStatistics.h"
#include "analysis/LineFits.h"
#include "analysis/TraceAccess.h"

using analysis_test::Line;
using analysis_test::MakeTrace;

namespace {

// The least-squares line over points i1 .. i2 by their times, summed point
// by point in order (factor x level where factor is not 1).
void PlainLineFit(const TSorData& trace, int32_t i1, int32_t i2, double factor, double& slope, double& intercept)
{
  double sx = 0, sxx = 0, sy = 0, sxy = 0, n = 0;
  for (int32_t i = i1; i <= i2; ++i) {
    const double x = trace.FixedParameters->PointToTime(i);
    const double level = LevelAtPoint(trace, i);
    const double v = factor != 1 ? factor * level : level;
    sx += x;
    sxx += x * x;
    sy += v;
    sxy += x * v;
    ++n;
  }
  const double d = sx * sx - n * sxx;
  slope = (sx * sy - n * sxy) / d;
  intercept = (sx * sxy - sxx * sy) / d;
}

}  // namespace

TEST(LineFits, FitSectionEdgeCases)
{
  auto two = MakeTrace({-10.0f, -11.0f});
  float loss = 0;
  float endLevel = 0;
  FitSection(*two, 0, 1, loss, endLevel);
  EXPECT_EQ(loss, 1.0f);
  EXPECT_EQ(endLevel, -11.0f);
  FitSection(*two, 1, 1, loss, endLevel);
  EXPECT_EQ(loss, 0.0f);
  EXPECT_EQ(endLevel, -11.0f);
  // Reversed bounds take no points: the singular result.
  FitSection(*two, 1, 0, loss, endLevel);
  EXPECT_EQ(loss, 1.0f);
  EXPECT_EQ(endLevel, 0.0f);
}

TEST(LineFits, FitSectionOnStraightLine)
{
  auto trace = MakeTrace(Line(100, -5.0f, 0.01f));
  float loss = 0;
  float endLevel = 0;
  FitSection(*trace, 10, 60, loss, endLevel);
  EXPECT_NEAR(loss, 0.01f, 1e-6);
  EXPECT_NEAR(endLevel, -5.6f, 1e-5);
  float startLevel = 0;
  EXPECT_NEAR(FitSectionLevels(*trace, 10, 60, startLevel, endLevel), -5.1f, 1e-5);
  EXPECT_NEAR(startLevel, -5.1f, 1e-5);
  // Samples at 10, 27, 44, 61: 0.3 x (3 x 0.51 + 0.17), the loss of the line.
  EXPECT_NEAR(EstimateSectionLoss(*trace, 10, 61), 0.51f, 1e-5);
  // On a bent section the four samples weigh the middle.
  auto bent = MakeTrace({-1.0f, -1.0f, -1.0f, -2.0f});
  EXPECT_NEAR(EstimateSectionLoss(*bent, 0, 3), 0.3f * (3 * 1.0f + 0.0f), 1e-6);
}

TEST(LineFits, LongSectionsTakeEverySecondPoint)
{
  // Even points 1 dB below odd ones: a fit over odd points only sees -5 dB.
  std::vector<float> v;
  for (int i = 0; i <= 30001; ++i)
    v.push_back(i % 2 ? -5.0f : -6.0f);
  auto trace = MakeTrace(v);
  float loss = 1;
  float endLevel = 0;
  FitSection(*trace, 0, 30001, loss, endLevel);
  EXPECT_NEAR(endLevel, -5.0f, 1e-3);
  EXPECT_NEAR(loss, 0.0f, 1e-6);
  FitSection(*trace, 0, 30000, loss, endLevel);
  EXPECT_NEAR(endLevel, -5.5f, 1e-2);
  // The loss stays per point on a sloped long section.
  auto sloped = MakeTrace(Line(30002, -1.0f, 0.0001f));
  FitSection(*sloped, 0, 30001, loss, endLevel);
  EXPECT_NEAR(loss, 0.0001f, 2e-6);
}

TEST(LineFits, FitSectionDeviation)
{
  auto trace = MakeTrace(Line(50, -2.0f, 0.02f));
  float rms = -1;
  float startLevel = -1;
  float endLevel = -1;
  EXPECT_EQ(FitSectionDeviation(*trace, 5, 7, rms, startLevel, endLevel), 0);
  EXPECT_EQ(rms, -1.0f);
  EXPECT_EQ(startLevel, -1.0f);
  EXPECT_EQ(FitSectionDeviation(*trace, 5, 51, rms, startLevel, endLevel), 0);
  // A start a little before the trace is fitted, one far before it is not.
  EXPECT_EQ(FitSectionDeviation(*trace, -200, 45, rms, startLevel, endLevel), 1);
  EXPECT_EQ(FitSectionDeviation(*trace, -100000, 45, rms, startLevel, endLevel), 0);
  EXPECT_EQ(FitSectionDeviation(*trace, 5, 45, rms, startLevel, endLevel), 1);
  EXPECT_NEAR(rms, 0.0f, 1e-5);
  EXPECT_NEAR(startLevel, -2.1f, 1e-5);
  EXPECT_NEAR(endLevel, -2.9f, 1e-5);
  // Alternating +-0.1 dB about a flat line.
  std::vector<float> v;
  for (int i = 0; i < 40; ++i)
    v.push_back(i % 2 ? -3.1f : -2.9f);
  auto noisy = MakeTrace(v);
  EXPECT_EQ(FitSectionDeviation(*noisy, 0, 39, rms, startLevel, endLevel), 1);
  EXPECT_NEAR(rms, 0.1f, 2e-3);
}

TEST(LineFits, FitSectionToSlope)
{
  // 0.02 dB per point up to point 50, 0.01 dB per point after it.
  std::vector<float> v;
  for (int i = 0; i < 100; ++i)
    v.push_back(i < 50 ? -0.02f * static_cast<float>(i) : -1.0f - 0.01f * static_cast<float>(i - 50));
  auto trace = MakeTrace(v);
  float startLevel = 0;
  float endLevel = 0;
  float deviation = 7;
  EXPECT_EQ(FitSectionToSlope(*trace, 80, 80, 99, 0.01f, startLevel, endLevel, deviation), 80);
  EXPECT_NEAR(deviation, 0.0f, 1e-3);
  EXPECT_NEAR(endLevel, -1.49f, 1e-4);
  const int32_t best = FitSectionToSlope(*trace, 0, 80, 99, 0.014f, startLevel, endLevel, deviation);
  EXPECT_LT(best, 80);
  EXPECT_GE(best, 0);
  EXPECT_LT(std::fabs(deviation), 0.2f);
  deviation = 7;
  EXPECT_EQ(FitSectionToSlope(*trace, 0, 99, 99, 0.01f, startLevel, endLevel, deviation), 99);
  EXPECT_EQ(startLevel, v[99]);
  EXPECT_EQ(deviation, 7.0f);
  // A zero reference gives the absolute deviation, not a division by zero.
  FitSectionToSlope(*trace, 60, 80, 99, 0.0f, startLevel, endLevel, deviation);
  EXPECT_NEAR(deviation, 0.01f, 1e-4);
}

// The best start found as the plain search finds it: every longer fit
// solved whole, the points read one by one; bit for bit.
TEST(LineFits, FitSectionToSlopeAsThePlainSearch)
{
  struct Result {
    int32_t best = 0;
    float startLevel = 0, endLevel = 0, deviation = 0;
  };
  const auto plain = [](const TSorData& t, int32_t lower, int32_t start, int32_t end, float reference) {
    float sy = 0, sxy = 0;
    int32_t n = 0;
    const auto add = [&](float y) {
      sy += y;
      sxy += static_cast<float>(n) * y;
      ++n;
    };
    const auto solve = [&](float& slope, float& intercept) {
      const float sx = static_cast<float>(static_cast<int64_t>(n) * (n - 1) / 2);
      const float sxx = static_cast<float>(2 * static_cast<int64_t>(n) - 1) * sx * 0.33333334f;
      const float fn = static_cast<float>(n);
      const float d = sx * sx - fn * sxx;
      slope = 1.0f;
      intercept = 0;
      if (d != 0) {
        slope = (sy * sx - fn * sxy) / d;
        intercept = (sxy * sx - sy * sxx) / d;
      }
    };
    for (int32_t i = end; i >= start; --i)
      add(LevelAtPointF(t, i));
    float s = 0, ic = 0;
    solve(s, ic);
    Result r;
    r.best = start;
    float d = s - reference;
    for (int32_t i = start - 1; i >= lower; --i) {
      add(LevelAtPointF(t, i));
      float ns = 0, nic = 0;
      solve(ns, nic);
      if (std::fabs(ns - reference) < std::fabs(d)) {
        d = ns - reference;
        r.best = i;
        s = ns;
        ic = nic;
      }
    }
    r.endLevel = ic;
    r.startLevel = static_cast<float>(end - r.best) * s + ic;
    r.deviation = reference != 0 ? d / reference : d;
    return r;
  };
  std::vector<float> v = Line(3000, -4.0f, 0.002f);
  uint32_t x = 12345;
  for (size_t i = 0; i < v.size(); ++i) {
    x = x * 1664525u + 1013904223u;
    v[i] += 0.03f * (static_cast<float>(x >> 8) / 16777216.0f - 0.5f) - (i > 1700 ? 0.4f : 0.0f);
  }
  auto trace = MakeTrace(v);
  const struct {
    int32_t lower, start, end;
    float reference;
  } cases[] = {{0, 1000, 1600, 0.002f}, {1200, 1650, 1690, 0.002f}, {100, 1800, 2999, 0.0025f},
               {-40, 30, 400, 0.001f},  {2500, 2900, 3050, 0.002f}, {1000, 1500, 2000, -0.003f},
               {500, 800, 1200, 0.0f},  {10, 12, 13, 0.002f},       {0, 2, 2999, 0.002f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lower << " " << c.start << " " << c.end);
    Result r;
    r.best = FitSectionToSlope(*trace, c.lower, c.start, c.end, c.reference, r.startLevel, r.endLevel, r.deviation);
    const Result p = plain(*trace, c.lower, c.start, c.end, c.reference);
    EXPECT_EQ(r.best, p.best);
    EXPECT_EQ(std::bit_cast<uint32_t>(r.startLevel), std::bit_cast<uint32_t>(p.startLevel));
    EXPECT_EQ(std::bit_cast<uint32_t>(r.endLevel), std::bit_cast<uint32_t>(p.endLevel));
    EXPECT_EQ(std::bit_cast<uint32_t>(r.deviation), std::bit_cast<uint32_t>(p.deviation));
  }
}

TEST(LineFits, FitLineByTime)
{
  // Two time units per point: level = -2 - 0.005 x t.
  auto trace = MakeTrace(Line(50, -2.0f, 0.01f), 20000);
  double slope = 0;
  double intercept = 0;
  FitLine(*trace, 10.0, 80.0, slope, intercept);
  EXPECT_NEAR(slope, -0.005, 1e-8);
  EXPECT_NEAR(intercept, -2.0, 1e-6);
  FitLine(*trace, 10.0, 80.0, slope, intercept, 2.0);
  EXPECT_NEAR(slope, -0.01, 1e-8);
  EXPECT_NEAR(intercept, -4.0, 1e-6);
  FitLine(*trace, 10.0, 11.0, slope, intercept, 3.0);
  EXPECT_EQ(slope, 0.0);
  EXPECT_DOUBLE_EQ(intercept, 3.0 * LevelAtPoint(*trace, 5));
  // Reversed times take no points: the singular result.
  FitLine(*trace, 80.0, 10.0, slope, intercept);
  EXPECT_EQ(slope, 1.0);
  EXPECT_EQ(intercept, 0.0);
  double l1 = 0;
  double l2 = 0;
  FitLineLevels(*trace, 10.0, 80.0, l1, l2);
  EXPECT_NEAR(l1, -2.05, 1e-6);
  EXPECT_NEAR(l2, -2.4, 1e-6);
}

TEST(LineFits, FitLineFarPastTheDataAsThePlainFit)
{
  // 50 points held of 3 million declared: a fit from inside the data to far
  // past it, each point there reading the outside level.
  auto trace = MakeTrace(Line(50, -2.0f, 0.01f), 20000);
  trace->FixedParameters->NPPW[0] = 3000000;
  const auto plain = [&trace](double t1, double t2, double factor, double& slope, double& intercept) {
    const int32_t i1 = static_cast<int32_t>(trace->TimeToPoint(t1));
    const int32_t i2 = static_cast<int32_t>(trace->TimeToPoint(t2));
    PlainLineFit(*trace, i1, i2, factor, slope, intercept);
  };
  const struct {
    double t1, t2, factor;
    bool exact;  // within the points past the data that are walked one by one
  } cases[] = {{10, 120, 1, true},    {10, 40000, 2, true}, {10, 2e6, 1, false},
               {90, 5.9e6, 1, false}, {200, 3e5, 1, false}, {2e6, 5e6, 1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.t1 << ".." << c.t2);
    double slope = 0, intercept = 0, plainSlope = 0, plainIntercept = 0;
    FitLine(*trace, c.t1, c.t2, slope, intercept, c.factor);
    plain(c.t1, c.t2, c.factor, plainSlope, plainIntercept);
    if (c.exact) {
      EXPECT_EQ(slope, plainSlope);
      EXPECT_EQ(intercept, plainIntercept);
    } else {
      EXPECT_NEAR(slope, plainSlope, 1e-9 * std::fabs(plainSlope) + 1e-15);
      EXPECT_NEAR(intercept, plainIntercept, 1e-9 * std::fabs(plainIntercept) + 1e-12);
    }
  }
}

// Fits over a time base of three spacings, across their borders, from
// before the first point and past the last: the same sums, bit for bit, as
// point by point with each point's own time.
TEST(LineFits, FitLineAcrossSpacingsAsThePlainFit)
{
  std::vector<float> levels = Line(120, -3.0f, 0.013f);
  for (size_t i = 0; i < levels.size(); i += 7)
    levels[i] += 0.05f;
  auto trace = MakeTrace(levels, 10000);
  TSorBlockFixedParameters& fp = *trace->FixedParameters;
  fp.SetPulseWidthsCount(3);
  const int32_t counts[] = {40, 30, 50};
  const int32_t spacings[] = {10000, 23000, 7000};
  for (size_t g = 0; g < 3; ++g) {
    fp.PWU[g] = 10;
    fp.NPPW[g] = counts[g];
    fp.DS[g] = spacings[g];
  }
  const struct {
    int32_t i1, i2;
    double factor;
  } cases[] = {{0, 119, 1},    {5, 39, 1},  {39, 40, 1},   {35, 75, 2},  {41, 69, 1},
               {60, 119, 0.5}, {-1, 20, 1}, {100, 120, 1}, {-1, 120, 3}, {70, 71, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.i1 << ".." << c.i2);
    // The middle of each point's span, whose whole point is the point (-1
    // before the first, the count past the last).
    const double t1 = (fp.PointToTime(c.i1) + fp.PointToTime(c.i1 + 1)) / 2;
    const double t2 = (fp.PointToTime(c.i2) + fp.PointToTime(c.i2 + 1)) / 2;
    ASSERT_EQ(static_cast<int32_t>(std::floor(trace->TimeToPoint(t1))), c.i1);
    ASSERT_EQ(static_cast<int32_t>(std::floor(trace->TimeToPoint(t2))), c.i2);
    double slope = 0, intercept = 0, plainSlope = 0, plainIntercept = 0;
    FitLine(*trace, t1, t2, slope, intercept, c.factor);
    PlainLineFit(*trace, c.i1, c.i2, c.factor, plainSlope, plainIntercept);
    EXPECT_EQ(std::bit_cast<uint64_t>(slope), std::bit_cast<uint64_t>(plainSlope));
    EXPECT_EQ(std::bit_cast<uint64_t>(intercept), std::bit_cast<uint64_t>(plainIntercept));
  }
}

TEST(LineFits, FitWindowedLineFarOutsideTheDataAsThePlainFit)
{
  auto trace = MakeTrace(Line(50, -2.0f, 0.01f), 20000);
  const auto plain = [&trace](int32_t start, int32_t end, int32_t window, double& startLevel, double& endLevel) {
    const int32_t n = end - start;
    if (n < 30 * window)
      window = n / 30 + 1;
    const int32_t r = n % window;
    double sx = 0, sxx = 0, sy = 0, sxy = 0, cnt = 0;
    const auto add = [&](double x, double m) {
      sx += x;
      sxx += x * x;
      sy += m;
      sxy += x * m;
      ++cnt;
    };
    if (r != 0)
      add((r - 1) * 0.5, MeanLevelOfPoints(*trace, start, r, 1));
    for (int32_t p = start + r; p <= end - window; p += window)
      add((p - start) + (window - 1) * 0.5, MeanLevelOfPoints(*trace, p, window, 1));
    const double q = 1 / (cnt * sxx - sx * sx);
    startLevel = (sxx * sy - sx * sxy) * q;
    endLevel = (cnt * sxy - sx * sy) * q * n + startLevel;
  };
  const struct {
    int32_t start, end, window;
    bool exact;
  } cases[] = {{0, 50, 2, true},         {-30, 60000, 7, true},         {10, 3000000, 5, false},
               {-3000000, 40, 3, false}, {-2000000, 2000000, 1, false}, {-100000, 100000, 200000, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << ".." << c.end << " window " << c.window);
    double a = 0, b = 0, plainA = 0, plainB = 0;
    FitWindowedLine(*trace, c.start, c.end, a, b, c.window);
    plain(c.start, c.end, c.window, plainA, plainB);
    if (c.exact) {
      EXPECT_EQ(a, plainA);
      EXPECT_EQ(b, plainB);
    } else {
      EXPECT_NEAR(a, plainA, 1e-6 * std::fabs(plainA));
      EXPECT_NEAR(b, plainB, 1e-6 * std::fabs(plainB));
    }
  }
}

TEST(LineFits, FitLineIntegral)
{
  auto flat = MakeTrace(std::vector<float>(50, -7.0f));
  double slope = 1;
  double intercept = 0;
  FitLineIntegral(*flat, 5.0, 40.0, slope, intercept);
  EXPECT_NEAR(slope, 0.0, 1e-12);
  EXPECT_NEAR(intercept, -7.0, 1e-12);
  auto trace = MakeTrace(Line(50, -2.0f, 0.01f));
  FitLineIntegral(*trace, 5.2, 5.9, slope, intercept);
  EXPECT_EQ(slope, 0.0);
  EXPECT_EQ(intercept, LevelAtPoint(*trace, 5));
  // A straight trace fits to about its own slope (the pieces are steps).
  FitLineIntegral(*trace, 5.0, 45.0, slope, intercept);
  EXPECT_NEAR(slope, -0.01, 5e-4);
}

TEST(LineFits, FitWindowedLine)
{
  auto trace = MakeTrace(Line(300, -1.0f, 0.01f));
  trace->ZRVParameters->MAX = 65000;
  double startLevel = 0;
  double endLevel = 0;
  FitWindowedLine(*trace, 0, 299, startLevel, endLevel, 10);
  EXPECT_NEAR(startLevel, -1.0, 2e-3);
  EXPECT_NEAR(endLevel, -3.99, 2e-3);
  FitWindowedLine(*trace, 295, 299, startLevel, endLevel, 10);
  EXPECT_DOUBLE_EQ(startLevel, LevelAtPoint(*trace, 295));
  EXPECT_DOUBLE_EQ(endLevel, startLevel);
  // One sample only: a flat line through it.
  FitWindowedLine(*trace, 0, 1, startLevel, endLevel, 1);
  EXPECT_TRUE(std::isfinite(startLevel));
  EXPECT_EQ(startLevel, endLevel);
  // A window of no points is taken as one point.
  FitWindowedLine(*trace, 0, 299, startLevel, endLevel, 0);
  EXPECT_NEAR(startLevel, -1.0, 2e-3);
}

TEST(LineFits, ExtrapolatedStartAndLaunchLevel)
{
  auto trace = MakeTrace(Line(100, -2.0f, 0.01f));
  const auto km = [&](double point) { return static_cast<float>(trace->TimeToDistance(point)); };
  EXPECT_NEAR(ExtrapolateStartLevel(*trace, km(10.5), km(40.5)), -2.0f, 1e-4);
  // A rising section gives its fitted level at the far distance.
  auto rising = MakeTrace(Line(100, -5.0f, -0.01f));
  EXPECT_NEAR(ExtrapolateStartLevel(*rising, km(10.5), km(40.5)), -4.6f, 1e-4);

  // No stored correction: the power offset is taken and a short pulse
  // stores 0.7 dB.
  trace->FixedParameters->PO = 3000;
  EXPECT_NEAR(EstimateLaunchLevel(*trace, km(10.5), km(40.5), 0.0f), -2.0f + 10.0f - 0.7f, 1e-4);
  EXPECT_EQ(trace->ZRVParameters->Correction[0], 700);
  // A stored dM stands for a missing offset.
  auto wide = MakeTrace(Line(100, -2.0f, 0.01f), 10000, 100);
  wide->FixedParameters->PO = 3000;
  wide->ZRVParameters->dM = 2;
  EXPECT_NEAR(EstimateLaunchLevel(*wide, km(10.5), km(40.5), 0.0f), -2.0f + 1.0f + 5.0f, 1e-4);
  EXPECT_EQ(wide->ZRVParameters->Correction[0], 0);
}
