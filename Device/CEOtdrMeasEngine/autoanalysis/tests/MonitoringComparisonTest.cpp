// The monitoring comparison on base/trace pairs acquired by the fibre model
// and on small hand-made tables: result codes, flags and deviations.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "SyntheticLink.h"
#include "TestTrace.h"
#include "analysis/EventTable.h"
#include "analysis/MonitoringEndCheck.h"
#include "analysis/TAutoAnalyzer.h"
#include "sor/TSorData.h"

namespace {

// Links are written as text, acquired and analysed by Measure, and judged by CompareWithBase
// against a base that MakeBase has given section events and a threshold level. The outcome is read
// back from the trace: RFTSEvents holds the result code, the overall flags and a list of records
// that runs parallel to the key events by index. A base has to be analysed before its thresholds
// are made, because one set is added per key event. The tests on hand-made tables skip the
// acquisition and call single steps of the analyzer, so the expected numbers can be worked out by
// hand.
std::string Link(const char* sections)
{
  // The acquisition line and the seed are the same for all links, so two link texts differ by
  // their sections alone.
  return std::string(
             "link name=watch\n"
             "acquisition wavelength=1550 pulse=100 spacing=1 range=8000 averages=16384 launch=-8 noise=0.002 "
             "bandwidth=100 seed=11\n"
             "front reflectance=-50\n") +
         sections;
}

// Splices only: the re-analyses take a reflective connector for an end.
const char* const Plain =
    "fibre length=2000\n"
    "splice loss=0.8\n"
    "fibre length=2000\n"
    "splice loss=0.6\n"
    "fibre length=2000\n"
    "end reflectance=-20\n";

// The splice at 4 km grows from 0.6 to 1.8 dB, a change of 1200 thousandths against the relative
// limit of 500 that MakeBase sets.
const char* const GrownLoss =
    "fibre length=2000\n"
    "splice loss=0.8\n"
    "fibre length=2000\n"
    "splice loss=1.8\n"
    "fibre length=2000\n"
    "end reflectance=-20\n";

// A third splice at 3 km.
const char* const AddedSplice =
    "fibre length=2000\n"
    "splice loss=0.8\n"
    "fibre length=1000\n"
    "splice loss=1.5\n"
    "fibre length=1000\n"
    "splice loss=0.6\n"
    "fibre length=2000\n"
    "end reflectance=-20\n";

// Splices at 1 km and 5 km, in the first and the last section of the base.
const char* const TwoAddedSplices =
    "fibre length=1000\n"
    "splice loss=1.5\n"
    "fibre length=1000\n"
    "splice loss=0.8\n"
    "fibre length=2000\n"
    "splice loss=0.6\n"
    "fibre length=1000\n"
    "splice loss=1.2\n"
    "fibre length=1000\n"
    "end reflectance=-20\n";

// Broken at the second splice: the fibre now ends there.
const char* const Broken =
    "fibre length=2000\n"
    "splice loss=0.8\n"
    "fibre length=2000\n"
    "end reflectance=-20\n";

// A trace as the instrument compares it: acquired, then analysed.
void Measure(TSorData& trace, const char* sections)
{
  // ASSERT macros need a function that returns void, so the trace is handed back through the
  // reference.
  ASSERT_TRUE(MakeSyntheticTrace(Link(sections), trace));
  TAutoAnalyzer analyzer;
  analyzer.AnalyseTrace(&trace, nullptr);
}

// An analysed base with section events and one level of relative thresholds.
void MakeBase(TSorData& base, const char* sections = Plain)
{
  Measure(base, sections);
  // The search for added events goes section by section, so the base needs its section events;
  // they are built here when the analysis left none.
  if (base.ZRVEvents->Events.Count() == 0)
    BuildSectionEvents(base);
  auto* level = new TRFTSLevel();
  level->LevelName = "Watch";
  level->Enabled = 1;
  // One set per key event, all with the same limits in thousandths: index 0 is loss (0.5 dB), 1
  // reflectance (5 dB) and 2 slope (0.1 dB/km).
  for (int32_t i = 0; i < base.KeyEvents->TNKE; ++i) {
    TThresholdsRFTSSet set;
    set.Thresholds[0].RelativeThreshold = 500;
    set.Thresholds[1].RelativeThreshold = 5000;
    set.Thresholds[2].RelativeThreshold = 100;
    level->InsertEventThresholds(set, i);
  }
  base.RFTSParameters->AddLevel(level);
  // ActiveLevel is an index into the levels. With a single level 0 is the one valid value; -1 and
  // 1 lead to result 10003 in the NoActiveLevel test.
  base.RFTSParameters->ActiveLevel = 0;
}

// Each call uses a fresh analyzer, so whatever a re-evaluation needs from an earlier comparison
// has to be held in the base or the trace.
int32_t Compare(TSorData& base, TSorData& trace, bool reevaluate = false)
{
  TAutoAnalyzer analyzer;
  return analyzer.CompareWithBase(&base, &trace, reevaluate);
}

// Index of the first key event within 50 m of km, -1 when none.
int32_t EventNear(const TSorData& t, double km)
{
  // Distances are in km. The events of these links lie at least 1 km apart, so a window of 50 m
  // cannot confuse two of them.
  for (int32_t i = 0; i < t.KeyEvents->Events.Count(); ++i)
    if (std::abs(t.TimeToDistance(t.KeyEvents->Events.At(i)->EPT) - km) < 0.05)
      return i;
  // Index 0 is the start of the link, so tests that look for a splice ask for an index above 0,
  // which rules out both the start and "none".
  return -1;
}

}  // namespace

