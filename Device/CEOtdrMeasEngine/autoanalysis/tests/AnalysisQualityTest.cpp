// The analysis held to its quality targets by the scorer: a subset of the
// link suite covering what a technician meets, made into traces at three
// seeds and analysed on the desktop path and the fixed-threshold path.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ReferenceEvents.h"
#include "ScoreRun.h"
#include "ScoreSummary.h"
#include "SyntheticTrace.h"
#include "TraceScore.h"
#include "analysis/TAutoAnalyzer.h"
#include "sor/TSorData.h"
#include "sor/TSorFile.h"
#include "win/SharedFolder.h"

namespace {

std::string Env(const char* name, const char* fallback)
{
  const char* v = std::getenv(name);
  return v != nullptr ? v : fallback;
}

std::string OwnLink(const std::string& name)
{
  return Env("PROJECT_SOURCE_DIR", "..") + "/Device/CEOtdrMeasEngine/autoanalysis/tests/links/" + name + ".link";
}

// A link of ../shared/analysis-links; a test that reads one fails when it is absent.
std::string SharedLink(const std::string& name)
{
  return win::testing::SharedFile("analysis-links", name + ".link").string();
}

// Another maker's trace, in ../shared/interop.
std::string InteropTrace(const std::string& name) { return win::testing::SharedFile("interop", name).string(); }

// One link, the tree's own or a shared one, scored at the seeds on the paths.
std::vector<TraceScore> ScoreOneLink(const char* link, bool own, std::vector<uint64_t> seeds,
                                     std::vector<AnalysisPath> paths = {AnalysisPath::Desktop, AnalysisPath::Fixed})
{
  ScoreOptions options;
  options.seeds = std::move(seeds);
  options.paths = std::move(paths);
  std::vector<TraceScore> scores;
  std::string error;
  EXPECT_TRUE(ScoreLink(own ? OwnLink(link) : SharedLink(link), options, scores, error)) << error;
  return scores;
}

// One of each: ghosts, a break, a bend and a mechanical splice, APC
// connectors, short-pulse and saturated connectors, launch and receive
// cables, tight bends, an echo of the end, a saturated front, a gainer, a
// noisy break, very clean and very long traces.
const char* const SharedLinks[] = {
    "g08-1550-100ns-ghost-in-fibre",
    "l12-1550-300ns-break",
    "m40-1550-100ns-bend",
    "m60-1550-100ns-apc",
    "s12-1550-30ns-conn",
};
const char* const OwnLinks[] = {
    "f01-1550-100ns-launch-receive", "f04-1550-300ns-bends",     "f11-1550-100ns-gainer-small",
    "f13-1310-300ns-break-noisy",    "f14-1550-100ns-ghost-end", "f16-1550-30ns-saturated-front",
    "f20-1310-100ns-snr-high",       "f21-1550-3us-long",
};

std::vector<TraceScore> ScoreSubset()
{
  ScoreOptions options;
  std::vector<TraceScore> scores;
  std::vector<std::string> links;
  for (const char* l : SharedLinks)
    links.push_back(SharedLink(l));
  for (const char* l : OwnLinks)
    links.push_back(OwnLink(l));
  for (const std::string& l : links) {
    std::string error;
    EXPECT_TRUE(ScoreLink(l, options, scores, error)) << error;
  }
  return scores;
}

// An analysed synthetic trace of the clean demonstration link.
void AnalysedTrace(TSorData& trace, ReferenceSet& truth)
{
  LinkDescription link;
  std::string error;
  ASSERT_TRUE(LoadLinkDescription(SharedLink("m50-1550-100ns-clean"), link, error)) << error;
  const SyntheticTrace synthetic = AcquireSyntheticTrace(link);
  FillSorData(synthetic, 1, 2, trace);
  trace.ComputeLevelRange();
  ASSERT_TRUE(ParseTruth(FormatTruth(synthetic), trace, truth, error)) << error;
  RunAnalysis(trace, AnalysisPath::Fixed);
}

// The fixed path's score of a link at one seed: no false event, and the
// true event at atM found; that event's score (found -1 when it is not).
EventScore FoundOnTheFixedPath(const char* link, bool own, uint64_t seed, double atM)
{
  SCOPED_TRACE(std::string(link) + " seed " + std::to_string(seed) + " at " + std::to_string(atM));
  EventScore found;
  const std::vector<TraceScore> scores = ScoreOneLink(link, own, {seed}, {AnalysisPath::Fixed});
  EXPECT_EQ(scores.size(), 1u);
  if (scores.size() != 1)
    return found;
  bool seen = false;
  for (const EventScore& e : scores[0].events)
    if (e.ref.positionM == atM) {
      seen = true;
      found = e;
      EXPECT_GE(e.found, 0);
    }
  EXPECT_TRUE(seen);
  EXPECT_EQ(scores[0].falsePositives, 0);
  return found;
}

}  // namespace

TEST(AnalysisQuality, SubsetMeetsTheTargetsOnBothPaths)
{
  const std::vector<TraceScore> scores = ScoreSubset();
  ASSERT_EQ(scores.size(), (std::size(SharedLinks) + std::size(OwnLinks)) * 3 * 2);
  std::map<AnalysisPath, ScoreTotals> totals;
  for (const TraceScore& s : scores)
    totals[s.path].Add(s);
  for (const auto& [path, t] : totals) {
    ASSERT_GT(t.recall.counted, 0);
    for (const TargetCheck& c : CheckTargets(t, false))
      EXPECT_TRUE(!c.applies || c.pass) << PathName(path) << ": " << c.name << " is " << c.value << ", target "
                                        << c.limit;
  }
}

