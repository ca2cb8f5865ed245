// Link totals and the trace-wide settings on small hand-made traces.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "TestTrace.h"
#include "analysis/LinkTotals.h"

using analysis_test::Line;
using analysis_test::MakeTrace;

namespace {

TSorBlockKeyEvents1E* AddEvent(TSorData& trace, int32_t ept, int16_t aci = 0, int32_t er = 0)
{
  auto* e = new TSorBlockKeyEvents1E();
  e->EPT = ept;
  e->ACI = aci;
  e->ER = er;
  trace.KeyEvents->Events.Add(e);
  trace.KeyEvents->TNKE = static_cast<int16_t>(trace.KeyEvents->Events.Count());
  return e;
}

std::unique_ptr<TSorData> MakeLinkTrace(const std::vector<float>& levels, int32_t spacing = 10000)
{
  auto trace = MakeTrace(levels, spacing);
  trace->ZRVParameters->MAX = 65535;  // scale floor -65.535 dB
  return trace;
}

}  // namespace

TEST(LinkTotals, GroupIndexStoresRoundedIndexAndRescalesAci)
{
  auto trace = MakeLinkTrace(Line(100, -10, 0.25f));
  TSorBlockKeyEvents1E* e = AddEvent(*trace, 0, 200);
  SetGroupIndex(*trace, 1.4682);
  EXPECT_EQ(trace->FixedParameters->GI, 146820);
  EXPECT_EQ(e->ACI, 200);  // 200 / 1.468 x 1.4682 = 200.027
  // The same index again computes just below 200 and truncates.
  SetGroupIndex(*trace, 1.4682);
  EXPECT_EQ(trace->FixedParameters->GI, 146820);
  EXPECT_EQ(e->ACI, 199);
}

TEST(LinkTotals, GroupIndexClampsAciAndKeepsItWithoutOldIndex)
{
  auto trace = MakeLinkTrace(Line(100, -10, 0.25f));
  trace->FixedParameters->GI = 100000;
  TSorBlockKeyEvents1E* high = AddEvent(*trace, 0, 30000);
  TSorBlockKeyEvents1E* low = AddEvent(*trace, 50, -30000);
  SetGroupIndex(*trace, 2.0);
  EXPECT_EQ(high->ACI, 32767);  // not wrapped to a negative value
  EXPECT_EQ(low->ACI, -32768);
  EXPECT_EQ(trace->FixedParameters->GI, 200000);

  trace->FixedParameters->GI = 0;
  high->ACI = 250;
  SetGroupIndex(*trace, 1.5);
  EXPECT_EQ(high->ACI, 250);
  EXPECT_EQ(trace->FixedParameters->GI, 150000);
}

TEST(LinkTotals, BackscatterCoefficientShiftsReflectances)
{
  struct Case {
    int32_t er;
    int32_t expected;
  };
  const Case cases[] = {
      {-45000, -46000},
      {-64526, -65525},                // formed in dB and truncated toward zero
      {0, 0},                          // no reflectance stays none
      {-2147483000, -2147483647 - 1},  // clamped instead of wrapping
  };
  auto trace = MakeLinkTrace(Line(100, -10, 0.25f));
  std::vector<TSorBlockKeyEvents1E*> events;
  for (const Case& c : cases)
    events.push_back(AddEvent(*trace, 10, 0, c.er));
  ASSERT_EQ(trace->FixedParameters->BC, 800);
  SetBackscatterCoefficient(*trace, -81.0);
  EXPECT_EQ(trace->FixedParameters->BC, 810);
  for (size_t i = 0; i < events.size(); ++i)
    EXPECT_EQ(events[i]->ER, cases[i].expected) << "ER " << cases[i].er;

  // A coefficient beyond the 16-bit field is held at its limit.
  SetBackscatterCoefficient(*trace, -4000.0);
  EXPECT_EQ(trace->FixedParameters->BC, 32767);
}