TEST(MonitoringComparison, IdenticalTracePasses)
{
  TSorData base;
  MakeBase(base);
  ASSERT_GE(base.KeyEvents->TNKE, 3);
  TSorData trace;
  Measure(trace, Plain);
  // Result 1 says that the comparison was carried out, not that the trace passed: a trace with a
  // grown loss also returns 1. The verdict is bit 4 of the overall flags, clear here.
  EXPECT_EQ(Compare(base, trace), 1);
  const TSorBlockRFTSEvents& r = *trace.RFTSEvents;
  EXPECT_EQ(r.MonitorResult, 1);
  EXPECT_EQ(r.Flags & 4, 0);
  EXPECT_STREQ(r.LevelName.c_str(), "Watch");
  ASSERT_EQ(trace.KeyEvents->TNKE, base.KeyEvents->TNKE);
  ASSERT_EQ(r.Events.Count(), trace.KeyEvents->TNKE);
  EXPECT_EQ(r.Events.At(0)->Flags, 0);  // the start is never judged
  for (int32_t i = 1; i < r.Events.Count(); ++i) {
    const TSorBlockRFTSEvents1E& m = *r.Events.At(i);
    // In an event's record bit 1 means judged and bit 4 failed. In a single deviation bit 2 means
    // judged and bit 4 over the limit, so 1 and 2 are the values of a clean pass.
    EXPECT_EQ(m.Flags, 1) << i;
    EXPECT_EQ(m.Deviations[1].Flags, 2) << i;
    EXPECT_EQ(m.Deviations[2].Flags, 2) << i;
    // The last event's loss is not judged.
    EXPECT_EQ(m.Deviations[0].Flags, i + 1 < r.Events.Count() ? 2 : 0) << i;
  }
}

TEST(MonitoringComparison, GrownLossFailsThatEventOnly)
{
  TSorData base;
  MakeBase(base);
  // The index is taken from the base and used on the trace's records below. That holds because no
  // event is added or lost here, which the count check confirms.
  const int32_t k = EventNear(base, 4.0);
  ASSERT_GT(k, 0);
  TSorData trace;
  Measure(trace, GrownLoss);
  EXPECT_EQ(Compare(base, trace), 1);
  const TSorBlockRFTSEvents& r = *trace.RFTSEvents;
  EXPECT_EQ(r.Flags & 4, 4);
  ASSERT_EQ(r.Events.Count(), base.KeyEvents->TNKE);
  const TSorBlockRFTSEvents1E& splice = *r.Events.At(k);
  // 5 is judged (1) plus failed (4). The failure shows at three levels: in the deviation, in the
  // event's record and in the flags of the whole trace.
  EXPECT_EQ(splice.Flags & 5, 5);
  EXPECT_EQ(splice.Deviations[0].Flags, 2 | 4);
  // Deviations are stored unsigned, so the cast brings back the sign. 1800 - 600 gives 1200
  // thousandths of a dB; the margin of 150 allows for both losses being measured on noisy traces.
  EXPECT_NEAR(static_cast<int16_t>(splice.Deviations[0].Deviation), 1200, 150);
  // The end's loss is not judged.
  EXPECT_EQ(r.Events.At(r.Events.Count() - 1)->Deviations[0].Flags & 4, 0);
}