// 10 ns connectors close together: the line before each stays in front of
// its rise, and a reflection whose peak lies within the pulse's points is
// no fall; on the fixed path at these seeds the connectors took part of a
// peak into their losses, read as plain events and were pruned.
TEST(AnalysisQuality, ShortPulseConnectorsKeepTheirEventsOnTheFixedPath)
{
  struct Case {
    const char* link;
    bool own;
    uint64_t seed;
  } cases[] = {
      {"s10-1310-10ns-close20", false, 3},
      {"s05-1310-10ns", false, 1},
      {"f03-1550-10ns-patch", true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    const std::vector<TraceScore> scores = ScoreOneLink(c.link, c.own, {c.seed}, {AnalysisPath::Fixed});
    ASSERT_EQ(scores.size(), 1u);
    for (const EventScore& e : scores[0].events) {
      if (!e.counted)
        continue;
      EXPECT_GE(e.found, 0) << e.ref.kind << " at " << e.ref.positionM;
      if (e.found >= 0 && e.lossErrorDb != NoValue && e.ref.kind != "end") {
        EXPECT_LT(std::fabs(e.lossErrorDb), 0.1) << e.ref.kind << " at " << e.ref.positionM;
      }
    }
  }
}

// Splices at the fixed path's 0.05 dB threshold. One read as 0.0497 dB,
// which the table shows as 0.050, was dropped as under the threshold (and
// one of 0.0495 dB was not inserted from its section for the same); a
// 0.06 dB splice beside a 0.04 dB one was dropped once the smaller was
// merged away, because its line then spanned that step too and read 0.036.
TEST(AnalysisQuality, SplicesAtTheLossThresholdAreKeptOnTheFixedPath)
{
  const struct {
    const char* link;
    bool own;
    uint64_t seed;
    double atM;
  } cases[] = {
      {"m80-1310-300ns", false, 1, 2000}, {"m80-1310-300ns", false, 2, 2000},
      {"m80-1310-300ns", false, 5, 2000}, {"l20-1550-1us", false, 1, 10000},
      {"l20-1550-1us", false, 3, 10000},  {"r-small-splices-1310-30ns", true, 2, 1050},
  };
  for (const auto& c : cases) {
    const EventScore e = FoundOnTheFixedPath(c.link, c.own, c.seed, c.atM);
    if (e.found >= 0) {
      EXPECT_LT(std::fabs(e.lossErrorDb), 0.02) << c.link << " seed " << c.seed;
    }
  }
}

// A splice at the loss threshold with a smaller one 200 m off, under the
// threshold: the section's line fitted across the smaller one read the
// splice about 0.01 dB low, and it was dropped; found, the table's lines
// crossed it still and showed 0.039 dB. A plain step that the detection
// had placed 55 m off a splice it did not resolve goes once the splice is
// found in front of it.
TEST(AnalysisQuality, ASpliceBesideASmallerStepIsFoundOnTheFixedPath)
{
  const struct {
    uint64_t seed;
    double atM;
  } cases[] = {{2, 400}, {5, 400}, {4, 1050}, {4, 1500}};
  for (const auto& c : cases) {
    const EventScore e = FoundOnTheFixedPath("r-small-splices-1310-30ns", true, c.seed, c.atM);
    if (e.found >= 0) {
      EXPECT_LT(std::fabs(e.positionErrorM), 1.0) << "seed " << c.seed << " at " << c.atM;
      EXPECT_LT(std::fabs(e.lossErrorDb), 0.006) << "seed " << c.seed << " at " << c.atM;
    }
  }
}

// The section search reads a splice's loss between lines that stop at
// every smaller step on each side, not only at the largest: the 0.08 dB
// splice at 850 m, with a 0.05 and a 0.04 dB splice in front of it, read
// 0.064 dB when only the 0.05 dB one was cut off.
TEST(AnalysisQuality, TheSectionSearchReadsALossBetweenTheSmallerStepsBesideIt)
{
  LinkDescription link;
  std::string error;
  ASSERT_TRUE(LoadLinkDescription(OwnLink("r-small-splices-1310-30ns"), link, error)) << error;
  link.acquisition.seed = 5;
  TSorData trace;
  FillSorData(AcquireSyntheticTrace(link), 1, 2, trace);
  trace.ComputeLevelRange();
  TTH th;
  th.SetFreshMeasurement();
  TAutoAnalyzer analyzer;
  analyzer.AnalyseTrace(&trace, &th);
  const TAutoEvent* splice = nullptr;
  for (int32_t i = 0; i < analyzer.Events.Count(); ++i)
    if (std::fabs(analyzer.Events.At(i)->EventDist - 0.850) < 0.005)
      splice = analyzer.Events.At(i);
  ASSERT_NE(splice, nullptr);
  EXPECT_NEAR(splice->Loss, 0.08, 0.006);
}

// A receiver that clips at half its span: its clipped peaks are runs of
// one code below the fixed saturation level, and were reported as plain
// reflections of -54 dB for a -45 dB connector. A clean 10 ns peak with a
// flat top of equal codes below the trace's highest level stays a
// reflection of its own measured height; the -14 dB end at the top of
// that trace is saturated.
TEST(AnalysisQuality, PeaksClippedBelowTheFixedSaturationLevelAreSaturated)
{
  const struct {
    const char* link;
    bool own;
    bool saturated;
  } cases[] = {
      {"r-end-saturated-tail", true, true},
      {"s05-1310-10ns", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link);
    const std::vector<TraceScore> scores = ScoreOneLink(c.link, c.own, {1, 2, 3, 4, 5});
    int32_t reflections = 0;
    for (const TraceScore& s : scores) {
      SCOPED_TRACE(std::string(PathName(s.path)) + " seed " + std::to_string(s.seed));
      for (const EventScore& e : s.events) {
        if (!e.ref.Reflective() || e.found < 0)
          continue;
        const FoundEvent& f = s.found[static_cast<size_t>(e.found)];
        if (e.ref.saturated) {
          EXPECT_TRUE(e.saturatedAsBound) << e.ref.positionM << " coded " << f.code;
        } else {
          EXPECT_EQ(f.code, '1') << e.ref.positionM;
        }
        reflections += e.ref.saturated == c.saturated ? 1 : 0;
      }
    }
    EXPECT_GE(reflections, 10);
  }
}

// A clipped reflection is shown as a bound: the true reflectance is at least
// the value shown. Raised for the receiver's bandwidth as a whole peak is,
// the clipped -45 dB connector at 10 ns read -44.9 dB.
TEST(AnalysisQuality, AClippedReflectionsBoundLiesAtOrBelowItsReflectance)
{
  const struct {
    const char* link;
    bool own;
  } cases[] = {
      {"r-flat-floor-1310-10ns", true},
      {"f17-1310-10ns-saturated-conn", true},
      {"r-end-saturated-tail", true},
      {"m20-1550-30ns-saturated", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link);
    int32_t clipped = 0;
    for (const TraceScore& s : ScoreOneLink(c.link, c.own, {1, 2, 3, 4, 5})) {
      SCOPED_TRACE(std::string(PathName(s.path)) + " seed " + std::to_string(s.seed));
      for (const EventScore& e : s.events) {
        if (!e.ref.Reflective() || !e.ref.saturated || e.found < 0)
          continue;
        const FoundEvent& f = s.found[static_cast<size_t>(e.found)];
        EXPECT_EQ(f.code, '2') << e.ref.positionM;
        // The table holds thousandths of a dB.
        EXPECT_LE(f.reflectanceDb, e.ref.reflectanceDb + 0.0005) << e.ref.kind << " at " << e.ref.positionM;
        ++clipped;
      }
    }
    EXPECT_GE(clipped, 10);
  }
}

// A noisy 10 ns trace whose launch edge lies within 5 dB of the floor: the
// receiver's rate fell back to the slow one and the -45 dB connector read
// -40.4 dB. Its edge's first points give the rate that its height is
// corrected by, read on the measured points: at seed 1 the detection's
// smoothing had spread the edge over ten points, which gave no rate, and
// the connector and the front read 4.6 and 4.3 dB too strong.
TEST(AnalysisQuality, AReflectionOnANoisyShortPulseTraceReadsItsReflectance)
{
  int32_t checked = 0;
  int32_t fronts = 0;
  for (const TraceScore& s : ScoreOneLink("r-noisy-10ns-reflective-connector", true, {1, 2, 3, 4, 5})) {
    SCOPED_TRACE(std::string(PathName(s.path)) + " seed " + std::to_string(s.seed));
    for (const EventScore& e : s.events) {
      if (!e.ref.Reflective() || e.ref.saturated || e.ref.kind == "end" || e.found < 0)
        continue;
      EXPECT_LT(std::fabs(e.reflectanceErrorDb), 1.0) << e.ref.positionM;
      ++checked;
    }
    if (s.frontReflective && !s.frontSaturated) {
      EXPECT_LT(std::fabs(s.frontReflectanceErrorDb), 1.0);
      ++fronts;
    }
  }
  EXPECT_EQ(checked, 10);
  EXPECT_EQ(fronts, 10);
}

// A noisy 10 ns trace, 2-3 dB over the noise at its events: gains of
// 0.03-0.04 dB and a 0.16 dB step 17 m before the end, which lay inside the
// noise of the lines they stood between, were kept as events (seeds 1-3,
// the last two on both paths).
TEST(AnalysisQuality, StepsInsideTheirLinesNoiseAreNoEvents)
{
  for (const TraceScore& s : ScoreOneLink("r-noisy-10ns-reflective-connector", true, {1, 2, 3, 4, 5})) {
    SCOPED_TRACE(std::string(PathName(s.path)) + " seed " + std::to_string(s.seed));
    EXPECT_EQ(s.falsePositives, 0);
    bool connector = false;
    for (size_t j = 1; j < s.found.size(); ++j)
      connector = connector || std::fabs(s.found[j].positionM - 600) <= s.toleranceM;
    EXPECT_TRUE(connector);
  }
}

// On rippled backscatter at 1 us the steps of the ripple read about 0.05 dB
// while the lines beside them are short. Once their neighbours were merged
// they read 0.014 dB, inside the noise of lines whose points move together,
// yet the fixed path kept one 34 m before its place at 7.87 km (seed 5)
// for its first reading, and showed it under its 0.05 dB threshold.
TEST(AnalysisQuality, ARippleStepKeptByItsFirstReadingIsNoEvent)
{
  for (const TraceScore& s : ScoreOneLink("r-ripple-kept-by-first-reading", true, {1, 2, 3, 4, 5})) {
    SCOPED_TRACE(std::string(PathName(s.path)) + " seed " + std::to_string(s.seed));
    EXPECT_EQ(s.falsePositives, 0);
    for (const EventScore& e : s.events)
      if (e.counted) {
        EXPECT_GE(e.found, 0) << e.ref.kind << " at " << e.ref.positionM;
      }
  }
}

// On rippled backscatter at 1 us the ripple reads as steps of 0.04-0.07 dB
// beside lines a pulse or two long, and on the fixed path nothing judged
// them as the fibre shows such lines' noise: the section search, which
// runs after the end search's pruning, took two behind the connector
// (seed 1: at 14.22 and 14.54 km, shown as 0.003 and -0.040 dB), and the
// pruning kept one 300 m behind the splice (seed 1: -0.048 dB at 17.3 km)
// and others at seeds 3 and 5, counting only the lag-1 correlation of the
// lines' points. The splice is placed up to 25 m off at some seeds: a
// matter of its placing, not of whether a step is there.
TEST(AnalysisQuality, NoRippleStepBesideAShortLineOnTheFixedPath)
{
  for (const TraceScore& s :
       ScoreOneLink("r-ripple-step-beside-short-line", true, {1, 2, 3, 4, 5}, {AnalysisPath::Fixed})) {
    SCOPED_TRACE("seed " + std::to_string(s.seed));
    ASSERT_EQ(s.events.size(), 3u);
    std::vector<bool> seen(s.events.size(), false);
    for (size_t j = 1; j < s.found.size(); ++j) {
      bool near = false;
      for (size_t k = 0; k < s.events.size(); ++k)
        if (std::fabs(s.found[j].positionM - s.events[k].ref.positionM) <= 50) {
          near = true;
          seen[k] = true;
        }
      EXPECT_TRUE(near) << s.found[j].positionM;
    }
    for (size_t k = 0; k < s.events.size(); ++k)
      EXPECT_TRUE(seen[k]) << s.events[k].ref.positionM;
  }
}

// Two splices two pulses apart on rippled backscatter: a line tilted by the
// ripple between them passes for a fibre's only behind a short cord, whose
// end the search looks for; elsewhere the pair was read as one step.
TEST(AnalysisQuality, ARippledSplicePairIsNoCord)
{
  for (const TraceScore& s : ScoreOneLink("r-ripple-splice-pair-2pulse", true, {17})) {
    SCOPED_TRACE(PathName(s.path));
    EXPECT_EQ(s.falsePositives, 0);
    for (const EventScore& e : s.events)
      EXPECT_GE(e.found, 0) << e.ref.kind << " at " << e.ref.positionM;
  }
}

// A step's ramp is fitted with its two lines over all the points around it:
// lines fitted apart, kilometres off, and carried over to the step tilted
// with their own noise and pulled a 1 us splice along, the 0.1 dB one at
// 24 km 12 m late at seed 4 and the 0.05 dB one at 30 km 12 m early at
// seed 1. In dB the pulse's ramp bows by the step's size: fitted straight,
// every 1 us splice of the clean link lay one point late.
TEST(AnalysisQuality, ALongPulseStepIsPlacedWithTheLinesBesideIt)
{
  const struct {
    const char* link;
    bool own;
    uint64_t seed;
    AnalysisPath path;
    double atM;
  } cases[] = {
      {"r-long-pulse-splice-position", true, 4, AnalysisPath::Fixed, 24000},
      {"r-long-pulse-splice-position", true, 4, AnalysisPath::Desktop, 24000},
      {"r-long-pulse-splice-position", true, 1, AnalysisPath::Desktop, 30000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.link) + " seed " + std::to_string(c.seed) + " " + PathName(c.path));
    const std::vector<TraceScore> scores = ScoreOneLink(c.link, c.own, {c.seed}, {c.path});
    ASSERT_EQ(scores.size(), 1u);
    EXPECT_EQ(scores[0].falsePositives, 0);
    bool placed = false;
    for (size_t j = 1; j < scores[0].found.size(); ++j)
      placed = placed || std::fabs(scores[0].found[j].positionM - c.atM) <= scores[0].toleranceM;
    EXPECT_TRUE(placed) << c.atM;
  }
  for (const TraceScore& s : ScoreOneLink("l20-1550-1us-lt050", true, {1, 2, 3, 4, 5})) {
    SCOPED_TRACE(std::string(PathName(s.path)) + " seed " + std::to_string(s.seed));
    for (const EventScore& e : s.events)
      if (e.ref.kind == "splice") {
        EXPECT_GE(e.found, 0) << e.ref.positionM;
        EXPECT_LT(std::fabs(e.positionErrorM), s.spacingM / 2) << e.ref.positionM;
      }
  }
}

