// Support operations of detection and classification: accuracy formulas,
// window means, searches and the list operations on TAutoEvent.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "TestTrace.h"
#include "analysis/LevelStatistics.h"
#include "analysis/TAutoAnalyzer.h"
#include "analysis/TAutoEventLine.h"
#include "analysis/TraceAccess.h"

using analysis_test::Line;
using analysis_test::MakeTrace;

namespace {

TAutoEvent Record(double s, double e, double ls, double le, double ev, char kind = 'N')
{
  TAutoEvent r;
  r.StartDist = s;
  r.LeadEndDist = e;
  r.StartLevel = ls;
  r.LeadEndLevel = le;
  r.EventDist = ev;
  r.Kind = kind;
  return r;
}

}  // namespace

TEST(AnalyzerSupport, MeanAccuracyTable)
{
  struct Case {
    double d;
    int32_t n;
    double expected;
  };
  const Case cases[] = {
      {2.0, 1, 5 * std::log10(2.0) + 0.002},  // 1.5071
      {2.0, 4, 5 * std::log10(1.5) + 0.002},
      {80.0, 1, 0.002},  // far above the noise: the floor of the formula
      {-100.0, 1, 5 * std::log10(1 + std::pow(10.0, 0.2 * 65.535)) + 0.002},  // y limited to 65.535
  };
  for (const Case& c : cases)
    EXPECT_NEAR(TAutoAnalyzer::MeanAccuracy(c.d, c.n), c.expected, 1e-9) << c.d << " " << c.n;
  EXPECT_NEAR(TAutoAnalyzer::MeanAccuracy(2.0, 1), 1.5071, 5e-5);
  // A mean of no points is no better than one point, not a division by zero.
  EXPECT_DOUBLE_EQ(TAutoAnalyzer::MeanAccuracy(2.0, 0), TAutoAnalyzer::MeanAccuracy(2.0, 1));
}

TEST(AnalyzerSupport, LevelAndPointsForAccuracy)
{
  // One point at LevelForAccuracy(a) above the noise has accuracy a.
  for (double a : {0.01, 0.1, 0.5, 2.0}) {
    const double h = TAutoAnalyzer::LevelForAccuracy(a);
    EXPECT_NEAR(TAutoAnalyzer::MeanAccuracy(h, 1) - 0.002, a, 1e-9) << a;
  }
  EXPECT_DOUBLE_EQ(TAutoAnalyzer::LevelForAccuracy(0), TAutoAnalyzer::LevelForAccuracy(0.001));
  EXPECT_DOUBLE_EQ(TAutoAnalyzer::LevelForAccuracy(-3), TAutoAnalyzer::LevelForAccuracy(0.001));
  EXPECT_EQ(TAutoAnalyzer::PointsForAccuracy(-200, 0.001), 32767);
  const double a = 0.05;
  EXPECT_EQ(TAutoAnalyzer::PointsForAccuracy(TAutoAnalyzer::LevelForAccuracy(a), a), 1);
  // n = 39.5 points becomes 40 after adding 0.999 and truncating.
  const double d40 = TAutoAnalyzer::LevelForAccuracy(a) - std::log10(39.5) / 0.4;
  EXPECT_EQ(TAutoAnalyzer::PointsForAccuracy(d40, a), 40);
}

TEST(AnalyzerSupport, WindowRuleCompressesAboveTwenty)
{
  TAutoAnalyzer an;
  an.FloorLevel = -30;
  const double a = 0.05;
  const double level = -30 + TAutoAnalyzer::LevelForAccuracy(a) - std::log10(39.5) / 0.4;
  EXPECT_EQ(an.WindowForLevel(level, a, 1, 1000), 30);
  EXPECT_EQ(an.WindowForLevel(level, a, 1, 25), 25);
  EXPECT_EQ(an.WindowForLevel(level, a, 35, 1000), 35);
}