// A new splice in a section whose attenuation changed is inserted, marked
// as added by the comparison, and fails the trace; its neighbours keep
// their markers off it.
TEST(MonitoringComparison, AddedSpliceIsInsertedAndFails)
{
  TSorData base;
  MakeBase(base);
  // The base must hold nothing at 3 km, otherwise an event found there later would not prove an
  // insertion.
  ASSERT_EQ(EventNear(base, 3.0), -1);
  TSorData trace;
  Measure(trace, AddedSplice);
  ASSERT_GT(EventNear(trace, 3.0), 0);  // the trace's own analysis sees it
  EXPECT_EQ(Compare(base, trace), 1);
  // After the comparison the trace's table is the base's events plus the new one, not the result
  // of the trace's own analysis.
  ASSERT_EQ(trace.KeyEvents->TNKE, base.KeyEvents->TNKE + 1);
  const int32_t k = EventNear(trace, 3.0);
  ASSERT_GT(k, 0);
  const TSorBlockKeyEvents1E& added = *trace.KeyEvents->Events.At(k);
  EXPECT_NEAR(added.ReadLoss * 0.001, 1.5, 0.1);
  EXPECT_EQ(trace.RFTSEvents->Events.At(k)->Flags & 2, 2);
  EXPECT_EQ(trace.RFTSEvents->Flags & 4, 4);
  const TSorBlockKeyEvents1E& before = *trace.KeyEvents->Events.At(k - 1);
  const TSorBlockKeyEvents1E& after = *trace.KeyEvents->Events.At(k + 1);
  EXPECT_LE(before.ML3, added.EPT);
  EXPECT_GE(after.ML0, added.ML2);
  // The other events are the base's.
  for (int32_t i = 0; i < base.KeyEvents->TNKE; ++i) {
    // Events from the inserted one on move up by one. With k = 2, base event 1 is still at 1 while
    // base event 2 is found at 3.
    const int32_t j = i < k ? i : i + 1;
    EXPECT_NEAR(trace.TimeToDistance(trace.KeyEvents->Events.At(j)->EPT),
                base.TimeToDistance(base.KeyEvents->Events.At(i)->EPT), 0.005)
        << i;
  }
}

TEST(MonitoringComparison, SplicesAddedInTwoSectionsAreBothInserted)
{
  // The second section is searched after the first one's splice went in.
  TSorData base;
  MakeBase(base);
  // Two splices divide the fibre into three sections. The new splices lie in the first and the
  // last, so fewer sections would leave one of them unsearched.
  ASSERT_GE(base.ZRVEvents->Events.Count(), 3);
  TSorData trace;
  Measure(trace, TwoAddedSplices);
  EXPECT_EQ(Compare(base, trace), 1);
  // Both insertions must survive: the count grows by two, and each new event is then looked up by
  // its distance because the first insertion moves the indices of all events behind it.
  ASSERT_EQ(trace.KeyEvents->TNKE, base.KeyEvents->TNKE + 2);
  const struct {
    double km;
    double loss;
  } added[] = {{1.0, 1.5}, {5.0, 1.2}};
  for (const auto& a : added) {
    const int32_t k = EventNear(trace, a.km);
    ASSERT_GT(k, 0) << a.km;
    EXPECT_NEAR(trace.KeyEvents->Events.At(k)->ReadLoss * 0.001, a.loss, 0.1) << a.km;
    EXPECT_EQ(trace.RFTSEvents->Events.At(k)->Flags & 2, 2) << a.km;
    // The event before a new splice may reach no further than the splice itself, in the first
    // section as well as in the last.
    EXPECT_LE(trace.KeyEvents->Events.At(k - 1)->ML3, trace.KeyEvents->Events.At(k)->EPT) << a.km;
  }
  EXPECT_EQ(trace.RFTSEvents->Flags & 4, 4);
  // Every event of the base is still there.
  for (int32_t i = 1; i < base.KeyEvents->TNKE; ++i)
    EXPECT_GE(EventNear(trace, base.TimeToDistance(base.KeyEvents->Events.At(i)->EPT)), 0) << i;
}