// The desktop path judged the steps it reports against a quarter of the
// detection threshold, never the trace's own loss threshold: with the file's
// 0.200 dB it listed the 0.1 and 0.05 dB splices of the 1 us link, and on
// rippled backscatter the ripple's own steps of a few hundredths of a dB
// (1-3 a trace). Those are left out now; the lines beside them still stop
// short of them, so what is reported keeps its loss. A step read under the
// threshold by less than the noise of its lines stays: on ripple, whose
// neighbouring points move together, the 0.2 dB splice of the ladder read
// 0.183-0.195 dB, and taken for independent points that noise left it out
// at seeds 1, 3, 4 and 5.
TEST(AnalysisQuality, TheDesktopTableLeavesOutStepsUnderTheFilesLossThreshold)
{
  const struct {
    const char* link;
    bool own;
  } cases[] = {
      {"l20-1550-1us", false},
      {"r-ripple-under-loss-threshold", true},
      {"r-ripple-splice-at-threshold", true},
  };
  for (const auto& c : cases)
    for (const TraceScore& s : ScoreOneLink(c.link, c.own, {1, 2, 3, 4, 5}, {AnalysisPath::Desktop})) {
      SCOPED_TRACE(std::string(c.link) + " seed " + std::to_string(s.seed));
      EXPECT_EQ(s.falsePositives, 0);
      for (const EventScore& e : s.events) {
        if (e.counted) {
          EXPECT_GE(e.found, 0) << e.ref.positionM;
          if (e.found >= 0 && !e.ref.terminal) {
            EXPECT_LT(std::fabs(e.lossErrorDb), 0.03) << e.ref.positionM;
          }
        } else if (!e.ref.terminal && !e.ref.Reflective()) {
          EXPECT_LT(e.found, 0) << e.ref.kind << " of " << e.ref.stepDb << " dB at " << e.ref.positionM;
        }
      }
    }
}

