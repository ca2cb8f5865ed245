// The receiver's compression coefficient found from a main trace and its
// insensitive reference, on hand-made records whose true coefficient is
// known.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "GainStepJoin.h"
#include "NonlinearitySelfCalibration.h"

namespace {

constexpr double kFull = 1.0e6;      // a's full scale above its zero of 0
constexpr double kRefLevel = 2.0e5;  // b's level for a true level of 1

// The level a shows for a true level t when it compresses as
// t = m (1 + k m), m relative to its full scale.
double Compressed(double t, double k) { return k > 0.0 ? (std::sqrt(1.0 + 4.0 * k * t) - 1.0) / (2.0 * k) : t; }

void Allocate(TAcqTrace& r, int32_t n)
{
  r.segMain.start = 0;
  r.segMain.step = 1;
  r.segMain.count = n;
  r.segMain.Allocate();
}

// a: compressed with k, levels from 0.95 of full scale down to 0.02 over n
// samples, with its level array; b: the true levels, linear, zero 1000.
struct Pair {
  TAcqTrace a, b;
};

Pair MakeDecay(double k, int32_t n)
{
  Pair p;
  Allocate(p.a, n);
  Allocate(p.b, n);
  p.a.fullScale = static_cast<uint32_t>(kFull);
  p.a.zeroLevel = 0;
  p.a.gain = 1.0;
  p.a.scale = 1.0 / kFull;
  p.a.noiseRms = 20;
  p.b.zeroLevel = 1000;
  p.b.fullScale = 1000 + static_cast<uint32_t>(kRefLevel * 2);
  p.b.gain = 0.25;
  p.b.scale = 1.0 / kRefLevel;
  p.b.noiseRms = 4;
  const double t0 = 0.95 * (1.0 + k * 0.95), t1 = 0.02 * (1.0 + k * 0.02);
  const double tau = n / std::log(t0 / t1);
  p.a.levels = std::make_unique<float[]>(static_cast<size_t>(n));
  p.a.levelCount = n;
  for (int32_t i = 0; i < n; ++i) {
    const double t = t0 * std::exp(-i / tau);
    const double m = Compressed(t, k) * kFull;
    p.a.segMain.samples[i] = static_cast<uint32_t>(m);
    p.a.levels[static_cast<size_t>(i)] = static_cast<float>(p.a.segMain.samples[i]);
    p.b.segMain.samples[i] = p.b.zeroLevel + static_cast<uint32_t>(t * kRefLevel);
  }
  return p;
}

// Levels from a list, b lit everywhere.
Pair MakeLevels(const std::vector<float>& levels, uint32_t full = 1000)
{
  Pair p;
  const auto n = static_cast<int32_t>(levels.size());
  Allocate(p.a, n);
  Allocate(p.b, n);
  p.a.fullScale = full;
  p.a.levels = std::make_unique<float[]>(levels.size());
  p.a.levelCount = n;
  for (int32_t i = 0; i < n; ++i) {
    p.a.levels[static_cast<size_t>(i)] = levels[static_cast<size_t>(i)];
    p.a.segMain.samples[i] =
        levels[static_cast<size_t>(i)] > 0 ? static_cast<uint32_t>(levels[static_cast<size_t>(i)]) : 0;
    p.b.segMain.samples[i] = 100;
  }
  return p;
}

TEST(SelfCalibration, CoefficientFromLevelPairs)
{
  // Already linear: q equals b / a.
  EXPECT_DOUBLE_EQ(CoefficientFromLevelPairs(0.2, 0.8, 4.0), 0.0);
  // Compressed with k = 0.1: the true levels are m (1 + 0.1 m).
  const double a = 0.2, b = 0.8;
  const double q = b * (1 + 0.1 * b) / (a * (1 + 0.1 * a));
  EXPECT_NEAR(CoefficientFromLevelPairs(a, b, q), 0.1, 1e-12);
  // Levels that fit no coefficient (b - x a below 1e-6).
  EXPECT_EQ(CoefficientFromLevelPairs(0.5, 0.5, 1.0), 0.0);
  EXPECT_EQ(CoefficientFromLevelPairs(0.2, 0.8, 16.0), 0.0);
}

TEST(SelfCalibration, LongestBandRunRules)
{
  // Band [0.4, 0.6] of a span of 1000: outer [390, 610], entry [410, 590].
  struct Case {
    const char* what;
    std::vector<float> levels;
    int32_t zeroB;  // index where b reads 0, -1 for none
    int32_t start, length;
  };
  const Case cases[] = {
      {"opens in the entry band, grows in the outer band", {0, 500, 395, 605, 500, 0, 0}, -1, 1, 4},
      {"does not open in the outer band alone", {0, 395, 500, 500, 0, 0}, -1, 2, 2},
      {"the longer of two runs; the first of equal ones", {0, 500, 0, 500, 500, 0, 500, 500, 0}, -1, 3, 2},
      {"b without light ends the run", {0, 500, 500, 500, 500, 0}, 3, 1, 2},
      {"a run open at the end does not count", {0, 500, 0, 500, 500, 500}, -1, 1, 1},
      {"negative levels lie outside every band", {0, 500, -500, 500, 0}, -1, 1, 1},
      {"index 0 is never part of a run", {500, 500, 0}, -1, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pair p = MakeLevels(c.levels);
    if (c.zeroB >= 0)
      p.b.segMain.samples[c.zeroB] = 0;
    int32_t length = -1;
    EXPECT_EQ(LongestBandRun(p.a, p.b, 0.6, 0.4, length), c.start);
    EXPECT_EQ(length, c.length);
  }
  // Without a level array there is no run, so no plateau is found.
  Pair p = MakeLevels({0, 500, 500, 500, 500, 0});
  p.a.levels.reset();
  int32_t length = -1;
  EXPECT_EQ(LongestBandRun(p.a, p.b, 0.6, 0.4, length), 0);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(FindPlateauLevel(p.a, p.b, 0.93, 0.71, 0.03), -1.0);
  EXPECT_EQ(FindPlateauLevel(p.a, p.b, 0.21, 0.12, 0.01), -1.0);
}

TEST(SelfCalibration, FindPlateauLevelTakesTheHighestNearlyLongestBand)
{
  // A plateau of 50 samples at 0.80 of span: of the levels 0.93, 0.915,
  // ... 0.735 only 0.825 and 0.81 hold it inside their entry band.
  std::vector<float> levels(200, 0.0f);
  for (int32_t i = 20; i < 70; ++i)
    levels[static_cast<size_t>(i)] = 800000.0f;
  Pair p = MakeLevels(levels, 1000000);
  EXPECT_NEAR(FindPlateauLevel(p.a, p.b, 0.93, 0.71, 0.03), 0.825, 1e-12);
  // A longer plateau one step lower takes over only when the higher run
  // is not nearly as long.
  for (int32_t i = 100; i < 200; ++i)
    levels[static_cast<size_t>(i)] = 790000.0f;
  levels[199] = 0.0f;
  p = MakeLevels(levels, 1000000);
  EXPECT_NEAR(FindPlateauLevel(p.a, p.b, 0.93, 0.71, 0.03), 0.81, 1e-12);
  // Runs shorter than 3 give no plateau.
  std::vector<float> brief(20, 0.0f);
  brief[5] = brief[6] = 800000.0f;
  p = MakeLevels(brief, 1000000);
  EXPECT_EQ(FindPlateauLevel(p.a, p.b, 0.93, 0.71, 0.03), -1.0);
  // No band fits between hi and lo.
  EXPECT_EQ(FindPlateauLevel(p.a, p.b, 0.5, 0.49, 0.03), -1.0);
}

TEST(SelfCalibration, EstimateRefusesAPeakBelowTheHighPlateau)
{
  Pair p = MakeDecay(0.2, 20000);
  // Peak 0.95 of full scale: a high plateau at 0.93 / 0.625 is out of reach.
  int32_t high = -1, low = -1;
  double gain = 0.0;
  EXPECT_EQ(EstimateNonlinearity(p.a, p.b, 0.93 / 0.625 + 0.01, 0.2, high, low, gain), 0.0);
  EXPECT_EQ(high, 0);
  EXPECT_EQ(low, 0);
  EXPECT_EQ(gain, -1.0);
}

TEST(SelfCalibration, EstimateOnLevelsFindsTheCompression)
{
  Pair p = MakeDecay(0.2, 20000);
  int32_t high = 0, low = 0;
  double gain = 0.0;
  const double k = EstimateNonlinearity(p.a, p.b, 0.93, 0.21, high, low, gain);
  EXPECT_NEAR(k, 0.2, 0.004);
  EXPECT_GT(high, 100);
  EXPECT_GT(low, 100);
  // The gain ratio a / b that the levels show.
  EXPECT_NEAR(gain, 4.0, 0.02);
}

TEST(SelfCalibration, EstimateOnSamplesFindsTheCompression)
{
  Pair p = MakeDecay(0.2, 20000);
  p.a.levels.reset();
  p.a.levelCount = 0;
  int32_t high = 0, low = 0;
  double gain = 0.0;
  const double k = EstimateNonlinearity(p.a, p.b, 0.93, 0.21, high, low, gain);
  EXPECT_NEAR(k, 0.2, 0.01);
  EXPECT_GT(high, 100);
  EXPECT_GT(low, 100);
  // The sample path finds no gain.
  EXPECT_EQ(gain, -1.0);
}

TEST(SelfCalibration, EstimateWithoutReferenceLightIsNoEstimate)
{
  // b dark where a has its low plateau: no ratio, no infinite coefficient.
  Pair p = MakeDecay(0.2, 20000);
  for (int32_t i = 0; i < p.b.segMain.count; ++i)
    if (p.a.segMain.samples[i] < 0.3 * kFull)
      p.b.segMain.samples[i] = p.b.zeroLevel;
  int32_t high = 0, low = 0;
  double gain = 0.0;
  EXPECT_EQ(EstimateNonlinearity(p.a, p.b, 0.93, 0.21, high, low, gain), 0.0);
  EXPECT_EQ(gain, -1.0);
}

TEST(SelfCalibration, ATraceCompressedWithAKnownCoefficientIsCalibrated)
{
  Pair p = MakeDecay(0.2, 20000);
  const double bScale = p.b.scale;
  const double factor = SelfCalibrateNonlinearity(p.a, p.b, 1);
  EXPECT_NEAR(factor, 0.2, 0.004);
  EXPECT_EQ(factor, p.a.linCoeff);
  EXPECT_EQ(p.a.ratioFixed, 1);
  EXPECT_EQ(p.a.calibrated, 1);
  // b carries the calibrated gain: a's gain over the ratio found (4).
  EXPECT_NEAR(p.b.gain, 0.25, 0.002);
  EXPECT_NEAR(p.b.scale, bScale / p.b.gain * 0.25, 1e-12);
  // a is linear again: its samples follow b's levels.
  for (int32_t i = 500; i < p.a.segMain.count; i += 1500) {
    const double expected = (p.b.segMain.samples[i] - p.b.zeroLevel) / kRefLevel * kFull;
    EXPECT_NEAR(p.a.segMain.samples[i], expected, 0.01 * expected) << i;
  }
}

TEST(SelfCalibration, WeakEstimatesChangeNothing)
{
  struct Case {
    const char* what;
    int32_t samples;
    bool levels;
    double expected;
  };
  // 600 samples give runs of a few samples: weight below 4, result 0.0.
  // 6000 give a weight between 4 and 10: the coefficient in force (0).
  const Case cases[] = {
      {"short runs", 600, true, 0.0},
      {"no level array", 20000, false, 0.0},
      {"confidence not above 10", 6000, true, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pair p = MakeDecay(0.2, c.samples);
    if (!c.levels) {
      p.a.levels.reset();
      p.a.levelCount = 0;
    }
    const std::vector<uint32_t> before(p.a.segMain.samples.get(), p.a.segMain.samples.get() + p.a.segMain.count);
    EXPECT_EQ(SelfCalibrateNonlinearity(p.a, p.b, 1), c.expected);
    EXPECT_EQ(p.b.scale, 1.0 / kRefLevel);
    EXPECT_EQ(p.b.gain, 0.25);
    EXPECT_EQ(p.a.ratioFixed, 0);
    EXPECT_EQ(p.a.calibrated, 0);
    EXPECT_EQ(p.a.linCoeff, 0.0);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), p.a.segMain.samples.get()));
  }
}

}  // namespace
