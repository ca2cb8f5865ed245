// Two-way averaging of traces measured from both ends, and the section
// comparison with a base.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "TestTrace.h"
#include "analysis/EventTable.h"
#include "analysis/TwoWayAveraging.h"
#include "sor/TSorData.h"

using analysis_test::Line;
using analysis_test::MakeTrace;

namespace {

// A short form of one event: position in points, loss, and the code that goes into EC as it
// stands.
struct Ev {
  int32_t ept;
  int32_t loss;
  const char* code;
};

// A 3000-point fibre with the given events (markers around each position).
std::unique_ptr<TSorData> Fibre(const std::vector<Ev>& events, int16_t pulse = 10, int32_t spacing = 10000)
{
  // The level line is the same whatever the events, so fibres built here differ only in event
  // table, spacing and pulse.
  auto t = MakeTrace(Line(3000, -10, 0.001f), spacing, pulse);
  for (const Ev& v : events) {
    auto* e = new TSorBlockKeyEvents1E();
    e->EPT = v.ept;
    e->ReadLoss = v.loss;
    // ReadLoss keeps the whole value; EL is 16 bits wide, so a larger loss is capped at 32767
    // instead of wrapping.
    e->EL = static_cast<int16_t>(std::min(v.loss, 32767));
    e->EC = v.code;
    // The lower markers are held at the start of the trace: position 0 gives 0, 0, 20 and 400
    // rather than starting at -400.
    e->ML0 = std::max(0, v.ept - 400);
    e->ML1 = std::max(0, v.ept - 20);
    e->ML2 = v.ept + 20;
    e->ML3 = v.ept + 400;
    t->KeyEvents->Events.Add(e);
  }
  // The table carries its count beside the list, and the tests read it as TNKE, so it is set from
  // the same vector.
  t->KeyEvents->TNKE = static_cast<int16_t>(events.size());
  t->KeyEvents->Renumber();
  return t;
}

// Copies the positions out, so a snapshot taken before a call stays comparable after the call has
// worked on the trace in place.
std::vector<int32_t> Positions(const TSorData& t)
{
  std::vector<int32_t> p;
  for (int32_t i = 0; i < t.KeyEvents->Events.Count(); ++i)
    p.push_back(t.KeyEvents->Events.At(i)->EPT);
  return p;
}

}  // namespace

TEST(TwoWayAveraging, RefusedPairsChangeNothing)
{
  struct Case {
    const char* what;
    int16_t pulseB;
    int32_t spacingB;
    int32_t endB;
    int32_t result;
  };
  // Each row changes one property against trace A (pulse 10, spacing 10000, end 2500) and names
  // the refusal code expected for it.
  const Case cases[] = {
      {"pulse widths", 102, 10000, 2500, 1},
      {"spacings", 10, 10300, 2500, 2},
      {"fibre lengths", 10, 10000, 2900, 3},
  };
  for (const Case& c : cases) {
    auto a = Fibre({{0, 0, "1F9999"}, {2500, 0, "0E9999"}}, 10);
    auto b = Fibre({{0, 0, "1F9999"}, {c.endB, 0, "0E9999"}}, c.pulseB, c.spacingB);
    a->FixedParameters->PWU[0] = 100;
    // PWU follows the pulse argument: only the first row gives B 102 against 100 in A, so the
    // other rows differ in nothing but spacing or length.
    b->FixedParameters->PWU[0] = static_cast<int16_t>(c.pulseB == 10 ? 100 : c.pulseB);
    const auto pa = Positions(*a);
    const auto pb = Positions(*b);
    EXPECT_EQ(AverageTwoWay(*a, *b), c.result) << c.what;
    EXPECT_EQ(Positions(*a), pa) << c.what;
    EXPECT_EQ(Positions(*b), pb) << c.what;
  }
}

TEST(TwoWayAveraging, IdenticalSingleSections)
{
  auto a = Fibre({{0, 0, "1F9999"}, {2500, 0, "0E9999"}});
  auto b = Fibre({{0, 0, "1F9999"}, {2500, 0, "0E9999"}});
  EXPECT_EQ(AverageTwoWay(*a, *b), 0);
  EXPECT_EQ(Positions(*a), (std::vector<int32_t>{0, 2500}));
  EXPECT_EQ(Positions(*b), (std::vector<int32_t>{0, 2500}));
}