// A splice inside the recovery tail of a saturated connector: the trace
// settles onto the fibre only behind it, so the connector is measured with
// the splice, and the splice against the tail before it. The table showed
// the connector with both losses and the splice with the tail's fall on
// top (0.6 and 0.5 dB for 0.4 and 0.2; 0.7 and 0.22 for 0.5 and 0.2); the
// splice now keeps its loss measured under the tail and the connector the
// rest.
TEST(AnalysisQuality, ASpliceInARecoveryTailAndTheConnectorBeforeItEachShowTheirOwnLoss)
{
  const struct {
    const char* link;
    bool own;
    std::vector<uint64_t> seeds;
  } cases[] = {
      {"m20-1550-30ns-saturated", false, {1, 2, 3, 4, 5}},
      {"f17-1310-10ns-saturated-conn", true, {1, 2, 3, 4, 5}},
  };
  // The fixed path's 0.05 dB threshold shows the splice at every seed.
  for (const auto& c : cases)
    for (const TraceScore& s : ScoreOneLink(c.link, c.own, c.seeds, {AnalysisPath::Fixed})) {
      SCOPED_TRACE(std::string(c.link) + " " + PathName(s.path) + " seed " + std::to_string(s.seed));
      int32_t measured = 0;
      for (const EventScore& e : s.events)
        if ((e.ref.kind == "connector" || e.ref.kind == "splice") && e.found >= 0) {
          EXPECT_LT(std::fabs(e.lossErrorDb), 0.05) << e.ref.kind << " at " << e.ref.positionM;
          ++measured;
        }
      EXPECT_EQ(measured, 2);
    }
}

// A gainer's two lines meet the top and the bottom of the points around it
// at the event, so its drop passes their level range by what the lines
// fall over the gap: the guard against lines carried far out took it for
// no step, and at seeds 2, 3 and 5 the -0.55 dB gainer was shown as a
// reflection of -65 dB losing nothing.
TEST(AnalysisQuality, AGainerKeepsItsGain)
{
  for (const TraceScore& s : ScoreOneLink("m30-1310-100ns-gainer", false, {1, 2, 3, 4, 5})) {
    SCOPED_TRACE(std::string(PathName(s.path)) + " seed " + std::to_string(s.seed));
    for (const EventScore& e : s.events)
      if (e.ref.stepDb < 0) {
        ASSERT_GE(e.found, 0);
        EXPECT_LT(std::fabs(e.lossErrorDb), 0.05);
        EXPECT_EQ(s.found[static_cast<size_t>(e.found)].code, '0');
      }
  }
}

// The section searches behind an event placed a pulse early, or close
// behind a reflection, started their line on that event's own fall:
// tilted, it showed a gain of 0.05 dB 7 m behind the 0.15 dB splice of this
// link (seeds 3, 4, 9, 11, 19 on the fixed path; the splice read -0.009 dB
// at seed 3), or cut the line after a connector to its first 6 m, which
// read the 0.2 dB connector as a gain of 0.38 dB (seed 9, both paths).
TEST(AnalysisQuality, NoStepOnTheFallOfTheEventBeforeIt)
{
  for (const TraceScore& s : ScoreOneLink("f03-1550-10ns-patch", true, {3, 4, 9})) {
    SCOPED_TRACE(std::string(PathName(s.path)) + " seed " + std::to_string(s.seed));
    if (s.path == AnalysisPath::Fixed) {
      EXPECT_EQ(s.found.size(), s.events.size() + 1) << "one event found for each, and the front";
    }
    for (const EventScore& e : s.events) {
      ASSERT_GE(e.found, 0) << e.ref.positionM;
      if (e.ref.kind != "end") {
        EXPECT_LT(std::fabs(e.lossErrorDb), e.ref.kind == "splice" ? 0.03 : 0.1) << e.ref.positionM;
      }
    }
  }
}

// Noise that grows as the backscatter nears the floor is no noisy tail:
// taken for one, the section between the 30 km connector and the 0.4 dB
// splice 10 km before the end got a line over its last pulse only, the
// connector read up to 0.73 dB at the detection and the splice, read
// 0.09 dB, went as noise (seeds 3, 11, 16, 19 of this link, both paths).
// At seed 11 the fixed path then split it into a gain and a loss 0.1 km
// apart: the look before it had the splice's fall in its windows after it.
TEST(AnalysisQuality, FallingSignalToNoiseIsNoNoisyTail)
{
  for (const TraceScore& s : ScoreOneLink("f18-1550-1us-snr-low", true, {3, 11, 16, 19})) {
    SCOPED_TRACE(std::string(PathName(s.path)) + " seed " + std::to_string(s.seed));
    for (const EventScore& e : s.events)
      if (e.ref.kind == "splice" || e.ref.kind == "connector") {
        ASSERT_GE(e.found, 0) << e.ref.positionM;
        EXPECT_LT(std::fabs(e.lossErrorDb), 0.05) << e.ref.positionM;
      }
  }
}

// A splice a pulse or a little more before a reflection: its fall ends at
// the reflection's foot, too close for the windows of the section search.
// It was lumped into the connector (0.6 dB), and on the fixed path the look
// before it, its windows reaching onto the fall, showed a gain of 0.18 dB
// 23 m before it. Where the few points between the fall and the foot give
// the table no line to read the step on (a 10 ns pulse 2 m before the
// connector), the two stay one event rather than show a wrong loss.
TEST(AnalysisQuality, ASpliceClosePastAReflectionsFootIsItsOwnEvent)
{
  const struct {
    const char* link;
    bool split;
  } cases[] = {{"f06-1550-100ns-pair-1pulse", true}, {"f27-1550-10ns-pair-tight", false}};
  for (const auto& c : cases)
    for (const TraceScore& s : ScoreOneLink(c.link, true, {1, 2, 3, 4, 5})) {
      SCOPED_TRACE(std::string(c.link) + " " + PathName(s.path) + " seed " + std::to_string(s.seed));
      EXPECT_EQ(s.falsePositives, 0);
      ASSERT_GE(s.events.size(), 2u);
      const EventScore& splice = s.events[0];
      const EventScore& connector = s.events[1];
      ASSERT_EQ(splice.ref.kind, "splice");
      ASSERT_GE(connector.found, 0);
      if (c.split) {
        ASSERT_GE(splice.found, 0);
        EXPECT_LT(std::fabs(splice.lossErrorDb), 0.03);
        EXPECT_LT(std::fabs(connector.lossErrorDb), 0.03);
      } else if (splice.found >= 0) {
        EXPECT_LT(std::fabs(splice.lossErrorDb), 0.05) << "a split, then with the splice's own loss";
      }
    }
}