TEST(MonitoringEndCheck, InsertedEventKeepsNeighboursInStep)
{
  auto trace = analysis_test::MakeTrace(analysis_test::Line(2000, -10, 0.001f));
  trace->RFTSEvents->LevelName = "x";
  const int32_t epts[] = {0, 1500};
  for (int32_t i = 0; i < 2; ++i) {
    auto* e = new TSorBlockKeyEvents1E();
    e->EPT = epts[i];
    e->EC = i == 0 ? "1F9999" : "0E9999";
    trace->KeyEvents->Events.Add(e);
    trace->RFTSEvents->Add(new TSorBlockRFTSEvents1E());
  }
  // The events went straight into the list, so the separate count TNKE has to be set by hand to
  // match it.
  trace->KeyEvents->TNKE = 2;
  // The markers overlap the new event at 800 on purpose. The first event reaches to 1400 and must
  // be cut to 800; the end starts at 20 and must move to 820, the new event's ML2. The new event's
  // own ML0 of 5 must rise to at least 10, the first event's ML2, and its ML3 of 1600 must fall to
  // at most 1500, the position of the end.
  TSorBlockKeyEvents1E& first = *trace->KeyEvents->Events.At(0);
  first.ML2 = 10;
  first.ML3 = 1400;
  TSorBlockKeyEvents1E& end = *trace->KeyEvents->Events.At(1);
  end.ML0 = 20;
  end.ML1 = 1400;
  TSorBlockKeyEvents1E added;
  added.EPT = 800;
  added.ML0 = 5;
  added.ML1 = 790;
  added.ML2 = 820;
  added.ML3 = 1600;
  TAutoAnalyzer a;
  a.CorrectMarkers = true;
  TSorBlockKeyEvents1E* e = a.InsertEvent(*trace, added, true);
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(trace->KeyEvents->TNKE, 3);
  EXPECT_EQ(trace->KeyEvents->Events.At(1), e);
  EXPECT_EQ(trace->KeyEvents->Events.At(0)->ML3, 800);  // held before the new event
  EXPECT_EQ(trace->KeyEvents->Events.At(2)->ML0, 820);  // starts behind it
  EXPECT_GE(e->ML0, 10);
  EXPECT_LE(e->ML3, 1500);
  // The record list has to grow together with the event table, at the same index, or later records
  // would belong to the wrong events.
  ASSERT_EQ(trace->RFTSEvents->Events.Count(), 3);
  EXPECT_EQ(trace->RFTSEvents->Events.At(1)->Flags & 2, 2);
  EXPECT_EQ(trace->RFTSEvents->Flags & 4, 4);
  added.EPT = 5000;  // beyond the trace
  // A rejected event gives null and leaves the table as it was, so callers have to check the
  // pointer.
  EXPECT_EQ(a.InsertEvent(*trace, added, false), nullptr);
  EXPECT_EQ(trace->KeyEvents->TNKE, 3);
}

TEST(MonitoringComparison, BreakAtAnEarlierEvent)
{
  TSorData base;
  MakeBase(base);
  TSorData trace;
  Measure(trace, Broken);
  // The fibre now ends at 4 km instead of 6 km. A break has its own result code, unlike a grown
  // loss or an added splice, which return 1 and show in the flags.
  EXPECT_EQ(Compare(base, trace), 10004);
  const TSorBlockRFTSEvents& r = *trace.RFTSEvents;
  EXPECT_EQ(r.MonitorResult, 10004);
  EXPECT_EQ(r.Flags & 4, 4);
  // Bit 8 marks the event at which the break was found. The test asks for at least one such record
  // and leaves open which one.
  bool flagged = false;
  for (int32_t i = 0; i < r.Events.Count(); ++i)
    flagged = flagged || (r.Events.At(i)->Flags & 8) != 0;
  EXPECT_TRUE(flagged);
}

TEST(MonitoringComparison, LinkThatDoesNotMatch)
{
  TSorData base;
  MakeBase(base);
  TSorData trace;
  ASSERT_TRUE(MakeSyntheticTrace(Link(Plain), trace));
  // A much weaker launch: the levels at the test distance differ.
  auto& levels = trace.DataPoints->Levels;
  // The levels are held twice, as floats and as raw points, and both have to be lowered alike or
  // the two forms would contradict each other.
  for (float& v : levels)
    v -= 5.0f;
  // Raw points count downwards from the reference, so a weaker signal is a larger number. With SF
  // = 1000 the 5 dB are 5000 counts. The cap matters because the points have 16 bits: 62000 + 5000
  // would wrap to 1464, a strong signal, instead of stopping at 65535.
  for (uint16_t& p : trace.DataPoints->Groups.At(0)->Points)
    p = static_cast<uint16_t>(std::min(65535, p + 5000 * 1000 / trace.DataPoints->Groups.At(0)->SF));
  EXPECT_EQ(Compare(base, trace), 10002);
  EXPECT_EQ(trace.RFTSEvents->MonitorResult, 10002);
  // The re-evaluation of a trace that holds 10002 keeps it.
  EXPECT_EQ(Compare(base, trace, true), 10002);
}

TEST(MonitoringComparison, NoActiveLevel)
{
  TSorData base;
  MakeBase(base);
  // The two values on either side of the valid index 0: one below the list and one past its single
  // level. Each gets a new trace, so the first result cannot stand in for the second.
  for (int16_t active : {int16_t(-1), int16_t(1)}) {
    base.RFTSParameters->ActiveLevel = active;
    TSorData trace;
    ASSERT_TRUE(MakeSyntheticTrace(Link(Plain), trace));
    EXPECT_EQ(Compare(base, trace), 10003) << active;
    EXPECT_EQ(trace.RFTSEvents->MonitorResult, 10003);
  }
}

