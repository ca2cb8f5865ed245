// The gain ratio between a main trace and a reference at lower gain,
// measured on hand-made traces whose true ratio is known.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "GainRatio.h"
#include "GainTraceFixtures.h"

namespace {

using gaintest::MakePair;
using gaintest::SetSamples;

TEST(GainRatio, EstimateFindsTheTrueRatioWithinTheModesTolerance)
{
  struct Case {
    int32_t mode;
    double trueRatio;
    bool found;
  };
  // Nominal 4 everywhere; mode 1 accepts 10 %, mode 2 50 %, mode 3 150 %.
  const Case cases[] = {
      {1, 4.2, true}, {1, 3.8, true}, {1, 5.0, false}, {2, 5.0, true}, {3, 8.0, true}, {2, 8.0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " ratio " << c.trueRatio);
    gaintest::Pair p = MakePair(c.trueRatio, 4.0);
    float ratio = 0.0f;
    const int32_t status = EstimateGainRatio(p.a, p.b, c.mode, ratio);
    if (c.found) {
      EXPECT_GE(status, 1);
      EXPECT_NEAR(ratio, c.trueRatio, 0.002 * c.trueRatio);
    } else {
      EXPECT_EQ(status, 0);
      EXPECT_FLOAT_EQ(ratio, 4.0f);
    }
  }
}

TEST(GainRatio, NoisyReferenceStillGivesTheRatio)
{
  gaintest::Pair p = MakePair(4.2, 4.0);
  // About 0.5 % of deterministic noise on the reference.
  uint32_t seed = 12345;
  for (int32_t i = 0; i < p.b.segMain.count; ++i) {
    seed = seed * 1103515245u + 12345u;
    const double u = ((seed >> 8) & 0xFFFF) / 65535.0 - 0.5;
    const double level = static_cast<double>(p.b.segMain.samples[i]) - p.b.zeroLevel;
    p.b.segMain.samples[i] = static_cast<uint32_t>(p.b.zeroLevel + level * (1.0 + 0.01 * u));
  }
  float ratio = 0.0f;
  EXPECT_GE(EstimateGainRatio(p.a, p.b, 1, ratio), 1);
  EXPECT_NEAR(ratio, 4.2f, 0.01f * 4.2f);
}

TEST(GainRatio, StatusTwoWhenMoreThanATenthOfTheTraceIsInTheBand)
{
  // A slow decay keeps a long stretch of a inside the band.
  gaintest::Pair p = MakePair(4.0, 4.0, 1000.0);
  float ratio = 0.0f;
  EXPECT_EQ(EstimateGainRatio(p.a, p.b, 1, ratio), 2);
  EXPECT_NEAR(ratio, 4.0f, 0.004f);
  // A faster decay leaves about 16 samples there: weight 160 of 2000.
  gaintest::Pair q = MakePair(4.0, 4.0, 300.0);
  EXPECT_EQ(EstimateGainRatio(q.a, q.b, 1, ratio), 1);
  EXPECT_NEAR(ratio, 4.0f, 0.004f);
}

TEST(GainRatio, NothingMeasurableGivesTheNominalRatio)
{
  struct Case {
    const char* what;
    int32_t mode;
    void (*spoil)(gaintest::Pair&);
  };
  const Case cases[] = {
      {"mode 0 measures nothing", 0, [](gaintest::Pair&) {}},
      {"a saturated everywhere", 1,
       [](gaintest::Pair& p) { SetSamples(p.a, [&](int32_t) { return p.a.zeroLevel + p.a.span; }); }},
      {"a below its zero everywhere", 1, [](gaintest::Pair& p) { SetSamples(p.a, [&](int32_t) { return 10u; }); }},
      {"b at its zero level", 1, [](gaintest::Pair& p) { SetSamples(p.b, [&](int32_t) { return p.b.zeroLevel; }); }},
      {"b below its zero level", 1, [](gaintest::Pair& p) { SetSamples(p.b, [&](int32_t) { return 5u; }); }},
      {"b without span in mode 2", 2, [](gaintest::Pair& p) { p.b.span = 0; }},
      {"a without samples", 1, [](gaintest::Pair& p) { p.a.segMain.Free(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gaintest::Pair p = MakePair(4.2, 4.0);
    c.spoil(p);
    float ratio = 0.0f;
    EXPECT_EQ(EstimateGainRatio(p.a, p.b, c.mode, ratio), 0);
    EXPECT_FLOAT_EQ(ratio, 4.0f);
  }
}

// One run of a inside the band of fraction 0.95 at tolerance 1.1, then a
// fall below it; b gives the ratio r[k] at the k-th sample of the run.
struct RunFixture {
  TAcqTrace a, b;
  std::vector<float> collected;  // the ratios as the measurement sees them
};

void MakeRun(RunFixture& f, const std::vector<double>& ratios, double nominal)
{
  const int32_t n = 400;
  gaintest::Shape(f.a, n, 1000, 1000000);
  gaintest::Shape(f.b, n, 100, 1000000);
  f.b.scale = nominal;
  const uint32_t level = 900000;  // 0.9 of the span: inside (0.874, 0.9215)
  for (int32_t i = 0; i < n; ++i) {
    const bool inRun = i >= 10 && i < 10 + static_cast<int32_t>(ratios.size());
    f.a.segMain.samples[i] = f.a.zeroLevel + (inRun ? level : 1000u);
    const double r = inRun ? ratios[static_cast<size_t>(i - 10)] : nominal;
    const uint32_t bl = static_cast<uint32_t>(std::lround((inRun ? level : 1000u) / r));
    f.b.segMain.samples[i] = f.b.zeroLevel + bl;
    if (inRun)
      f.collected.push_back(static_cast<float>(level) / static_cast<float>(bl));
  }
}

double MeanOf(const std::vector<float>& v, size_t from, size_t count)
{
  double s = 0.0;
  for (size_t k = from; k < from + count; ++k)
    s += v[k];
  return s / static_cast<double>(count);
}

TEST(GainRatio, SteadilyDriftingRunCountsByItsLastThird)
{
  RunFixture f;
  std::vector<double> ratios;
  for (int32_t k = 0; k < 30; ++k)
    ratios.push_back(4.0 * (0.975 + 0.05 * k / 29.0));  // rises 5 %
  MakeRun(f, ratios, 4.0);
  float ratio = 0.0f;
  const int32_t weight = MeasureLevelRatio(f.a, f.b, 0.95f, 1.1f, ratio);
  const double m1 = MeanOf(f.collected, 10, 10), m2 = MeanOf(f.collected, 20, 10);
  const double d = std::fabs(m2 - m1) / m1 * 100.0;
  EXPECT_NEAR(ratio, m2, 1e-5);
  EXPECT_GT(std::fabs(ratio - MeanOf(f.collected, 0, 30)), 0.02);
  EXPECT_EQ(weight, static_cast<int32_t>(10.0 / d));
}

TEST(GainRatio, SteadyRunCountsEveryValueAtTheHighestWeight)
{
  RunFixture f;
  MakeRun(f, std::vector<double>(30, 4.1), 4.0);
  float ratio = 0.0f;
  // Thirds that agree give the divisor 0.1: ten times the count.
  EXPECT_EQ(MeasureLevelRatio(f.a, f.b, 0.95f, 1.1f, ratio), 300);
  EXPECT_NEAR(ratio, 4.1f, 1e-4f);
}

TEST(GainRatio, ShortRunsWeighOneTenthAndTooLittleWeightGivesNothing)
{
  RunFixture f;
  // 11 values: thirds of 3 are too short to judge, divisor 10.
  MakeRun(f, std::vector<double>(11, 4.1), 4.0);
  float ratio = 0.0f;
  EXPECT_EQ(MeasureLevelRatio(f.a, f.b, 0.95f, 1.1f, ratio), 0);  // 1.2 is below 4
  RunFixture g;
  MakeRun(g, std::vector<double>(45, 4.1), 4.0);
  EXPECT_EQ(MeasureLevelRatio(g.a, g.b, 0.95f, 1.1f, ratio), 450);
}

TEST(GainRatio, ALowSampleSkipsTheNextOneWhileTheRunIsShort)
{
  // Three values, one low sample, then an odd ratio that is skipped: the
  // run goes on with 26 more equal values, 29 in all.
  RunFixture f;
  MakeRun(f, std::vector<double>(31, 4.1), 4.0);
  f.a.segMain.samples[13] = f.a.zeroLevel + 1000u;
  f.b.segMain.samples[13] = f.b.zeroLevel + 250u;
  f.b.segMain.samples[14] = f.b.zeroLevel + static_cast<uint32_t>(900000 / 4.3);
  float ratio = 0.0f;
  EXPECT_EQ(MeasureLevelRatio(f.a, f.b, 0.95f, 1.1f, ratio), 290);
  EXPECT_NEAR(ratio, 4.1f, 1e-4f);
  // Taken in, the odd value would sit in the first third only: the spread
  // of the first two thirds, 0.49 %, divides the weight: 31 / 0.49.
  f.a.segMain.samples[13] = f.a.zeroLevel + 900000u;
  f.b.segMain.samples[13] = f.b.zeroLevel + static_cast<uint32_t>(900000 / 4.1);
  EXPECT_EQ(MeasureLevelRatio(f.a, f.b, 0.95f, 1.1f, ratio), 63);
}

TEST(GainRatio, WiderToleranceLowersTheBandsLowerBound)
{
  // A level at 0.86 of the span: above 0.82 x 0.95 but below 0.92 x 0.95.
  RunFixture f;
  MakeRun(f, std::vector<double>(30, 4.1), 4.0);
  for (int32_t i = 10; i < 40; ++i) {
    f.a.segMain.samples[i] = f.a.zeroLevel + 860000u;
    f.b.segMain.samples[i] = f.b.zeroLevel + static_cast<uint32_t>(860000 / 4.1);
  }
  float ratio = 0.0f;
  EXPECT_EQ(MeasureLevelRatio(f.a, f.b, 0.95f, 1.1f, ratio), 0);
  EXPECT_GT(MeasureLevelRatio(f.a, f.b, 0.95f, 1.5f, ratio), 0);
  EXPECT_NEAR(ratio, 4.1f, 1e-3f);
}

// a holds 0.5 of its span over the indexes 100 to 199; b gives the ratio
// first for the first half, second for the second.
void MakeLevelRun(TAcqTrace& a, TAcqTrace& b, double first, double second)
{
  gaintest::Shape(a, 400, 1000, 1000000);
  gaintest::Shape(b, 400, 100, 0);
  for (int32_t i = 0; i < 400; ++i) {
    const bool inRun = i >= 100 && i < 200;
    a.segMain.samples[i] = a.zeroLevel + (inRun ? 500000u : 0u);
    const double r = i < 150 ? first : second;
    b.segMain.samples[i] = b.zeroLevel + (inRun ? static_cast<uint32_t>(500000 / r) : 0u);
  }
}

TEST(GainRatio, ChooseRatioLevelFromWhereTheRatioHolds)
{
  TAcqTrace a, b;
  MakeLevelRun(a, b, 4.0, 4.0);
  EXPECT_DOUBLE_EQ(ChooseRatioLevel(a, b, 0.25), 1.0);  // one ratio throughout
  MakeLevelRun(a, b, 4.0, 5.0);
  EXPECT_NEAR(ChooseRatioLevel(a, b, 0.25), 0.5, 1e-12);  // changes after 5 of 10 windows
  MakeLevelRun(a, b, 4.0, 4.0);
  for (int32_t i = 100; i < 110; ++i)
    b.segMain.samples[i] = b.zeroLevel;  // a window where b is at its zero
  EXPECT_DOUBLE_EQ(ChooseRatioLevel(a, b, 0.25), 0.0);
  MakeLevelRun(a, b, 4.0, 4.0);
  EXPECT_DOUBLE_EQ(ChooseRatioLevel(a, b, 0.6), 0.6);    // 0.5 is below the band: no run
  EXPECT_DOUBLE_EQ(ChooseRatioLevel(a, b, -0.1), -0.1);  // no level below zero
}

TEST(GainRatio, Mode2WithAReferenceFloorMeasuresTheRatio)
{
  // The chosen level is 1.0 (one ratio along a's run): not taken, mode 2
  // measures at 0.7 of the span.
  gaintest::Pair p = MakePair(4.4, 4.0);
  p.b.floorLevel = p.b.zeroLevel + 100000;
  float ratio = 0.0f;
  EXPECT_GE(EstimateGainRatio(p.a, p.b, 2, ratio), 1);
  EXPECT_NEAR(ratio, 4.4f, 0.01f);
}

}  // namespace