// Behind a weak front reflection, a plateau 2 dB over the backscatter, the
// launch edge runs on into the fibre and the receiver's rise read off it
// is 735 ns: the ramps fitted to place the steps were twice the pulse and
// put the 0.2 dB splice 74 m early. Behind the -50 dB connector the end
// candidate the filter put in the noise past the end was dropped with the
// fibre that runs on to the real end, which was lost with everything after
// the connector; the desktop path then kept an end in that noise. The
// splice 110 m before the connector lies in its dead zone and stays part
// of it, without the gain the fixed path showed before it.
TEST(AnalysisQuality, ALongPulseLinkBehindAWeakFrontKeepsItsFarEvents)
{
  for (const TraceScore& s : ScoreOneLink("f26-1550-1us-weak-front", true, {1, 2, 3, 4, 5})) {
    SCOPED_TRACE(std::string(PathName(s.path)) + " seed " + std::to_string(s.seed));
    EXPECT_EQ(s.falsePositives, 0);
    EXPECT_TRUE(s.endFound) << s.endErrorM;
    EXPECT_TRUE(s.endCodedRight);
    for (const EventScore& e : s.events)
      if (e.ref.positionM > 9000 && e.ref.kind == "splice") {
        ASSERT_GE(e.found, 0);
        EXPECT_LE(std::fabs(e.positionErrorM), 4.0);
        EXPECT_LT(std::fabs(e.lossErrorDb), 0.02);
      }
  }
}

// A trace without noise falls from the fibre straight into a run of one
// code after its end. That run was taken for a region stored after the
// noise and left out, and the floor was read on the fibre before the end:
// the fibre "ended" at 33 m with 28.7 dB and nothing else was found.
TEST(AnalysisQuality, ATraceWithoutNoiseFindsItsEvents)
{
  for (const TraceScore& s : ScoreOneLink("f28-1550-100ns-noiseless", true, {1}, {AnalysisPath::Fixed})) {
    EXPECT_EQ(s.falsePositives, 0);
    EXPECT_TRUE(s.endFound) << s.endErrorM;
    for (const EventScore& e : s.events) {
      ASSERT_GE(e.found, 0) << e.ref.positionM;
      EXPECT_LE(std::fabs(e.positionErrorM), 1.0) << e.ref.positionM;
      if (e.ref.kind != "end") {
        EXPECT_LT(std::fabs(e.lossErrorDb), 0.01) << e.ref.positionM;
      }
    }
  }
}

// The floor read over the last points, after the end: with more of them
// below zero than above, the window is carried back until the signs
// balance, which in plain noise may wander thousands of points, up to the
// end's reflection. The point that stopped it was taken in and read the
// floor 12 dB high: at seeds 18 and 20 of this link the fixed path lost the
// -45 dB connector and the 0.2 dB splice and showed a gain at 1.1 km.
TEST(AnalysisQuality, TheFloorAfterTheEndIsReadOnNoiseOnly)
{
  ScoreOptions options;
  options.seeds = {18, 20};
  std::vector<TraceScore> scores;
  std::string error;
  ASSERT_TRUE(ScoreLink(win::testing::SharedFile("analysis-repro", "r-flat-floor-1310-10ns.link").string(), options,
                        scores, error))
      << error;
  ASSERT_EQ(scores.size(), 4u);
  for (const TraceScore& s : scores) {
    SCOPED_TRACE(std::string(PathName(s.path)) + " seed " + std::to_string(s.seed));
    EXPECT_EQ(s.falsePositives, 0);
    for (const EventScore& e : s.events)
      if (e.counted) {
        EXPECT_GE(e.found, 0) << e.ref.positionM;
      }
  }
}

// Two events two pulses apart. Two splices: the second lies too close behind
// the first for a whole window in front of it, and the end's line, which
// once started at the end itself when no tail was known, stops at it. Two
// reflective connectors: the second's line, pushed a metre per dB of the
// first's peak, once ran backwards and the connector was dropped. Every
// event is found, the splices with their own losses.
TEST(AnalysisQuality, EventsTwoPulsesApartAreBothFound)
{
  for (const char* link : {"f07-1550-300ns-pair-2pulse", "f09-1550-30ns-pair-reflective"}) {
    SCOPED_TRACE(link);
    ScoreOptions options;
    std::vector<TraceScore> scores;
    std::string error;
    ASSERT_TRUE(ScoreLink(OwnLink(link), options, scores, error)) << error;
    ASSERT_EQ(scores.size(), 6u);
    for (const TraceScore& s : scores) {
      SCOPED_TRACE(std::string(PathName(s.path)) + " seed " + std::to_string(s.seed));
      EXPECT_EQ(s.falsePositives, 0);
      for (const EventScore& e : s.events) {
        EXPECT_GE(e.found, 0) << e.ref.kind << " at " << e.ref.positionM;
        if (e.found >= 0 && e.ref.kind == "splice") {
          EXPECT_LT(std::fabs(e.lossErrorDb), 0.05) << e.ref.positionM;
        }
      }
    }
  }
}