TEST(AnalyzerSupport, LeadInSlope)
{
  EXPECT_DOUBLE_EQ(LeadInSlope(Record(1.0, 1.0, -5, -6, 1.0)), 0.0);
  EXPECT_DOUBLE_EQ(LeadInSlope(Record(1.0, 3.0, -5, -6, 3.0)), 0.5);
  EXPECT_DOUBLE_EQ(LeadInLineAt(Record(1.0, 3.0, -5, -6, 3.0), 5.0), -7.0);
}

TEST(AnalyzerSupport, SlideMeanFollowsTheWholeMean)
{
  std::vector<float> v = Line(200, -10, 0.01f);
  for (size_t i = 0; i < v.size(); ++i)
    v[i] += (i % 7) * 0.03f;
  auto trace = MakeTrace(v);
  trace->ZRVParameters->MAX = 65535;
  trace->BuildLinearPoints();
  TAutoAnalyzer an;
  an.Trace = trace.get();
  for (int32_t linear : {0, 1}) {
    double m = MeanLevelOfPoints(*trace, 10, 16, linear);
    float mf = static_cast<float>(m);
    // The linear form passes through the scale's table logarithm at every
    // step, so it is followed over a few steps only.
    const int32_t last = linear == 0 ? 150 : 19;
    for (int32_t i = 11; i < last; ++i) {
      m = an.SlideMean(i, 16, linear, m);
      mf = an.SlideMeanFloat(GetLinearPoints(*trace), i, 16, linear, mf);
      const double whole = MeanLevelOfPoints(*trace, i, 16, linear);
      ASSERT_NEAR(m, whole, linear == 0 ? 1e-6 : 2e-3) << linear << " " << i;
      ASSERT_NEAR(mf, whole, 2e-3) << linear << " " << i;
    }
  }
  // An empty window keeps the previous mean.
  EXPECT_DOUBLE_EQ(an.SlideMean(20, 0, 0, -7.5), -7.5);
}

TEST(AnalyzerSupport, ExtremesAndPointSearches)
{
  std::vector<float> v = Line(100, -10, 0.01f);
  v[40] = -5;   // a peak
  v[60] = -20;  // a dip
  auto trace = MakeTrace(v);
  TAutoAnalyzer an;
  an.Trace = trace.get();
  int32_t index = 0;
  EXPECT_FLOAT_EQ(static_cast<float>(an.HighestIn(30, 20, index)), -5.0f);
  EXPECT_EQ(index, 40);
  EXPECT_FLOAT_EQ(static_cast<float>(an.LowestIn(50, 20, index)), -20.0f);
  EXPECT_EQ(index, 60);
  // Windows that run past the end read the level outside the trace.
  EXPECT_FLOAT_EQ(static_cast<float>(an.LowestIn(95, 10, index)), -65.5f);
  EXPECT_EQ(an.FindDropStart(10, 100), 10);     // falling at once
  EXPECT_EQ(an.FindDropStart(98, 100), 98);     // too close to the end
  EXPECT_EQ(an.BackOverRise(40, 0, 0.01), 40);  // L(39) < L(40)
  EXPECT_EQ(an.BackOverRise(1, 0, 0.01), 1);    // at the limit
  // A falling line between a and b of 30 points.
  EXPECT_NEAR(an.SlopeBetweenWindows(0, 30, 5), 0.01, 1e-5);
  EXPECT_DOUBLE_EQ(an.SlopeBetweenWindows(0, 9, 5), 0.0);
}

TEST(AnalyzerSupport, FindDipNeedsTwoPeaksAroundIt)
{
  auto falling = MakeTrace(Line(200, -10, 0.05f));
  TAutoAnalyzer an;
  an.Trace = falling.get();
  an.FloorLevel = -40;
  EXPECT_EQ(an.FindDip(0, 150, 10, 1), 0);
  std::vector<float> v(200, -20.0f);
  v[20] = -10;
  v[100] = -30;
  v[180] = -12;
  auto dip = MakeTrace(v);
  an.Trace = dip.get();
  EXPECT_EQ(an.FindDip(10, 190, 20, 1), 100);
  EXPECT_EQ(an.FindDip(10, 30, 20, 1), 0);  // too short for the windows
}