// A base event that the trace no longer holds within the monitored stretch
// fails the comparison instead of ending the judging with a pass.
TEST(MonitoringComparison, MissingEventNeverPasses)
{
  TSorData base;
  MakeBase(base);
  TSorData trace;
  Measure(trace, Plain);
  // The first comparison fills the records and the level name that the re-evaluation works from.
  // It has to pass, so that a failure afterwards can come from the deleted event alone.
  ASSERT_EQ(Compare(base, trace), 1);
  ASSERT_EQ(trace.RFTSEvents->Flags & 4, 0);
  ASSERT_GE(trace.KeyEvents->TNKE, 3);
  DeleteKeyEvent(trace, 1);
  ASSERT_EQ(trace.KeyEvents->TNKE, base.KeyEvents->TNKE - 1);
  // With the flags cleared, a judged bit found afterwards must have been set by the re-evaluation.
  for (int32_t i = 0; i < trace.RFTSEvents->Events.Count(); ++i)
    trace.RFTSEvents->Events.At(i)->Flags = 0;
  // The return value stays 1 because the comparison did run; the missing event is reported through
  // bit 4 of the overall flags.
  EXPECT_EQ(Compare(base, trace, true), 1);
  EXPECT_EQ(trace.RFTSEvents->Flags & 4, 4);
  // The events behind the missing one are still judged.
  const int32_t last = trace.RFTSEvents->Events.Count() - 1;
  EXPECT_EQ(trace.RFTSEvents->Events.At(last)->Flags & 1, 1);
}

TEST(MonitoringComparison, ReevaluationWithoutTheLevelThrows)
{
  TSorData base;
  MakeBase(base);
  TSorData trace;
  ASSERT_TRUE(MakeSyntheticTrace(Link(Plain), trace));
  TAutoAnalyzer analyzer;
  // This trace was never compared, so it names no level to judge by again. What is thrown is a
  // plain C string, which a handler for std::exception does not catch.
  EXPECT_THROW(analyzer.CompareWithBase(&base, &trace, true), const char*);
}

TEST(MonitoringComparison, SettingsFromNamedParameters)
{
  TSorData base;
  MakeBase(base);
  // A setting is Value divided by Scale, so 25 / 100 gives an AutoLT of 0.25. A Scale of 0 is
  // skipped and the default stays, as AutoET shows.
  auto* p = new TRFTSUniversalParameter();
  p->Name = "AutoLT";
  p->Value = 25;
  p->Scale = 100;
  base.RFTSParameters->AddParameter(p);
  auto* off = new TRFTSUniversalParameter();
  off->Name = "CorrectMarkers";
  off->Value = 0;
  base.RFTSParameters->AddParameter(off);
  auto* noScale = new TRFTSUniversalParameter();
  noScale->Name = "AutoET";
  noScale->Value = 9;
  noScale->Scale = 0;
  base.RFTSParameters->AddParameter(noScale);
  TAutoAnalyzer a;
  a.LoadMonitoringSettings(base);
  EXPECT_DOUBLE_EQ(a.AutoLT, 0.25);
  EXPECT_FALSE(a.CorrectMarkers);
  EXPECT_DOUBLE_EQ(a.AutoET, 6.0);  // Scale 0 has no value
  EXPECT_DOUBLE_EQ(a.EvtSearchStep, 8.0);
  EXPECT_DOUBLE_EQ(a.NoLinkDistance, 0.5);  // 100 ns pulse
  TSorData trace;
  ASSERT_TRUE(MakeSyntheticTrace(Link(Plain), trace));
  // Thresholds are stored in thousandths: 0.25 becomes 250 and 6.0 becomes 6000. RT is taken over
  // from the base here, whereas StoreAutoThresholds below replaces it with 65000.
  a.StoreMonitoringThresholds(trace, base);
  EXPECT_EQ(trace.FixedParameters->LT, 250);
  EXPECT_EQ(trace.FixedParameters->ET, 6000);
  EXPECT_EQ(trace.FixedParameters->RT, base.FixedParameters->RT);
  a.StoreAutoThresholds(trace);
  EXPECT_EQ(trace.FixedParameters->RT, 65000);
  EXPECT_EQ(trace.ZRVParameters->CT, 250);
}