// A splice 50 and 100 m behind a connector that saturates the receiver,
// inside its recovery tail: it is found where it is, the connector and the
// splice measured with the fibre's line behind the tail (the connector's
// loss holds the splice's, as before it was found).
TEST(AnalysisQuality, ASpliceInsideARecoveryTailIsFound)
{
  struct Case {
    const char* link;
    bool own;
  } cases[] = {{"m20-1550-30ns-saturated", false}, {"f17-1310-10ns-saturated-conn", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    const std::vector<TraceScore> scores = ScoreOneLink(c.link, c.own, {1, 2, 3}, {AnalysisPath::Fixed});
    ASSERT_EQ(scores.size(), 3u);
    for (const TraceScore& s : scores) {
      SCOPED_TRACE(s.seed);
      EXPECT_EQ(s.falsePositives, 0);
      for (const EventScore& e : s.events) {
        EXPECT_GE(e.found, 0) << e.ref.kind << " at " << e.ref.positionM;
        if (e.found >= 0 && e.ref.kind != "end") {
          EXPECT_LT(std::fabs(e.lossErrorDb), 0.35) << e.ref.kind << " at " << e.ref.positionM;
        }
      }
    }
  }
}

// The scorer itself: a found event that is removed is a miss, one that is
// added where nothing is a false event, and one that is moved beyond the
// tolerance is both.
TEST(AnalysisQuality, ScorerCountsMissesAndFalseEvents)
{
  TSorData trace;
  ReferenceSet truth;
  ASSERT_NO_FATAL_FAILURE(AnalysedTrace(trace, truth));
  const TraceScore clean = ScoreAnalysedTrace(trace, truth);
  ASSERT_EQ(clean.events.size(), 3u);
  for (const EventScore& e : clean.events)
    EXPECT_GE(e.found, 0) << e.ref.kind << " at " << e.ref.positionM;
  EXPECT_EQ(clean.falsePositives, 0);
  EXPECT_TRUE(clean.endFound);

  // Move the splice (2 km) by 50 m: it is missed, and the moved one stands for nothing.
  TSorBlockKeyEvents1E& splice = *trace.KeyEvents->Events.At(1);
  ASSERT_NEAR(trace.TimeToDistance(splice.EPT), 2.0, 0.01);
  splice.EPT = static_cast<int32_t>(trace.DistanceToTime(2.05));
  const TraceScore moved = ScoreAnalysedTrace(trace, truth);
  EXPECT_EQ(moved.events[0].found, -1);
  EXPECT_EQ(moved.events[1].found, 2);
  EXPECT_EQ(moved.falsePositives, 1);

  // A trace scored against the events stored in it scores perfectly.
  splice.EPT = static_cast<int32_t>(trace.DistanceToTime(2.0));
  const ReferenceSet stored = ReferenceFromStoredEvents(trace, "self");
  ASSERT_EQ(stored.events.size(), 3u);
  const TraceScore self = ScoreAnalysedTrace(trace, stored);
  for (const EventScore& e : self.events) {
    EXPECT_GE(e.found, 0);
    EXPECT_DOUBLE_EQ(e.positionErrorM, 0.0);
  }
  EXPECT_EQ(self.falsePositives, 0);
}

// Traces of other makers are scored against the events stored in them.
TEST(AnalysisQuality, OtherMakersTracesAreScoredAgainstTheirEvents)
{
  ScoreOptions options;
  options.paths = {AnalysisPath::Desktop};
  std::vector<TraceScore> scores;
  std::string error;
  ASSERT_TRUE(ScoreTraceFile(InteropTrace("example3-anritsu-accessmastermt9085.sor"), options, scores, error)) << error;
  ASSERT_EQ(scores.size(), 1u);
  EXPECT_TRUE(scores[0].fromMaker);
  EXPECT_GE(scores[0].events.size(), 2u);
  int32_t found = 0;
  for (const EventScore& e : scores[0].events)
    found += e.found >= 0 ? 1 : 0;
  EXPECT_EQ(found, static_cast<int32_t>(scores[0].events.size()));
}

// A 1 us trace of a slow receiver: the -51.5 dB reflection is placed at the
// foot of its rise, where the eye sees it leave the fibre, not a tenth of its
// height up; a step's start lies half the pulse and half the receiver's rise
// before its half-way point, not half the pulse alone.
TEST(AnalysisQuality, ASlowReceiversEventsStartWhereTheirEdgesDo)
{
  ScoreOptions options;
  options.paths = {AnalysisPath::Desktop};
  std::vector<TraceScore> scores;
  std::string error;
  ASSERT_TRUE(ScoreTraceFile(InteropTrace("demo_ab.sor"), options, scores, error)) << error;
  ASSERT_EQ(scores.size(), 1u);
  int32_t checked = 0;
  for (const EventScore& e : scores[0].events) {
    // The reflection near 25.35 km and the splice near 38.05 km.
    if (std::fabs(e.ref.positionM - 25351) > 100 && std::fabs(e.ref.positionM - 38047) > 100)
      continue;
    ++checked;
    EXPECT_GE(e.found, 0) << e.ref.positionM;
    if (e.found >= 0) {
      EXPECT_LT(std::fabs(e.positionErrorM), scores[0].toleranceM) << e.ref.positionM;
    }
  }
  EXPECT_EQ(checked, 2);
}

// Traces that once went wrong, at seeds 1 to 5 on both paths: every event
// that stands out of the noise is found, nothing is invented, and the end
// is where the fibre ends, coded as its loss says. A receiver's recovery
// tail behind a saturated end put the end in the noise and the real end as
// a gain; echoes beyond a strong end put it on the echo at twice the
// length; a flat run of one code after the end made the floor -4.5 dB and
// the fibre 7 m long; a user origin on a launch cable: nothing before it;
// a splice 25 m behind a connector at 10 ns; splices closer together than
// a 350 m user offset on rippled backscatter, each of whose section lines
// started one offset too late behind the event before it (and the same
// link without the offset); an end on a receiver's recovery tail with a
// connector's echo on that tail, which put the end on the echo; a trace
// that starts clipped on a front connector's recovery tail, whose fall was
// read as a 7 dB event 8 m behind the front; a clipped end that was the
// search's only candidate, reported twice at the same place.
TEST(AnalysisQuality, FormerFaultsStayMended)
{
  const char* const links[] = {
      "r-end-saturated-tail",
      "r-end-ghosts-after-end",
      "r-flat-floor-1310-10ns",
      "r-user-offset-launch-cable",
      "r-close-splice-after-connector-10ns",
      "r-measure-end-code",
      "r-user-offset-close-splices",
      "r-user-offset-close-splices-control",
      "r-end-echo-on-tail",
      "r-front-recovery-tail",
      "r-end-only-candidate",
  };
  for (const char* link : links) {
    SCOPED_TRACE(link);
    ScoreOptions options;
    options.seeds = {1, 2, 3, 4, 5};
    std::vector<TraceScore> scores;
    std::string error;
    ASSERT_TRUE(ScoreLink(OwnLink(link), options, scores, error)) << error;
    ASSERT_EQ(scores.size(), 10u);
    for (const TraceScore& s : scores) {
      SCOPED_TRACE(std::string(PathName(s.path)) + " seed " + std::to_string(s.seed));
      EXPECT_EQ(s.falsePositives, 0);
      for (const EventScore& e : s.events)
        if (e.counted) {
          EXPECT_GE(e.found, 0) << e.ref.kind << " at " << e.ref.positionM;
        }
      EXPECT_TRUE(s.endFound) << s.endErrorM;
      EXPECT_TRUE(s.endCodedRight);
    }
  }
}

// A launch the candidate search did not see because the trace starts
// clipped: its record reaches over the receiver's recovery tail, so the
// tail's fall is no loss of the link.
TEST(AnalysisQuality, AFrontsRecoveryTailIsNoLossOfTheLink)
{
  for (const TraceScore& s : ScoreOneLink("r-front-recovery-tail", true, {1, 2, 3, 4, 5})) {
    SCOPED_TRACE(std::string(PathName(s.path)) + " seed " + std::to_string(s.seed));
    ASSERT_GE(s.found.size(), 2u);
    EXPECT_GT(s.found[1].positionM, 100.0);
    EXPECT_LT(std::fabs(s.endToEndErrorDb), 0.3);
  }
}

// A connector that clips the receiver, whose recovery holds the trace up
// for 8 m and lets it fall for 12 m more: the level behind its record's
// end stood so far above its line that it was taken for a gainer's step,
// placed on the tail's fall 8.6 m behind the connector and reported as an
// unsaturated -67 dB reflection. It stays on its rise, reported clipped.
TEST(AnalysisQuality, AConnectorsRecoveryTailIsNoStepOfItsOwn)
{
  for (const TraceScore& s : ScoreOneLink("r-front-recovery-tail", true, {1, 2, 3, 4, 5})) {
    SCOPED_TRACE(std::string(PathName(s.path)) + " seed " + std::to_string(s.seed));
    bool seen = false;
    for (const EventScore& e : s.events)
      if (e.ref.positionM == 1500) {
        seen = true;
        ASSERT_GE(e.found, 0);
        EXPECT_LT(std::fabs(e.positionErrorM), 1.0);
        EXPECT_TRUE(e.saturatedAsBound);
      }
    EXPECT_TRUE(seen);
  }
}

// A 0.2 dB splice in a saturated connector's recovery tail, on the desktop
// path with the file's 0.200 dB threshold: 100 m behind a -25 dB connector
// at 30 ns it read 0.198 and 0.196 dB (seeds 2 and 4; the reading scatters
// by 0.005 dB) and was not kept as a step, so the connector carried both
// losses, 0.598 dB for 0.4; 50 m behind a -30 dB one at 10 ns it read 0.187
// dB (seed 3, scatter 0.007 dB), its noise counted as the tail's
// differences over a pulse, not the two-pulse drop it is read as.
TEST(AnalysisQuality, ASpliceAtTheThresholdInAConnectorsTailKeepsItsLossApart)
{
  const struct {
    const char* link;
    bool own;
  } cases[] = {{"m20-1550-30ns-saturated", false}, {"f17-1310-10ns-saturated-conn", true}};
  for (const auto& c : cases)
    for (const TraceScore& s : ScoreOneLink(c.link, c.own, {1, 2, 3, 4, 5}, {AnalysisPath::Desktop})) {
      SCOPED_TRACE(std::string(c.link) + " seed " + std::to_string(s.seed));
      EXPECT_EQ(s.falsePositives, 0);
      for (const EventScore& e : s.events) {
        EXPECT_GE(e.found, 0) << e.ref.kind << " at " << e.ref.positionM;
        if (e.found >= 0 && !e.ref.terminal) {
          EXPECT_LT(std::fabs(e.lossErrorDb), 0.02) << e.ref.kind << " at " << e.ref.positionM;
        }
      }
    }
}

// A splice in a connector's recovery tail on rippled backscatter: the
// tail search's parabolas ring beside the splice, and at seed 3 a look
// 6.7 m behind it read a gain of 0.265 dB off the splice's own edge, larger
// than the splice's look; the connector then carried 0.858 dB for 0.4. No
// event in the tail reads a gain, and the connector carries at most the
// splice beside its own loss. The ripple's differences elsewhere in the
// tail (0.04-0.06 dB) held the splice under five times them at every seed;
// at seeds 1, 3 and 8 it stands four times above them and is found.
TEST(AnalysisQuality, ASplicesRingingInARippledTailIsNoGain)
{
  for (const TraceScore& s : ScoreOneLink("r-rippled-splice-in-connector-tail", true, {1, 2, 3, 4, 5})) {
    SCOPED_TRACE(std::string(PathName(s.path)) + " seed " + std::to_string(s.seed));
    EXPECT_EQ(s.falsePositives, 0);
    for (const FoundEvent& f : s.found) {
      if (!f.end && f.positionM > 0) {
        EXPECT_GE(f.lossDb, 0) << f.positionM;
      }
    }
    for (const EventScore& e : s.events)
      if (e.ref.positionM == 800) {
        ASSERT_GE(e.found, 0);
        EXPECT_LT(e.lossErrorDb, 0.22);
      }
  }
  for (const TraceScore& s : ScoreOneLink("r-rippled-splice-in-connector-tail", true, {1, 3, 8})) {
    SCOPED_TRACE(std::string(PathName(s.path)) + " seed " + std::to_string(s.seed));
    for (const EventScore& e : s.events) {
      EXPECT_GE(e.found, 0) << e.ref.positionM;
      if (e.found >= 0 && !e.ref.terminal) {
        EXPECT_LT(std::fabs(e.lossErrorDb), 0.04) << e.ref.positionM;
      }
    }
  }
}

// The event before the end on the fixed path: its line to the end ran over
// a 0.05 dB splice the end search dropped under the threshold half way
// along it, and read the 0.1 dB splice 0.010 / 0.016 dB low at seeds 1 and
// 3. (At seed 5 the smaller splice gives no candidate at all: nothing marks
// it.)
TEST(AnalysisQuality, TheEventBeforeTheEndIsReadShortOfADroppedLoss)
{
  for (const TraceScore& s : ScoreOneLink("r-long-pulse-splice-position", true, {1, 2, 3, 4}, {AnalysisPath::Fixed})) {
    SCOPED_TRACE("seed " + std::to_string(s.seed));
    bool seen = false;
    for (const EventScore& e : s.events)
      if (e.ref.positionM == 24000) {
        seen = true;
        ASSERT_GE(e.found, 0);
        EXPECT_LT(std::fabs(e.lossErrorDb), 0.008);
      }
    EXPECT_TRUE(seen);
  }
}

// Small splices on rippled backscatter: the section search tried only the
// largest look of a section, a ripple's or the splice's own inflated by the
// ripple, and gave up when it was no step; the true step ranked lower. And
// where the ripple's looks in the section's windows stood as high as the
// splice's (0.07 dB read 0.058 against a spread of 0.026), the longer
// windows tried after them average the ripple down; the step is measured
// on them too (the short windows read 0.033 of a 0.071 dB step at seed 3).
TEST(AnalysisQuality, TheSectionSearchTriesTheSmallerLooksOnRippledBackscatter)
{
  const struct {
    uint64_t seed;
    double atM;
  } cases[] = {{2, 1940}, {4, 1660}, {5, 1940}, {2, 1240}, {3, 1240}, {4, 900}, {4, 1240}, {4, 1940}, {5, 1240}};
  for (const auto& c : cases)
    for (const TraceScore& s : ScoreOneLink("r-rippled-small-splices", true, {c.seed})) {
      SCOPED_TRACE(std::string(PathName(s.path)) + " seed " + std::to_string(s.seed));
      EXPECT_EQ(s.falsePositives, 0);
      bool seen = false;
      for (const EventScore& e : s.events)
        if (e.ref.positionM == c.atM) {
          seen = true;
          EXPECT_GE(e.found, 0) << c.atM;
        }
      EXPECT_TRUE(seen) << c.atM;
    }
}

// On rippled backscatter (0.02 dB over 25 m) at 1 us the ramp fitted to a
// 0.2-0.3 dB splice slid with the ripple 12-14 m off its place (fixed path,
// seeds 1, 3, 4 and 5), counted once missed and once false; the ramp's
// corners, which the slow ripple does not make, hold it where the trace
// shows it. The desktop path, whose lines beside a splice were still cut
// short by ripple steps it leaves out later, placed the 4 km splice on its
// half-way crossing 17.7 m early at seed 3. The 0.2 dB splices it misses
// read under its 0.200 dB threshold.
TEST(AnalysisQuality, ASpliceOnRippledBackscatterLiesOnItsRampsCorners)
{
  for (const TraceScore& s : ScoreOneLink("r-rippled-splice-corners", true, {1, 2, 3, 4, 5})) {
    SCOPED_TRACE(std::string(PathName(s.path)) + " seed " + std::to_string(s.seed));
    if (s.path == AnalysisPath::Desktop) {
      EXPECT_EQ(s.falsePositives, 0);
      continue;
    }
    for (const EventScore& e : s.events)
      if (e.ref.kind == "splice") {
        EXPECT_GE(e.found, 0) << e.ref.positionM;
      }
  }
}

// On rippled backscatter the detection may cut the lead-in of a splice
// that a weak connector follows within its dead zone a few pulses early
// (7.7 km for a splice at 8 km, seeds 2-5): the reflection's search around
// that point never reached the connector, and the splice's ramp, fitted
// over both, put the record 86 m behind the connector's edge, on its fall.
// Where the ramp puts the record, the connector's edge is found again.
TEST(AnalysisQuality, AWeakConnectorBehindARippledSpliceStaysOnItsEdge)
{
  for (const TraceScore& s : ScoreOneLink("r-rippled-weak-connector", true, {1, 2, 3, 4, 5})) {
    SCOPED_TRACE(std::string(PathName(s.path)) + " seed " + std::to_string(s.seed));
    bool seen = false;
    for (const EventScore& e : s.events)
      if (e.ref.kind == "connector") {
        seen = true;
        EXPECT_GE(e.found, 0);
        if (e.found >= 0) {
          EXPECT_LT(std::fabs(e.positionErrorM), 2.0);
        }
      }
    EXPECT_TRUE(seen);
  }
}

// What that second look takes for a reflection must lie on the ramp the
// fit placed: a 0.3 dB splice fitted far from where the detection put it
// (fixed path, seed 15) stood beside a ripple's bump that passes the fixed
// path's low reflection threshold, and went 152 m early to its foot. (The
// desktop path reads both splices as one there.)
TEST(AnalysisQuality, ARippleBumpBesideAFittedSpliceDoesNotMoveIt)
{
  for (const TraceScore& s : ScoreOneLink("r-rippled-close-splices", true, {15})) {
    if (s.path != AnalysisPath::Fixed)
      continue;
    SCOPED_TRACE(std::string(PathName(s.path)) + " seed " + std::to_string(s.seed));
    for (const EventScore& e : s.events)
      if (e.ref.positionM == 10000) {
        EXPECT_GE(e.found, 0);
      }
  }
}

// A step a few pulses behind a connector, at the end of a short cord of
// higher backscatter: the section search's start settled behind the step,
// the step was missed and the connector carried the sum. Both now read
// their own steps. A 0.5 dB step four pulses behind a connector: at seed 4
// the noise drew the settling out by four points, and the level read for
// the cord fell on the step's own fall. A 0.4 dB step under four pulses
// behind the connector at the user's origin, on rippled backscatter: the
// smoothed levels draw its fall out over three pulses, and the cord's line
// of five metres tilts by its noise past a fibre's slope.
TEST(AnalysisQuality, AStepInAConnectorsShoulderIsItsOwnEvent)
{
  for (const char* link : {"r-step-in-connector-shoulder", "r-cord-behind-origin-connector"})
    for (const TraceScore& s : ScoreOneLink(link, true, {1, 2, 3, 4, 5})) {
      SCOPED_TRACE(std::string(link) + " " + PathName(s.path) + " seed " + std::to_string(s.seed));
      EXPECT_EQ(s.falsePositives, 0);
      for (const EventScore& e : s.events) {
        EXPECT_GE(e.found, 0) << e.ref.kind << " at " << e.ref.positionM;
        if (e.found >= 0 && !e.ref.terminal) {
          EXPECT_LT(std::fabs(e.lossErrorDb), 0.05) << e.ref.kind << " at " << e.ref.positionM;
        }
      }
    }
}

// A user origin on a launch cable's connector: the stored table starts at
// the origin, and no stored time (event, marker or landmark) is negative,
// which other readers take as unsigned.
TEST(AnalysisQuality, NothingIsStoredBeforeTheUserOrigin)
{
  LinkDescription link;
  std::string error;
  ASSERT_TRUE(LoadLinkDescription(OwnLink("r-user-offset-launch-cable"), link, error)) << error;
  TSorData trace;
  FillSorData(AcquireSyntheticTrace(link), 1, 2, trace);
  trace.ComputeLevelRange();
  ASSERT_GT(trace.GeneralParameters->UO, 7000);
  RunAnalysis(trace, AnalysisPath::Desktop);
  TSorFile out("m");
  trace.Write(out);
  TSorFile in("m");
  in.LoadBuffer(out.GetBufferSize(), out.GetBuffer());
  in.Seek(0);
  TSorData read;
  read.Read(in);
  read.UndoReadAdjustments();  // the times as the file holds them
  const TSorBlockKeyEvents& k = *read.KeyEvents;
  ASSERT_EQ(k.TNKE, 3);
  EXPECT_EQ(k.Events.At(0)->EPT, 0);
  EXPECT_NE(k.Events.At(0)->EC.c_str()[0], '0');  // the launch connector at the origin
  for (int32_t i = 0; i < k.TNKE; ++i) {
    const TSorBlockKeyEvents1E& e = *k.Events.At(i);
    for (int32_t t : {e.EPT, e.ML0, e.ML1, e.ML2, e.ML3, e.ML4})
      EXPECT_GE(t, 0) << "event " << i + 1;
  }
  EXPECT_GE(k.ELMP1, 0);
  EXPECT_GE(k.ELMP2, 0);
}

// The echo of a strong connector inside the fibre: reported, if at all, as
// the echo it is, with no loss of its own; it once lost the connector's
// 0.5 dB a second time.
TEST(AnalysisQuality, AnEchoInTheFibreLosesNothing)
{
  ScoreOptions options;
  options.seeds = {1, 2, 3, 4, 5};
  std::vector<TraceScore> scores;
  std::string error;
  ASSERT_TRUE(ScoreLink(SharedLink("g08-1550-100ns-ghost-in-fibre"), options, scores, error)) << error;
  int32_t echoes = 0;
  for (const TraceScore& s : scores) {
    SCOPED_TRACE(std::string(PathName(s.path)) + " seed " + std::to_string(s.seed));
    EXPECT_EQ(s.falsePositives, 0);
    for (const FoundEvent& f : s.found)
      if (std::fabs(f.positionM - 3000.0) < s.toleranceM) {
        ++echoes;
        EXPECT_TRUE(f.markedDoubled);
        EXPECT_LT(std::fabs(f.lossDb), 0.05);
      }
  }
  EXPECT_GT(echoes, 0);
}

// Small and noisy events where they are, at seeds 1 to 5 on both paths.
// Splices of 0.04-0.08 dB at 30 ns were placed 40-50 m off (nothing found
// lies away from a true event now); a 0.2 dB splice at 1 us 12 m late; a
// -45 dB connector deep in noise at 10 ns was reported as a plain event
// 12-16 m behind its peak.
TEST(AnalysisQuality, SmallAndNoisyEventsLieWhereTheyAre)
{
  const struct {
    const char* link;
    std::vector<double> mustFindM;  // true events that every run finds
    bool reflective;                // those found as reflections
    bool noFalseEvents;
  } cases[] = {
      {"r-small-splices-1310-30ns", {}, false, true},
      {"r-long-pulse-splice-position", {12000}, false, false},
      {"r-noisy-10ns-reflective-connector", {600}, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link);
    ScoreOptions options;
    options.seeds = {1, 2, 3, 4, 5};
    std::vector<TraceScore> scores;
    std::string error;
    ASSERT_TRUE(ScoreLink(OwnLink(c.link), options, scores, error)) << error;
    for (const TraceScore& s : scores) {
      SCOPED_TRACE(std::string(PathName(s.path)) + " seed " + std::to_string(s.seed));
      if (c.noFalseEvents) {
        EXPECT_EQ(s.falsePositives, 0);
      }
      EXPECT_TRUE(s.endFound);
      for (double m : c.mustFindM) {
        bool found = false;
        for (size_t j = 1; j < s.found.size(); ++j)
          found = found || (std::fabs(s.found[j].positionM - m) <= s.toleranceM &&
                            (!c.reflective || s.found[j].code == '1' || s.found[j].code == '2'));
        EXPECT_TRUE(found) << m;
      }
    }
  }
}

// The three other makers' traces: every event their makers stored is
// found, on both paths. Behind the launch connector at the user origin of
// the 503 m launch cable the trace stands 0.235 dB over the level before
// the connector from 6.0 to 10.4 m, then falls by 0.374 dB over one pulse
// (a step of the backscatter, no response dying away): a short cord, then
// a splice, which that maker stored as a gain of 0.215 dB at the origin
// and a loss of 0.374 dB at 10.9 m.
TEST(AnalysisQuality, OtherMakersEventsAreAllFound)
{
  for (const char* file : {"demo_ab.sor", "example1-noyes-ofl280.sor", "example3-anritsu-accessmastermt9085.sor"}) {
    ScoreOptions options;
    options.paths = {AnalysisPath::Desktop, AnalysisPath::Fixed};
    std::vector<TraceScore> scores;
    std::string error;
    ASSERT_TRUE(ScoreTraceFile(InteropTrace(file), options, scores, error)) << error;
    ASSERT_EQ(scores.size(), 2u);
    for (const TraceScore& s : scores) {
      SCOPED_TRACE(std::string(file) + " " + PathName(s.path));
      EXPECT_EQ(s.falsePositives, 0);
      EXPECT_TRUE(s.endFound);
      for (const EventScore& e : s.events)
        EXPECT_GE(e.found, 0) << e.ref.positionM;
    }
  }
}