TEST(AnalyzerSupport, SectionAccuracyOfACleanLineIsItsFloor)
{
  auto trace = MakeTrace(Line(400, -10, 0.002f));
  TAutoAnalyzer an;
  an.Trace = trace.get();
  an.FloorLevel = -40;
  double acc = 0, slope = 0;
  an.SectionAccuracy(10, 300, acc, slope);
  EXPECT_NEAR(slope, 0.002, 1e-5);
  EXPECT_NEAR(acc, 0.002, 1e-9);
  // Near the floor there is no accuracy to give.
  an.FloorLevel = -12;
  an.SectionAccuracy(10, 300, acc, slope);
  EXPECT_EQ(acc, 0.0);
  // Reversed or too short sections give zeros.
  an.SectionAccuracy(300, 10, acc, slope);
  EXPECT_EQ(acc, 0.0);
  EXPECT_EQ(slope, 0.0);
}

TEST(AnalyzerSupport, AppendEventSettlesProvisionalKind)
{
  TAutoAnalyzer an;
  TAutoEvent prev;
  prev.Kind = '_';
  prev.Loss = 0.3;
  an.AppendEvent(new TAutoEvent(), &prev);
  EXPECT_EQ(prev.Kind, 'P');
  prev.Kind = '_';
  prev.Loss = -0.1;
  an.AppendEvent(new TAutoEvent(), &prev);
  EXPECT_EQ(prev.Kind, 'N');
  EXPECT_EQ(an.Events.Count(), 2);
}

TEST(AnalyzerSupport, BlendSectionLevelsSetsLossesBetweenLines)
{
  auto trace = MakeTrace(Line(100, -10, 0.01f));
  TAutoAnalyzer an;
  an.Trace = trace.get();
  an.FibreAttenuation = 0.2;
  // a: 0..1 km falling 0.2 dB/km; b: 1.1..3 km at the same slope, 0.5 dB lower.
  an.Events.Add(new TAutoEvent(Record(0.0, 1.0, -10.0, -10.2, 1.0)));
  an.Events.Add(new TAutoEvent(Record(1.1, 3.0, -10.72, -11.1, 3.0)));
  an.BlendSectionLevels();
  // The gap's own fibre loss (0.1 km x 0.2 dB/km) is not the event's.
  EXPECT_NEAR(an.Events.At(0)->Loss, -10.2 - (-10.72 + 0.1 * 0.2), 1e-9);
}

TEST(AnalyzerSupport, MergeTrailingEventsTouchesOnlyNewRecords)
{
  auto trace = MakeTrace(Line(100, -10, 0.01f));
  TAutoAnalyzer an;
  an.Trace = trace.get();
  an.Events.Add(new TAutoEvent(Record(0.0, 0.05, -10.0, -9.9, 0.05, 'N')));
  // No new records: nothing happens.
  EXPECT_EQ(an.MergeTrailingEvents(1, 0.02f, -0.02f, false), 0);
  EXPECT_EQ(an.MergeTrailingEvents(5, 0.02f, -0.02f, false), 0);
  EXPECT_EQ(an.Events.Count(), 1);
  // One short rising record that is neither 'S' nor 'R' goes, unless kept.
  EXPECT_EQ(an.MergeTrailingEvents(0, 0.02f, -0.02f, true), 0);
  EXPECT_EQ(an.MergeTrailingEvents(0, 0.02f, -0.02f, false), 1);
  EXPECT_EQ(an.Events.Count(), 0);
  an.Events.Add(new TAutoEvent(Record(0.0, 0.05, -10.0, -9.9, 0.05, 'R')));
  EXPECT_EQ(an.MergeTrailingEvents(0, 0.02f, -0.02f, false), 0);
}