TEST(MonitoringComparison, MonitoredEndFromLandmark)
{
  auto base = analysis_test::MakeTrace(analysis_test::Line(2000, -10, 0.001f));
  for (int32_t ept : {0, 500, 900}) {
    auto* e = new TSorBlockKeyEvents1E();
    e->EPT = ept;
    base->KeyEvents->Events.Add(e);
  }
  base->KeyEvents->TNKE = 3;
  TAutoAnalyzer a;
  // Without the parameter the monitored end is the position of the last key event.
  EXPECT_DOUBLE_EQ(a.GetMonitoredEnd(*base), 900);
  auto* p = new TRFTSUniversalParameter();
  p->Name = "EOFLMN";
  p->Value = 3;
  p->Scale = 1;
  base->RFTSParameters->AddParameter(p);
  auto* m = new TSorBlockLinkParamLandmark();
  m->LMN = 3;
  m->REN = 0;
  m->LML = 123456;
  base->LinkParameters->Landmarks.Add(m);
  base->LinkParameters->TNL = 1;
  // EOFLMN names the landmark by its number LMN, not by its index in the list. With REN 0 the
  // landmark is tied to no event and its own location LML counts, even far behind the last event.
  EXPECT_DOUBLE_EQ(a.GetMonitoredEnd(*base), 123456);
  m->REN = 2;
  // REN counts events from one, so 2 is the event at index 1, at 500.
  EXPECT_DOUBLE_EQ(a.GetMonitoredEnd(*base), 500);
  m->REN = 9;  // no such event: the default stays
  EXPECT_DOUBLE_EQ(a.GetMonitoredEnd(*base), 900);
  p->Value = -1;
  // REN goes back to 0 so that a landmark still in use would give 123456; the 900 shows that a
  // parameter of -1 selects none.
  m->REN = 0;
  EXPECT_DOUBLE_EQ(a.GetMonitoredEnd(*base), 900);
}

TEST(MonitoringComparison, PassFailRules)
{
  struct Case {
    const char* what;
    int32_t deviation;  // index judged
    uint16_t absolute;
    uint16_t absLimit;
    uint16_t relLimit;
    int32_t value;
    bool fails;
  };
  // Absolute reflectance is held without its sign, so 35000 stands for -35 dB, stronger than the
  // limit of -40 dB, and the smaller number fails. Loss and slope fail above their limits. A
  // relative change in reflectance or slope counts by its size, so -3500 fails against 3000, but a
  // loss that shrinks by 600 passes.
  const Case cases[] = {
      {"reflectance absolute, stronger", 1, 1, 40000, 0, 35000, true},
      {"reflectance absolute, weaker", 1, 1, 40000, 0, 45000, false},
      {"reflectance relative", 1, 0, 0, 3000, -3500, true},
      {"loss relative increase", 0, 0, 0, 500, 600, true},
      {"loss relative decrease", 0, 0, 0, 500, -600, false},
      {"loss absolute", 0, 1, 800, 0, 900, true},
      {"slope relative", 2, 0, 0, 100, -150, true},
      {"slope absolute", 2, 1, 400, 0, 350, false},
  };
  for (const Case& c : cases) {
    auto trace = analysis_test::MakeTrace(analysis_test::Line(100, -10, 0.001f));
    trace->RFTSEvents->LevelName = "x";
    auto* judged = new TSorBlockRFTSEvents1E();
    trace->RFTSEvents->Add(judged);
    trace->RFTSEvents->Add(new TSorBlockRFTSEvents1E());  // judged is not the last
    TThresholdsRFTSSet set;
    // The deviations not under test are 0 and get wide relative limits, so they cannot fail and
    // the overall flags depend on the one case. The case's own values must be set after this.
    for (TShortThreshold& t : set.Thresholds)
      t.RelativeThreshold = 30000;
    set.Thresholds[1].Absolute = 0;
    TShortThreshold& t = set.Thresholds[static_cast<size_t>(c.deviation)];
    t.Absolute = c.absolute;
    t.AbsoluteThreshold = c.absLimit;
    t.RelativeThreshold = c.relLimit;
    // A negative change is stored as its 16-bit pattern, -3500 as 62036, and has to be read as
    // signed. An absolute value such as 45000 does not fit a signed 16-bit number and has to be
    // read as unsigned.
    judged->Deviations[static_cast<size_t>(c.deviation)].Deviation = static_cast<uint16_t>(c.value);
    TAutoAnalyzer::SetEventPassFail(*judged, set, *trace);
    const uint16_t flags = judged->Deviations[static_cast<size_t>(c.deviation)].Flags;
    EXPECT_EQ(flags, c.fails ? 6 : 2) << c.what;
    EXPECT_EQ(judged->Flags, c.fails ? 5 : 1) << c.what;
    EXPECT_EQ(trace->RFTSEvents->Flags & 4, c.fails ? 4 : 0) << c.what;
  }
}

