// Joining a saturating main trace with its reference at lower gain.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "GainStepJoin.h"
#include "GainTraceFixtures.h"

namespace {

using gaintest::MakePair;

std::vector<uint32_t> MainSamples(const TAcqTrace& t)
{
  return std::vector<uint32_t>(t.segMain.samples.get(), t.segMain.samples.get() + t.segMain.count);
}

TEST(GainStepJoin, JoinedTraceMatchesTheUnsaturatedOne)
{
  // The gain step is 5 % off its nominal value.
  gaintest::Pair p = MakePair(4.2, 4.0);
  const double r = JoinGainStep(p.a, p.b, 1);
  EXPECT_NEAR(r, 4.2, 0.002 * 4.2);
  for (int32_t i = 0; i < p.a.segMain.count; ++i) {
    const double want = p.Unsaturated(i) - p.a.zeroLevel;
    const double got = static_cast<double>(p.a.segMain.samples[i]) - p.a.zeroLevel;
    ASSERT_NEAR(got, want, 0.002 * want + 2.0) << "index " << i;
  }
  // a now reads in b's gain, with the true gain step recorded.
  EXPECT_DOUBLE_EQ(p.a.gain, p.b.gain);
  EXPECT_NEAR(p.a.relGain, 4.2, 0.002 * 4.2);
  EXPECT_EQ(p.a.span, static_cast<uint32_t>(p.b.span * static_cast<double>(static_cast<float>(r))));
  EXPECT_EQ(p.a.fullScale, p.a.zeroLevel + static_cast<uint32_t>((p.b.fullScale - p.b.zeroLevel) *
                                                                 static_cast<double>(static_cast<float>(r))));
}

TEST(GainStepJoin, UnreliableRatioIsNegatedAndOnlyTheSaturationIsMended)
{
  // Mode 1 refuses a ratio 25 % off: the nominal one is used, unreliable.
  gaintest::Pair p = MakePair(5.0, 4.0);
  const double r = JoinGainStep(p.a, p.b, 1);
  EXPECT_DOUBLE_EQ(r, -4.0);
  // The saturated start is replaced by b at the nominal ratio.
  EXPECT_EQ(p.a.segMain.samples[0],
            p.a.zeroLevel + static_cast<uint32_t>(4.0f * static_cast<float>(p.b.segMain.samples[0] - p.b.zeroLevel)));
}

// Hand-made samples at a fixed ratio 2: a's zero 100, span 1000 (hi 950,
// lo 750); b's zero 10, noise 1, floor 20 above zero: in a's levels the
// floor is 40, noise10 20, hiB 400.
struct SampleCase {
  const char* what;
  uint32_t a;           // a's raw sample
  uint32_t b;           // b's raw sample
  uint32_t fixedRatio;  // a's sample after the join with the ratio fixed
  uint32_t mode0;       // after the join in mode 0 (ratio not reliable)
};

const SampleCase kSampleCases[] = {
    {"both above hi: replaced", 1090, 610, 1300, 1300},
    {"0.8 of the span, b equal: weight 0.75, kept", 900, 410, 900, 900},
    {"0.9 of the span, b lower: weight 0.375", 1000, 310, 781, 781},
    {"a below lo, b above hi: replaced", 600, 490, 1060, 1060},
    {"b above hiB: b weighs bs / aa", 350, 260, 516, 350},
    {"b between its floor and hiB", 200, 110, 247, 200},
    {"b below its floor: kept", 130, 25, 130, 130},
    {"no b sample: skipped", 1090, 0, 1090, 1090},
    {"a below its zero: b's level stored", 50, 160, 400, 50},
};

void MakeSampleTraces(TAcqTrace& a, TAcqTrace& b)
{
  const int32_t n = static_cast<int32_t>(std::size(kSampleCases));
  gaintest::Shape(a, n, 100, 1000);
  gaintest::Shape(b, n, 10, 600);
  a.noiseRms = 0;
  b.noiseRms = 1;
  b.floorLevel = 30;
  b.scale = 2.0;
  for (int32_t i = 0; i < n; ++i) {
    a.segMain.samples[i] = kSampleCases[i].a;
    b.segMain.samples[i] = kSampleCases[i].b;
  }
}

TEST(GainStepJoin, SampleRulesWithAFixedAndAnUnreliableRatio)
{
  TAcqTrace a, b;
  MakeSampleTraces(a, b);
  a.ratioFixed = 1;
  EXPECT_DOUBLE_EQ(JoinGainStep(a, b, 1), 2.0);
  TAcqTrace a0, b0;
  MakeSampleTraces(a0, b0);
  EXPECT_DOUBLE_EQ(JoinGainStep(a0, b0, 0), -2.0);
  for (size_t i = 0; i < std::size(kSampleCases); ++i) {
    SCOPED_TRACE(kSampleCases[i].what);
    EXPECT_EQ(a.segMain.samples[i], kSampleCases[i].fixedRatio);
    EXPECT_EQ(a0.segMain.samples[i], kSampleCases[i].mode0);
  }
}

TEST(GainStepJoin, WithoutSaturationOnlyTheBookkeepingChanges)
{
  TAcqTrace a, b;
  MakeSampleTraces(a, b);
  a.ratioFixed = 1;
  for (int32_t i = 0; i < a.segMain.count; ++i)
    a.segMain.samples[i] = std::min<uint32_t>(a.segMain.samples[i], 950);  // no raw sample above hi
  const std::vector<uint32_t> before = MainSamples(a);
  b.gain = 0.5;
  b.nonlinFactor = 1.25;
  b.fullScale = 510;
  EXPECT_DOUBLE_EQ(JoinGainStep(a, b, 1), 2.0);
  EXPECT_EQ(MainSamples(a), before);
  EXPECT_DOUBLE_EQ(a.gain, 0.5);
  EXPECT_EQ(a.span, 1200u);
  EXPECT_EQ(a.fullScale, 100u + 1000u);
  EXPECT_DOUBLE_EQ(a.nonlinFactor, 1.25);
}

TEST(GainStepJoin, LevelsBeyond32BitsShrinkEverything)
{
  // b's span in a's levels would be 5e9: everything shrinks by 0.8.
  TAcqTrace a, b;
  gaintest::Shape(a, 3, 100, 1000000);
  gaintest::Shape(b, 3, 10, 1000000000);
  a.ratioFixed = 1;
  a.noiseRms = 10;
  b.scale = 5.0;
  a.segMain.samples[0] = 1000;
  a.segMain.samples[1] = 2000;
  a.segMain.samples[2] = 5000;
  b.segMain.samples[0] = b.segMain.samples[1] = b.segMain.samples[2] = 20;
  EXPECT_FLOAT_EQ(static_cast<float>(JoinGainStep(a, b, 1)), 4.0f);
  EXPECT_EQ(MainSamples(a), (std::vector<uint32_t>{800, 1600, 4000}));
  EXPECT_EQ(a.zeroLevel, 80u);
  EXPECT_EQ(a.noiseRms, 8u);
  EXPECT_NEAR(a.scale, 1.0 / 0.8, 1e-12);
  EXPECT_EQ(a.span, 4000000000u);
}

TEST(GainStepJoin, Mode3CorrectsTheCoefficientOnceForARatioFarFromNominal)
{
  struct Case {
    double trueRatio;
    double coefficient;  // expected a.linCoeff after the join
  };
  // 20 % above nominal: rho 1.2, (0.95 + 0.06) x 1.2 x 0.1; 5 %: unchanged.
  const Case cases[] = {{4.8, 0.1212}, {4.2, 0.1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trueRatio);
    gaintest::Pair p = MakePair(c.trueRatio, 4.0);
    p.a.scale = 1.0 / (p.a.fullScale * p.a.gain);
    p.b.scale = 4.0 * p.a.scale;
    p.a.linCoeff = 0.1;
    const double r = JoinGainStep(p.a, p.b, 3);
    EXPECT_NEAR(r, c.trueRatio, 0.005 * c.trueRatio);
    EXPECT_NEAR(p.a.linCoeff, c.coefficient, 2e-4);
  }
}

TEST(GainStepJoin, TooSmallRatioOrGainlessReferenceJoinsNothing)
{
  struct Case {
    const char* what;
    double aScale;
    double bScale;
    double bGain;
    double result;
  };
  const Case cases[] = {
      {"reference without gain", 1.0, 2.0, 0.0, 2.0},
      {"ratio of 0", 1.0, 0.0, 1.0, 0.0},
      {"main trace without scale", 0.0, 2.0, 1.0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TAcqTrace a, b;
    MakeSampleTraces(a, b);
    a.ratioFixed = 1;
    a.scale = c.aScale;
    b.scale = c.bScale;
    b.gain = c.bGain;
    const std::vector<uint32_t> before = MainSamples(a);
    EXPECT_DOUBLE_EQ(JoinGainStep(a, b, 1), c.result);
    EXPECT_EQ(MainSamples(a), before);
    EXPECT_DOUBLE_EQ(a.gain, 1.0);
    EXPECT_EQ(a.span, 1000u);
  }
}

}  // namespace