TEST(LinkTotals, TemperatureTraceHasNoReturnLoss)
{
  auto trace = MakeLinkTrace(Line(100, -10, 0.25f));
  trace->ZRVParameters->TYP = "TC";
  TSorBlockKeyEvents1E* e = AddEvent(*trace, 0, 200, -45000);
  AddEvent(*trace, 50, 200);
  TSorBlockKeyEvents& k = *trace->KeyEvents;
  k.ORL = 1234;
  k.RLMP1 = 7;
  k.RLMP2 = 8;
  k.ELMP2 = 50;
  k.EEL = 555;

  SetBackscatterCoefficient(*trace, -81.0);
  EXPECT_EQ(trace->FixedParameters->BC, 800);
  EXPECT_EQ(e->ER, -45000);

  SetGroupIndex(*trace, 1.5);
  EXPECT_EQ(trace->FixedParameters->GI, 150000);
  EXPECT_EQ(e->ACI, 204);  // 200 / 1.468 x 1.5 = 204.36
  EXPECT_EQ(UpdateLinkOrl(*trace), 2);
  CalcEndToEndLoss(*trace);
  EXPECT_EQ(k.ORL, 1234);
  EXPECT_EQ(k.RLMP1, 7);
  EXPECT_EQ(k.RLMP2, 8);
  EXPECT_EQ(k.EEL, 555);
}

TEST(LinkTotals, EndToEndLossOfALine)
{
  // Levels -10 - 0.25 i, one time unit per point: the link loses 12.5 dB
  // from the front (time 0) to the end (time 50).
  struct Case {
    int32_t ml2, ml3;  // the front's lead-out section
    int32_t ml0, ml1;  // the end's lead-in section
    int32_t expected;
  };
  const Case cases[] = {
      // Both sections marked: their lines, carried to the front and the end.
      {2, 40, 10, 45, 12500},
      {20, 30, 35, 48, 12500},
      // The end's section unmarked: the four points before it (47..50,
      // -22.125) against the front's line.
      {2, 40, 0, 0, 12125},
  };
  for (const Case& c : cases) {
    auto trace = MakeLinkTrace(Line(100, -10, 0.25f));
    TSorBlockKeyEvents1E* e1 = AddEvent(*trace, 0);
    e1->ML2 = c.ml2;
    e1->ML3 = c.ml3;
    TSorBlockKeyEvents1E* end = AddEvent(*trace, 50);
    end->ML0 = c.ml0;
    end->ML1 = c.ml1;
    CalcEndToEndLoss(*trace);
    EXPECT_EQ(trace->KeyEvents->EEL, c.expected) << c.ml2 << " " << c.ml3 << " " << c.ml0 << " " << c.ml1;
  }
}

// Four points are as noisy as the trace and may fall into the front's
// reflection: the sections' lines are not misled by either.
TEST(LinkTotals, EndToEndLossIgnoresTheFrontReflectionAndNoise)
{
  std::vector<float> levels = Line(100, -10, 0.25f);
  for (int32_t i = 0; i < 6; ++i)
    levels[static_cast<size_t>(i)] += 6.0f;  // the front's reflection
  for (size_t i = 6; i < levels.size(); ++i)
    levels[i] += (i % 2 == 0 ? 0.05f : -0.05f);  // noise
  auto trace = MakeLinkTrace(levels);
  TSorBlockKeyEvents1E* e1 = AddEvent(*trace, 0);
  e1->ML2 = 8;
  e1->ML3 = 40;
  TSorBlockKeyEvents1E* end = AddEvent(*trace, 50);
  end->ML0 = 8;
  end->ML1 = 40;
  CalcEndToEndLoss(*trace);
  EXPECT_NEAR(trace->KeyEvents->EEL, 12500, 10);

  // One event keeps the old value.
  auto one = MakeLinkTrace(Line(100, -10, 0.25f));
  AddEvent(*one, 0);
  one->KeyEvents->EEL = 4321;
  CalcEndToEndLoss(*one);
  EXPECT_EQ(one->KeyEvents->EEL, 4321);
}

TEST(LinkTotals, IntegrateBackscatterOfAFlatTrace)
{
  auto trace = MakeLinkTrace(std::vector<float>(200, -20.0f));
  EXPECT_EQ(IntegrateBackscatter(*trace, 50, 50), 0);
  EXPECT_EQ(IntegrateBackscatter(*trace, 60, 50), 0);
  // 50 time units of one level over a 10 ns pulse (50 units) give the level
  // (within the single-precision table logarithm).
  EXPECT_NEAR(IntegrateBackscatter(*trace, 20, 70), -20.0, 5e-4);
  // Twice the span: twice the power, +1.50515 dB on the 5 log10 scale.
  EXPECT_NEAR(IntegrateBackscatter(*trace, 20, 120), -20.0 + 1.50515, 5e-4);
  // A fractional end adds the rest at the level of its point.
  EXPECT_NEAR(IntegrateBackscatter(*trace, 20, 44.5), -20.0 + 5 * std::log10(24.5 / 50), 5e-4);

  trace->FixedParameters->PWU[0] = 0;
  EXPECT_EQ(IntegrateBackscatter(*trace, 20, 70), 0);
}