TEST(MonitoringComparison, LastEventLossIsNotJudged)
{
  auto trace = analysis_test::MakeTrace(analysis_test::Line(100, -10, 0.001f));
  trace->RFTSEvents->LevelName = "x";
  auto* last = new TSorBlockRFTSEvents1E();
  trace->RFTSEvents->Add(last);
  // Ten times the limit set below, so this would fail if the record were not the last in the
  // trace's list.
  last->Deviations[0].Deviation = 5000;
  TThresholdsRFTSSet set;
  set.Thresholds[0].RelativeThreshold = 500;
  TAutoAnalyzer::SetEventPassFail(*last, set, *trace);
  EXPECT_EQ(last->Deviations[0].Flags, 0);  // not judged
  EXPECT_EQ(last->Flags, 1);
}

TEST(MonitoringComparison, DeviationsOfOneEvent)
{
  auto trace = analysis_test::MakeTrace(analysis_test::Line(3000, -10, 0.001f));
  auto base = analysis_test::MakeTrace(analysis_test::Line(3000, -10, 0.001f));
  TSorBlockKeyEvents1E b;
  TSorBlockKeyEvents1E e;
  b.ACI = 200;
  e.ACI = 32767;  // far beyond: held to 32500
  b.ReadLoss = 300;
  e.ReadLoss = 900;
  e.ER = -45000;
  b.EC = "0F9999";
  TSorBlockRFTSEvents1E m;
  TThresholdsRFTSSet set;
  set.Thresholds[1].Absolute = 1;
  TAutoAnalyzer a;
  a.EventRT = 1.0;
  // Worked values: the slope differs by 32767 - 200 = 32567 and is held to 32500; the loss by 900
  // - 300 = 600. Reflectance is under an absolute limit, so the trace's own -45000 is stored as
  // 45000 with flag 1 instead of a difference.
  a.CompareEventLevels(*base, *trace, m, set, b, e);
  EXPECT_EQ(m.Deviations[2].Flags, 0);
  EXPECT_EQ(static_cast<int16_t>(m.Deviations[2].Deviation), 32500);
  EXPECT_EQ(m.Deviations[0].Flags, 0);
  EXPECT_EQ(static_cast<int16_t>(m.Deviations[0].Deviation), 600);
  EXPECT_EQ(m.Deviations[1].Flags, 1);
  EXPECT_EQ(m.Deviations[1].Deviation, 45000);
  // An end-coded base event leaves a relative loss deviation as it was.
  b.EC = "0E9999";
  // 77 and 6 are values the calculation would not give, 600 and 0 being its results above, so
  // finding them again proves that nothing was written.
  m.Deviations[0].Deviation = 77;
  m.Deviations[0].Flags = 6;
  a.CompareEventLevels(*base, *trace, m, set, b, e);
  EXPECT_EQ(m.Deviations[0].Deviation, 77);
  EXPECT_EQ(m.Deviations[0].Flags, 6);
}

// One monitored record per event: events without a record are not judged
// into another event's record.
TEST(MonitoringComparison, NoTwoEventsShareARecord)
{
  auto trace = analysis_test::MakeTrace(analysis_test::Line(2000, -10, 0.001f));
  auto base = analysis_test::MakeTrace(analysis_test::Line(2000, -10, 0.001f));
  for (TSorData* d : {trace.get(), base.get()}) {
    for (int32_t ept : {0, 500, 900}) {
      auto* e = new TSorBlockKeyEvents1E();
      e->EPT = ept;
      d->KeyEvents->Events.Add(e);
    }
    d->KeyEvents->TNKE = 3;
  }
  trace->RFTSEvents->LevelName = "x";
  trace->RFTSEvents->Add(new TSorBlockRFTSEvents1E());
  trace->RFTSEvents->Add(new TSorBlockRFTSEvents1E());
  // Three events face two records and one threshold set: a missing set is replaced by the last
  // one, a missing record is not replaced.
  TRFTSLevel level;
  level.InsertEventThresholds(TThresholdsRFTSSet(), 0);
  TAutoAnalyzer a;
  TSorBlockKeyEvents1E* be = nullptr;
  TSorBlockKeyEvents1E* te = nullptr;
  TSorBlockRFTSEvents1E* m = nullptr;
  TThresholdsRFTSSet* t = nullptr;
  ASSERT_TRUE(a.MatchEvent(1, *base, *trace, level, be, te, m, t));
  EXPECT_EQ(m, trace->RFTSEvents->Events.At(1));
  EXPECT_EQ(t, level.EventThresholds.At(0));  // the last set judges later events
  ASSERT_TRUE(a.MatchEvent(2, *base, *trace, level, be, te, m, t));
  EXPECT_EQ(te, trace->KeyEvents->Events.At(2));
  // m still pointed to record 1 from the call before, so null shows that it is reset and not left
  // standing.
  EXPECT_EQ(m, nullptr);
  trace->KeyEvents->Events.At(2)->EPT = 950;
  // The trace's event is now 50 away from the base's 900, too far to count as the same one.
  EXPECT_FALSE(a.MatchEvent(2, *base, *trace, level, be, te, m, t));
  // The search window is open at 10: from 941 the event at 950 is 9 away and found, from 940 it is
  // 10 away and not.
  EXPECT_EQ(TAutoAnalyzer::FindEventAt(*trace, 941), 2);
  EXPECT_EQ(TAutoAnalyzer::FindEventAt(*trace, 940), -1);
}

