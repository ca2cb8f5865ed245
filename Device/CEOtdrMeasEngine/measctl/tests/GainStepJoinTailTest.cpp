// The join for long pulses, which also rebuilds the main trace where it
// reads too low behind saturating reflections.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "GainStepJoin.h"
#include "GainTraceFixtures.h"

namespace {

using gaintest::MakePair;

std::vector<uint32_t> MainSamples(const TAcqTrace& t)
{
  return std::vector<uint32_t>(t.segMain.samples.get(), t.segMain.samples.get() + t.segMain.count);
}

TEST(GainStepJoinTail, NominalRatioWithoutStatusIsTheShortPulseJoin)
{
  gaintest::Pair p = MakePair(5.0, 4.0), q = MakePair(5.0, 4.0);
  // Mode 0: status 0 and the nominal ratio.
  const double r = JoinGainStepWithTail(p.a, p.b, 0);
  EXPECT_DOUBLE_EQ(r, JoinGainStep(q.a, q.b, 0));
  EXPECT_EQ(MainSamples(p.a), MainSamples(q.a));
  EXPECT_EQ(p.a.span, q.a.span);
}

TEST(GainStepJoinTail, CleanPairMatchesTheUnsaturatedTrace)
{
  gaintest::Pair p = MakePair(4.2, 4.0);
  const double r = JoinGainStepWithTail(p.a, p.b, 1);
  EXPECT_NEAR(r, 4.2, 0.002 * 4.2);
  for (int32_t i = 0; i < p.a.segMain.count; ++i) {
    const double want = p.Unsaturated(i) - p.a.zeroLevel;
    const double got = static_cast<double>(p.a.segMain.samples[i]) - p.a.zeroLevel;
    ASSERT_NEAR(got, want, 0.002 * want + 2.0) << "index " << i;
  }
  EXPECT_DOUBLE_EQ(p.a.gain, p.b.gain);
}

// Zero levels 0; a's span 1000 with factor 1: saturation above 950, and
// after saturation until 940 or below. b at a fixed ratio 2 with noise 1:
// noise10 20, hiB 400 (b strong above 200 raw).
void MakeFixed(TAcqTrace& a, TAcqTrace& b, const std::vector<uint32_t>& as, const std::vector<uint32_t>& bs)
{
  const int32_t n = static_cast<int32_t>(as.size());
  gaintest::Shape(a, n, 0, 1000);
  gaintest::Shape(b, n, 0, 600);
  a.ratioFixed = 1;
  a.noiseRms = 2;
  b.noiseRms = 1;
  b.scale = 2.0;
  for (int32_t i = 0; i < n; ++i) {
    a.segMain.samples[i] = as[static_cast<size_t>(i)];
    b.segMain.samples[i] = bs[static_cast<size_t>(i)];
  }
}

TEST(GainStepJoinTail, SaturationIsMarkedWithHysteresis)
{
  TAcqTrace a, b;
  // b is strong at index 9, the last one looked at, and beyond it: nothing
  // from there on changes. b elsewhere is too weak for anything but the
  // replacement of saturated samples (by 2 x 5).
  MakeFixed(a, b, {945, 945, 930, 945, 960, 945, 940, 500, 500, 500, 990, 500},
            {5, 5, 5, 5, 5, 5, 5, 5, 5, 300, 300, 5});
  EXPECT_DOUBLE_EQ(JoinGainStepWithTail(a, b, 1), 2.0);
  EXPECT_EQ(MainSamples(a), (std::vector<uint32_t>{10, 10, 930, 945, 10, 10, 940, 500, 500, 500, 990, 500}));
  EXPECT_EQ(a.span, 1200u);
}

TEST(GainStepJoinTail, WithoutStrongReferenceOnlyTheBookkeepingChanges)
{
  TAcqTrace a, b;
  MakeFixed(a, b, {900, 800, 600, 300, 100}, {100, 150, 200, 150, 50});
  const std::vector<uint32_t> before = MainSamples(a);
  b.gain = 0.5;
  EXPECT_DOUBLE_EQ(JoinGainStepWithTail(a, b, 1), 2.0);
  EXPECT_EQ(MainSamples(a), before);
  EXPECT_DOUBLE_EQ(a.gain, 0.5);
  EXPECT_EQ(a.span, 1200u);
}

TEST(GainStepJoinTail, WithoutStrongReferenceSaturationIsStillReplaced)
{
  TAcqTrace a, b;
  // Above 950 replaced; in the band from 750 to 950 a's own level stays.
  MakeFixed(a, b, {990, 800, 600, 300, 100}, {150, 150, 200, 150, 50});
  EXPECT_DOUBLE_EQ(JoinGainStepWithTail(a, b, 1), 2.0);
  const std::vector<uint32_t> got = MainSamples(a);
  EXPECT_EQ(got[0], 300u);
  EXPECT_NEAR(got[1], 800u, 1u);
  EXPECT_EQ(got[4], 100u);
}

TEST(GainStepJoinTail, OnePointStretchAboveHiBTakesTheReference)
{
  TAcqTrace a, b;
  // Index 0: a reads 400 where b gives 600 (deficit 0.5); index 1 has a
  // larger deficit, so the stretch from 0 is one point long.
  MakeFixed(a, b, {400, 278, 0, 0, 0, 0, 0, 0}, {300, 250, 5, 5, 5, 300, 5, 5});
  EXPECT_DOUBLE_EQ(JoinGainStepWithTail(a, b, 1), 2.0);
  const std::vector<uint32_t> got = MainSamples(a);
  EXPECT_EQ(got[0], 600u);
  EXPECT_EQ(got[1], 278u);  // not a tail, and below hiB
}

TEST(GainStepJoinTail, TailWithoutDecayBlendsOnlyAboveHiB)
{
  TAcqTrace a, b;
  // A stretch over indexes 0 to 2 whose tail cannot be described (it starts
  // at the trace start): strength 1, and only levels above hiB move toward b.
  MakeFixed(a, b, {400, 420, 480, 240, 0, 0, 0, 0, 0}, {300, 280, 260, 240, 5, 5, 300, 5, 5});
  EXPECT_DOUBLE_EQ(JoinGainStepWithTail(a, b, 1), 2.0);
  const std::vector<uint32_t> got = MainSamples(a);
  EXPECT_EQ(got[0], 400u);
  // w = (bs / aa) x bs / hiB, then (bs w + aa) / (w + 1)
  EXPECT_NEAR(got[1], (560.0 * (560.0 / 420 * 560 / 400) + 420) / (560.0 / 420 * 560 / 400 + 1), 1.0);
  EXPECT_NEAR(got[2], (520.0 * (520.0 / 480 * 520 / 400) + 480) / (520.0 / 480 * 520 / 400 + 1), 1.0);
  EXPECT_EQ(got[3], 240u);
}

TEST(GainStepJoinTail, DeficitBehindAReflectionIsRebuilt)
{
  // b: a reflection up to index 100, then fibre decaying; a saturates on
  // the reflection and reads too low behind it, the deficit halving every
  // 40 points from 40 %.
  const int32_t n = 600;
  TAcqTrace a, b;
  gaintest::Shape(a, n, 0, 10000);
  gaintest::Shape(b, n, 0, 100000);
  a.ratioFixed = 1;
  b.scale = 2.0;
  b.noiseRms = 1;
  b.pulsePoints = 20;
  b.windowPoints = 30;
  std::vector<double> truth(n);
  for (int32_t i = 0; i < n; ++i) {
    const double lb = i < 100 ? 20000.0 : 2000.0 * std::exp(-(i - 100) / 200.0);
    b.segMain.samples[i] = static_cast<uint32_t>(lb);
    truth[i] = 2.0 * b.segMain.samples[i];
    const double deficit = i < 100 ? 0.0 : 0.4 * std::exp2(-(i - 100) / 40.0);
    a.segMain.samples[i] = i < 100 ? 9990u : static_cast<uint32_t>(truth[i] / (1.0 + deficit));
  }
  EXPECT_DOUBLE_EQ(JoinGainStepWithTail(a, b, 1), 2.0);
  for (int32_t i = 0; i < n - 5; ++i)
    ASSERT_NEAR(a.segMain.samples[i], truth[i], 0.01 * truth[i] + 1.0) << "index " << i;
}

}  // namespace