TEST(TwoWayAveraging, MatchedEventTakesTheMeanLoss)
{
  // B sees the splice at 2500 - 1000 from its end.
  auto a = Fibre({{0, 0, "1F9999"}, {1000, 32767, "0F9999"}, {2500, 0, "0E9999"}});
  auto b = Fibre({{0, 0, "1F9999"}, {1500, 32767, "0F9999"}, {2500, 0, "0E9999"}});
  EXPECT_EQ(AverageTwoWay(*a, *b), 0);
  ASSERT_EQ(a->KeyEvents->TNKE, 3);
  ASSERT_EQ(b->KeyEvents->TNKE, 3);
  // Two losses of 32767 must average to 32767, although their sum, 65534, no longer fits in 16
  // bits.
  EXPECT_EQ(a->KeyEvents->Events.At(1)->EL, 32767);
  EXPECT_EQ(a->KeyEvents->Events.At(1)->EPT, 1000);

  auto c = Fibre({{0, 0, "1F9999"}, {1000, 400, "0F9999"}, {2500, 0, "0E9999"}});
  auto d = Fibre({{0, 0, "1F9999"}, {1500, 200, "0F9999"}, {2500, 0, "0E9999"}});
  EXPECT_EQ(AverageTwoWay(*c, *d), 0);
  // (400 + 200) / 2 = 300; the events pair up because 1000 from one end is 2500 - 1000 = 1500 from
  // the other.
  EXPECT_EQ(c->KeyEvents->Events.At(1)->ReadLoss, 300);
}

TEST(TwoWayAveraging, EventSeenFromOneEndOnlyIsMerged)
{
  auto a = Fibre({{0, 0, "1F9999"}, {1000, 500, "0F9999"}, {2500, 0, "0E9999"}});
  auto b = Fibre({{0, 0, "1F9999"}, {2500, 0, "0E9999"}});
  EXPECT_EQ(AverageTwoWay(*a, *b), 0);
  // Asserted rather than expected, because the next line reads the event at index 1.
  ASSERT_EQ(b->KeyEvents->TNKE, 3);
  EXPECT_EQ(b->KeyEvents->Events.At(1)->EPT, 1500);  // mirrored into B
  EXPECT_EQ(a->KeyEvents->TNKE, 3);
}

TEST(TwoWayAveraging, SectionComparison)
{
  auto base = Fibre({{0, 0, "1F9999"}});
  auto trace = Fibre({{0, 0, "1F9999"}});
  // Starting values that no result here equals, so the zeros below prove that the call wrote both
  // outputs even though it returned 0.
  double s1 = 9;
  double s2 = 9;
  EXPECT_EQ(CompareSectionLevels(*trace, *base, s1, s2), 0);
  EXPECT_EQ(s1, 0);
  EXPECT_EQ(s2, 0);
  auto base2 = Fibre({{0, 0, "1F9999"}, {1000, 300, "0F9999"}, {2500, 0, "0E9999"}});
  // A base measured on the same fibre: its events as the copy computes them.
  auto measured = Fibre({});
  CopyEvents(*measured, *base2);
  auto trace2 = Fibre({});
  // The trace starts without events and ends with the three of the base. Both have the same level
  // line, so neither output may move from zero.
  EXPECT_EQ(CompareSectionLevels(*trace2, *measured, s1, s2), 1);
  EXPECT_EQ(trace2->KeyEvents->TNKE, 3);
  EXPECT_NEAR(s1, 0, 1e-9);
  EXPECT_NEAR(s2, 0, 1e-9);
  // A grown loss at the event lowers the levels of the section behind it.
  std::vector<float> levels = Line(3000, -10, 0.001f);
  // Everything from the event at 1000 onwards drops by 0.5. The two outputs are expected to show
  // it with opposite signs, hence the limits -0.4 and 0.4.
  for (size_t i = 1000; i < levels.size(); ++i)
    levels[i] -= 0.5f;
  auto grown = MakeTrace(levels);
  EXPECT_EQ(CompareSectionLevels(*grown, *measured, s1, s2), 1);
  EXPECT_LT(s1, -0.4);
  EXPECT_GT(s2, 0.4);
}
