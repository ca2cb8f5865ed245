// The description of the deficit behind a reflection that saturated the
// sensitive receiver.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "DecayTail.h"
#include "GainTraceFixtures.h"

namespace {

// A reflection ends at index 100 of r: the level falls from 50000 to after
// (above a zero of 100); pulse 20 points, window 30: tail windows of 10.
void MakeReflection(TAcqTrace& r, uint32_t after)
{
  gaintest::Shape(r, 600, 100, 100000);
  r.noiseRms = 1;
  r.pulsePoints = 20;
  r.windowPoints = 30;
  gaintest::SetSamples(r, [&](int32_t i) { return r.zeroLevel + (i < 100 ? 50000u : after); });
}

struct TailResult {
  float strength;
  int32_t T;
  float amp, base;
};

TailResult Characterise(const TAcqTrace& r, int32_t last, const std::vector<float>& e)
{
  TailResult out{0.0f, -1, 7.0f, 9.0f};
  out.strength = CharacteriseDecayTail(r, 100, 100, last, e, r, out.T, out.amp, out.base);
  return out;
}

TEST(GainDecayTail, DeficitHalvingEvery40PointsGivesThatLength)
{
  TAcqTrace r;
  MakeReflection(r, 10000);
  std::vector<float> e(600, 0.0f);
  for (int32_t i = 100; i < 600; ++i)
    e[i] = 0.4f * static_cast<float>(std::exp2(-(i - 100) / 40.0));
  // The stretch ends before s + 7W: the floor stays 0.
  const TailResult t = Characterise(r, 160, e);
  EXPECT_NEAR(t.T, 40, 1);
  EXPECT_FLOAT_EQ(t.base, 0.0f);
  EXPECT_NEAR(t.amp, 0.4f, 0.02f);  // carried back to the reflection
  // (L1 / span) / L2 x E[s] x L1 x 2P / V
  EXPECT_NEAR(t.strength, 0.5 / 10000.0 * 0.4 * 50000.0 * 40.0 / 30.0, 1e-3);
}

TEST(GainDecayTail, WeakReflectionHasNoTail)
{
  TAcqTrace r;
  MakeReflection(r, static_cast<uint32_t>(50000 / 1.1));  // L1 only 1.1 x L2
  const TailResult t = Characterise(r, 160, std::vector<float>(600, 0.4f));
  EXPECT_FLOAT_EQ(t.strength, 0.0f);
  EXPECT_EQ(t.T, 0);
  EXPECT_FLOAT_EQ(t.amp, 7.0f);
  EXPECT_FLOAT_EQ(t.base, 9.0f);
}

TEST(GainDecayTail, ShortStretchTakesItsLengthFromTheFallbackOnly)
{
  TAcqTrace r;
  MakeReflection(r, 10000);
  std::vector<float> e(600, 0.0f);
  for (int32_t i = 100; i < 600; ++i)
    e[i] = 0.5f * static_cast<float>(std::exp2(-(i - 100) / 40.0));
  // 25 points after s: no window fit, floor 0; the deficit does not halve
  // inside the stretch, so the length is the window.
  const TailResult t = Characterise(r, 125, e);
  EXPECT_FLOAT_EQ(t.base, 0.0f);
  EXPECT_EQ(t.T, 30);
  EXPECT_FLOAT_EQ(t.amp, 7.0f);  // s equals j: the amplitude is not set
  EXPECT_GT(t.strength, 1.0f);
}

TEST(GainDecayTail, FallbackLengthIsHeldNearTheWindow)
{
  struct Case {
    int32_t drop;  // the deficit of 0.5 falls to 0 at s + drop
    int32_t T;
  };
  // 40 is kept; 100 exceeds 2V and becomes V.
  const Case cases[] = {{40, 40}, {100, 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.drop);
    TAcqTrace r;
    MakeReflection(r, 10000);
    std::vector<float> e(600, 0.0f);
    for (int32_t i = 100; i < 100 + c.drop; ++i)
      e[i] = 0.5f;
    const TailResult t = Characterise(r, 300, e);
    EXPECT_EQ(t.T, c.T);
  }
}

TEST(GainDecayTail, ReflectionAtTheTraceStartOrPastItsEndIsRefused)
{
  TAcqTrace r;
  MakeReflection(r, 10000);
  const std::vector<float> e(600, 0.4f);
  int32_t T = -1;
  float amp = 0.0f, base = 0.0f;
  EXPECT_FLOAT_EQ(CharacteriseDecayTail(r, 1, 1, 300, e, r, T, amp, base), 0.0f);
  EXPECT_FLOAT_EQ(CharacteriseDecayTail(r, 590, 590, 620, e, r, T, amp, base), 0.0f);
  EXPECT_EQ(T, 0);
  // A deficit array shorter than the stretch reads 0 beyond its end.
  const std::vector<float> shortE(120, 0.4f);
  EXPECT_NO_FATAL_FAILURE(CharacteriseDecayTail(r, 100, 100, 300, shortE, r, T, amp, base));
}

}  // namespace