// The event before an echo measures its loss across it; the echo keeps its
// own lead-in, as the one of the event before it made the echo lose that
// event's loss a second time.
TEST(AnalyzerSupport, BridgeDoubledReflectionsCopiesNeighbourMarkers)
{
  auto trace = MakeTrace(Line(100, -10, 0.01f));
  TAutoAnalyzer an;
  an.Trace = trace.get();
  const char* codes[] = {"1F9999", "dF9999", "0E9999"};
  for (int32_t i = 0; i < 3; ++i) {
    auto* e = new TSorBlockKeyEvents1E();
    e->EC = codes[i];
    e->ML0 = 10 * i + 1;
    e->ML1 = 10 * i + 2;
    e->ML2 = 10 * i + 3;
    e->ML3 = 10 * i + 4;
    trace->KeyEvents->Events.Add(e);
  }
  an.BridgeDoubledReflections();
  const auto& ev = trace->KeyEvents->Events;
  EXPECT_STREQ(ev.At(1)->EC.c_str(), "1F9999");
  EXPECT_EQ(ev.At(1)->ML0, 11);  // its own
  EXPECT_EQ(ev.At(1)->ML1, 12);
  EXPECT_EQ(ev.At(0)->ML2, 21);  // the lead-out of event 0 reaches past the doubled one
  EXPECT_EQ(ev.At(0)->ML3, 22);
}

TEST(AnalyzerSupport, SlopeStretchFromFarOutsideAsTheWalkOverEveryPoint)
{
  // A steep stretch from 120 inside a fibre line; the points outside the 200
  // held read -65.5 dB.
  std::vector<float> v = Line(200, -10, 0.01f);
  for (size_t i = 120; i < 200; ++i)
    v[i] -= 0.2f * static_cast<float>(i - 120);
  auto trace = MakeTrace(v);
  TAutoAnalyzer an;
  an.Trace = trace.get();
  const auto plain = [&](int32_t start, int32_t w, int32_t end, double high, double low) {
    const double d = PointToDistanceNoOffset(*trace, start + w) - PointToDistanceNoOffset(*trace, start);
    const int32_t k = w / 10 + 1;
    double m1 = MeanLevelOfPoints(*trace, start, k, 0);
    double m2 = MeanLevelOfPoints(*trace, start + w, k, 0);
    const int32_t last = end - k - w;
    if (start >= last)
      return start;
    for (int32_t i = start; i < last; ++i) {
      const double drop = m1 - m2;
      if (low * d < drop && drop < high * d)
        return i;
      m1 += (LevelAtPoint(*trace, i + k) - LevelAtPoint(*trace, i)) / k;
      m2 += (LevelAtPoint(*trace, i + w + k) - LevelAtPoint(*trace, i + w)) / k;
    }
    return last;
  };
  const double perKm = 0.01 / (PointToDistanceNoOffset(*trace, 1) - PointToDistanceNoOffset(*trace, 0));
  const struct {
    int32_t start, w, end;
    double high, low;
  } cases[] = {
      {0, 10, 200, 2 * perKm, 0.5 * perKm},
      {0, 10, 200, 30 * perKm, 10 * perKm},
      {-3000000, 10, 200, 30 * perKm, 10 * perKm},
      {-3000000, 20, 150, 2 * perKm, 0.5 * perKm},
      {-3000000, 10, 3000000, 1e9 * perKm, 1e8 * perKm},
      {150, 10, 3000000, 1e9 * perKm, 1e8 * perKm},
      {100, 30, 3000000, 30 * perKm, 10 * perKm},
      {-40, 30, 60, 2 * perKm, 0.5 * perKm},
      {-5, 3, 2, 2 * perKm, 0.5 * perKm},
      {250, 10, 3000000, 2 * perKm, -2 * perKm},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << " w " << c.w << " to " << c.end << " high " << c.high);
    EXPECT_EQ(an.FindSlopeStretch(c.start, c.w, c.end, c.high, c.low), plain(c.start, c.w, c.end, c.high, c.low));
  }
}