TEST(LinkTotals, ReturnLossOfAFrontReflection)
{
  // Peak -20 dB at point 1, backscatter -30 dB from point 5; one event at 0.
  std::vector<float> levels(100, -30.0f);
  levels[0] = -25.0f;
  levels[1] = -20.0f;
  auto trace = MakeLinkTrace(levels);
  TSorBlockKeyEvents1E* e1 = AddEvent(*trace, 0);
  e1->ML2 = 5;
  // 2 x (Ls - (0.5 x -80 + 5 log10 10) - Lpeak) = 2 x (-30 + 40 - 5 + 20) = 50.
  EXPECT_NEAR(CalcOrl(*trace, 0, 90), 50.0, 1e-3);
  EXPECT_EQ(CalcOrl(*trace, 0, 90), CalcOrl(*trace, 49, 90));  // still inside the 50-unit pulse

  TSorBlockKeyEvents& k = *trace->KeyEvents;
  k.ELMP1 = 0;
  k.ELMP2 = 90;
  const int32_t stored = UpdateLinkOrl(*trace);
  EXPECT_NEAR(stored, 50000, 2);
  EXPECT_EQ(k.ORL, stored);
  EXPECT_EQ(k.RLMP1, 0);
  EXPECT_EQ(k.RLMP2, 90);

  // Without events there is no return loss.
  auto none = MakeLinkTrace(levels);
  EXPECT_EQ(CalcOrl(*none, 0, 90), 0);
}

TEST(LinkTotals, ReturnLossBeyondTheFieldIsClamped)
{
  struct Case {
    float peak;
    float backscatter;
    uint16_t expected;
  };
  const Case cases[] = {
      {-60.0f, -10.0f, 65535},  // 170 dB: held at the top, not wrapped to 38928
      {-1.0f, -60.0f, 0},       // negative: held at 0
  };
  for (const Case& c : cases) {
    std::vector<float> levels(100, c.backscatter);
    levels[1] = c.peak;
    levels[0] = c.peak;
    auto trace = MakeLinkTrace(levels);
    AddEvent(*trace, 0)->ML2 = 5;
    trace->KeyEvents->ELMP2 = 90;
    EXPECT_EQ(UpdateLinkOrl(*trace), c.expected);
    EXPECT_EQ(trace->KeyEvents->ORL, c.expected);
  }
}

TEST(LinkTotals, ReturnLossOfBackscatterAlone)
{
  // Flat -20 dB, BC 70.0 dB, 10 ns pulse (50 time units); no front event:
  // ORL = 2 x (-20 - (-35 + 5) - Lp), Lp = -20 + 5 log10 (span / 50).
  struct Case {
    double t2;
    double expected;
  };
  const Case cases[] = {
      {90, 2 * (30 - 5 * std::log10(100.0 / 50))},  // past the end event: to its EPT + one pulse
      {60, 2 * (30 - 5 * std::log10(40.0 / 50))},   // before it: to t2
  };
  for (const Case& c : cases) {
    auto trace = MakeLinkTrace(std::vector<float>(200, -20.0f));
    trace->FixedParameters->BC = 700;
    AddEvent(*trace, 10)->ML2 = 12;
    AddEvent(*trace, 70);
    EXPECT_NEAR(CalcOrl(*trace, 20, c.t2), c.expected, 2e-3) << c.t2;
  }
}