TEST(MonitoringEndCheck, TrimRemovesEventsBeyondTheEnd)
{
  auto trace = analysis_test::MakeTrace(analysis_test::Line(2000, -10, 0.001f));
  const char* codes[] = {"1F9999", "0F9999", "0F9999", "1E9999"};
  const int32_t epts[] = {0, 600, 1500, 1800};
  for (int32_t i = 0; i < 4; ++i) {
    auto* e = new TSorBlockKeyEvents1E();
    e->EPT = epts[i];
    e->EC = codes[i];
    e->ML0 = e->ML1 = e->ML2 = e->ML3 = epts[i];
    trace->KeyEvents->Events.Add(e);
  }
  trace->KeyEvents->TNKE = 4;
  TAutoAnalyzer a;
  // The events at 1500 and 1800 lie beyond 1000 and go. The one at 600 becomes the new end: the
  // second character of its code turns to E, and its last two markers stretch to 2000, the length
  // of the trace.
  a.TrimEventsBeyond(*trace, 1000);
  ASSERT_EQ(trace->KeyEvents->TNKE, 2);
  const TSorBlockKeyEvents1E& last = *trace->KeyEvents->Events.At(1);
  EXPECT_EQ(last.EPT, 600);
  EXPECT_EQ(last.EC.c_str()[1], 'E');
  EXPECT_EQ(last.ML2, 2000);
  EXPECT_EQ(last.ML3, 2000);
}

TEST(MonitoringEndCheck, SectionTests)
{
  auto base = analysis_test::MakeTrace(analysis_test::Line(3000, -10, 0.001f));
  auto trace = analysis_test::MakeTrace(analysis_test::Line(3000, -10, 0.001f));
  TAutoAnalyzer a;
  a.EvtSearchStep = 8.0;
  a.EvtDetectDeltaCT = 0.01;
  EXPECT_FALSE(a.SectionSlopeChanged(*base, *trace, 100, 100.5));  // shorter than one unit
  // A section whose end lies before its start counts as unchanged.
  EXPECT_FALSE(a.SectionSlopeChanged(*base, *trace, 200, 100));
  EXPECT_FALSE(a.SectionSlopeChanged(*base, *trace, 100, 2500));
  auto steeper = analysis_test::MakeTrace(analysis_test::Line(3000, -10, 0.002f));
  // The level falls twice as fast per point as in the base, a change well above the 0.01 set for
  // EvtDetectDeltaCT.
  EXPECT_TRUE(a.SectionSlopeChanged(*base, *steeper, 100, 2500));
  // A section without length has an attenuation of 0, so no division by its length may take place.
  EXPECT_DOUBLE_EQ(SectionAttenuation(*base, 500, 500), 0);
  EXPECT_GT(SectionAttenuation(*steeper, 100, 2500), SectionAttenuation(*base, 100, 2500));

  TSorBlockKeyEvents1E e;
  trace->FixedParameters->LT = 200;
  trace->FixedParameters->RT = 40000;
  // Significant by its loss, by its reflection, or by both.
  e.ReadLoss = 300;
  // RT holds 40000 for -40 dB. A reflection of -50 dB is weaker than that, so here the loss of 300
  // against 200 decides alone.
  e.ER = -50000;
  EXPECT_TRUE(IsSignificantEvent(*trace, &e));
  e.ER = -30000;
  EXPECT_TRUE(IsSignificantEvent(*trace, &e));
  // A loss equal to the limit is not enough; the event counts through its reflection of -30 dB.
  // With the reflection at its limit too, below, neither test is met.
  e.ReadLoss = 200;
  EXPECT_TRUE(IsSignificantEvent(*trace, &e));
  e.ER = -40000;
  EXPECT_FALSE(IsSignificantEvent(*trace, &e));
  EXPECT_FALSE(IsSignificantEvent(*trace, nullptr));
}