TEST(LinkTotals, ReturnLossSumsPowerAboveTheTraceTop)
{
  // Flat backscatter over 130 time units of a 10 ns pulse (50 units), BC
  // 70.0 dB: ORL = 2 x (L - (-35 + 5) - Lp), Lp = L + 5 log10 (130 / 50).
  // At -1 dB the summed power lies above the trace's top (0 dB); held there,
  // the return loss read 58.000 dB, whatever light the link sent back.
  for (const float level : {-20.0f, -1.0f}) {
    auto trace = MakeLinkTrace(std::vector<float>(200, level));
    trace->FixedParameters->BC = 700;
    AddEvent(*trace, 10)->ML2 = 12;
    AddEvent(*trace, 100);
    EXPECT_NEAR(CalcOrl(*trace, 20, 150), 2 * (30 - 5 * std::log10(130.0 / 50)), 2e-3) << level;
  }
}

TEST(LinkTotals, ZeroGroupIndexGivesNoDistance)
{
  // Without a group index the attenuation terms vanish instead of dividing
  // by zero.
  auto trace = MakeLinkTrace(Line(100, -10, 0.25f));
  trace->FixedParameters->GI = 0;
  TSorBlockKeyEvents1E* e1 = AddEvent(*trace, 0);
  e1->ML2 = 2;
  e1->ML3 = 40;
  AddEvent(*trace, 50, 200);
  CalcEndToEndLoss(*trace);
  EXPECT_EQ(trace->KeyEvents->EEL, 12125);
  EXPECT_TRUE(std::isfinite(CalcOrl(*trace, 20, 40)));
}

TEST(LinkTotals, StoredReturnLossIsTheExactOnesTruncation)
{
  // Noisy levels off the samples' 0.001 dB scale (as smoothed ones lie),
  // with and without a front reflection, on floors and below-floor factors
  // of every kind, some levels below the floor: the field holds the exact
  // return loss truncated, whichever way it was summed.
  struct Case {
    int32_t n;
    uint16_t max;     // the floor, in 0.001 dB
    uint16_t factor;  // below-floor factor less one
    float top, fall;  // first level and its fall per point
    bool front;       // a reflection at the start
    int32_t endAt;    // the end event's time
    int32_t elmp2;
    uint32_t seed;
    int16_t bc = 800;  // the backscatter coefficient, 0.1 dB
  };
  const Case cases[] = {
      {5000, 65535, 0, -8.0f, 0.004f, false, 4000, 4000, 1},
      {5000, 65535, 0, -8.0f, 0.004f, true, 4000, 4000, 2},
      {5000, 30000, 1, -20.0f, 0.003f, false, 4500, 3000, 3},
      {8000, 10000, 3, -3.0f, 0.002f, true, 7000, 9000, 4, 400},
      {3000, 65535, 2, -50.0f, 0.01f, false, 2500, 2500, 5, 200},
      {6000, 0, 0, 2.0f, 0.001f, false, 5000, 5000, 6, 500},
      {4000, 40000, 0, -35.0f, 0.002f, true, 3900, 100, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "seed " << c.seed);
    std::vector<float> levels = Line(c.n, c.top, c.fall);
    uint32_t x = c.seed * 2654435761u;
    for (float& level : levels) {
      x = x * 1664525u + 1013904223u;
      level += 0.05f * (static_cast<float>(x >> 8) / 16777216.0f - 0.5f);
    }
    if (c.front)
      levels[0] = levels[1] = c.top + 12.0f;
    auto trace = MakeLinkTrace(levels);
    trace->ZRVParameters->MAX = c.max;
    trace->ZRVParameters->Flags = static_cast<uint16_t>(c.factor << 12);
    trace->FixedParameters->BC = c.bc;
    TSorBlockKeyEvents1E* front = AddEvent(*trace, 0, 200);
    front->ML2 = c.front ? 6 : 0;
    front->ML3 = 1000;
    if (!c.front)
      front->EPT = 3;
    AddEvent(*trace, c.n / 2, 250);
    AddEvent(*trace, c.endAt, 300);
    TSorBlockKeyEvents& k = *trace->KeyEvents;
    k.ELMP1 = 0;
    k.ELMP2 = c.elmp2;
    const double exact = CalcOrl(*trace, k.ELMP1, k.ELMP2) * 1000;
    ASSERT_TRUE(std::isfinite(exact));
    ASSERT_GT(exact, 0);
    ASSERT_LT(exact, 65535);
    const auto expected = static_cast<uint16_t>(exact);
    EXPECT_EQ(UpdateLinkOrl(*trace), expected) << exact;
    EXPECT_EQ(k.ORL, expected);
  }
}
