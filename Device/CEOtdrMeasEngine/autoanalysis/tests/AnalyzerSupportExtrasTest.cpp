// The lagged step search and its rate per time, the link-loss verdict, the
// crossing of a raised lead-in line and the bump above a lead-in line.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "TestTrace.h"
#include "analysis/TAutoAnalyzer.h"
#include "analysis/TraceAccess.h"
#include "sor/TRFTSLevel.h"

using analysis_test::Line;
using analysis_test::MakeTrace;

namespace {

// level a before point at, b from it on.
std::vector<float> Step(int32_t n, int32_t at, float a, float b)
{
  std::vector<float> v(static_cast<size_t>(n), a);
  for (int32_t i = at; i < n; ++i)
    v[static_cast<size_t>(i)] = b;
  return v;
}

struct StepCase {
  const char* name;
  std::vector<float> levels;
  int32_t start, end, w, lagMin, lagMax;
  double slope, limit;
  double step;
  int32_t position;
};

// A 6 dB reflection at 60..62 with a 0.5 dB loss behind it.
std::vector<float> WithReflection()
{
  std::vector<float> v = Step(120, 63, -10.0f, -10.5f);
  for (int32_t i = 60; i <= 62; ++i)
    v[static_cast<size_t>(i)] = -4.0f;
  return v;
}

std::vector<float> WithRamp()
{
  std::vector<float> v = Step(120, 56, -10.0f, -13.0f);
  const float ramp[] = {-10.5f, -11.0f, -11.75f, -12.25f, -12.5f, -12.75f};
  for (int32_t k = 0; k < 6; ++k)
    v[static_cast<size_t>(50 + k)] = ramp[k];
  return v;
}

std::vector<float> SlopedStep()
{
  // 0.01 dB per point of fibre and a 1 dB drop at 60.
  std::vector<float> v = Line(120, -5.0f, 0.01f);
  for (int32_t i = 60; i < 120; ++i)
    v[static_cast<size_t>(i)] -= 1.0f;
  return v;
}

}  // namespace

TEST(AnalyzerSupportExtras, FindStepWithLagTable)
{
  const StepCase cases[] = {
      // Windows 45..49 and 50..54 hold the whole 3 dB step; its last near point.
      {"plain step", Step(120, 50, -10.0f, -13.0f), 0, 120, 5, 0, 0, 0.0, 10.0, 3.0, 49},
      // A negative fibre slope counts as none.
      {"negative slope", Step(120, 50, -10.0f, -13.0f), 0, 120, 5, 0, 0, -0.5, 10.0, 3.0, 49},
      // Without a lag no window pair spans the 6-point ramp: best 2.15 at
      // 47..51 / 52..56.
      {"ramp, no lag", WithRamp(), 0, 120, 5, 0, 0, 0.0, 10.0, 2.15, 51},
      // Only a lag of 6 bridges it, from 45..49 to 56..60.
      {"ramp, lag 0..6", WithRamp(), 0, 120, 5, 0, 6, 0.0, 10.0, 3.0, 49},
      // lagMax below lagMin is raised to it.
      {"lagMax raised", WithRamp(), 0, 120, 5, 6, 2, 0.0, 10.0, 3.0, 49},
      // The fibre's fall over lag + w points is taken off.
      {"slope corrected", SlopedStep(), 0, 120, 5, 0, 0, 0.01, 10.0, 1.0, 59},
      // The reflection's rise (most negative step -3.6, far window from 58)
      // beyond the limit: measured from the mean before it to its peak,
      // placed at the last point below its half height, -7.
      {"reflection", WithReflection(), 0, 120, 5, 0, 0, 0.0, 2.0, -6.0, 59},
      // Within the limit: the largest step, the fall from 58..62 to 63..67.
      {"reflection in limit", WithReflection(), 0, 120, 5, 0, 0, 0.0, 7.0, 4.1, 62},
      // No room for two windows: step 0 at the start.
      {"no room", Step(120, 50, -10.0f, -13.0f), 10, 20, 5, 0, 0, 0.0, 10.0, 0.0, 10},
      {"no window", Step(120, 50, -10.0f, -13.0f), 10, 120, 0, 0, 0, 0.0, 10.0, 0.0, 10},
  };
  for (const StepCase& c : cases) {
    auto trace = MakeTrace(c.levels);
    TAutoAnalyzer an;
    an.Trace = trace.get();
    an.FloorLevel = -60;  // far above the noise: plain means
    int32_t position = -7;
    const double step = an.FindStepWithLag(c.limit, position, c.start, c.end, c.w, c.lagMin, c.lagMax, c.slope);
    EXPECT_NEAR(step, c.step, 1e-5) << c.name;
    EXPECT_EQ(position, c.position) << c.name;
  }
}

TEST(AnalyzerSupportExtras, FindStepWithLagSlidesOnlyPlainMeans)
{
  // Alternating noise near the floor (linear means) before a flat stretch
  // well above it (plain means, slid by one point). The largest step is the
  // rise from the near window 75..79 (three points at -12.5, two at -10.5)
  // to the flat -9: a slide carried on from a linear mean would be off by
  // the difference between the two kinds of mean.
  std::vector<float> v(140, -9.0f);
  for (int32_t i = 20; i < 80; ++i)
    v[static_cast<size_t>(i)] = i % 2 == 0 ? -10.5f : -12.5f;
  auto trace = MakeTrace(v);
  trace->ZRVParameters->MAX = 65535;  // the scale's floor at -65.535 dB
  TAutoAnalyzer an;
  an.Trace = trace.get();
  an.FloorLevel = -12.5;  // linear means while the far window is at or below -11
  int32_t position = 0;
  const double step = an.FindStepWithLag(10.0, position, 20, 140, 5, 0, 0, 0.0);
  EXPECT_NEAR(step, -11.7 - -9.0, 1e-9);
  EXPECT_EQ(position, 79);
}

TEST(AnalyzerSupportExtras, StepPerTime)
{
  struct Case {
    int32_t spacing;  // DS: 10000 is one time unit per point
    double t1, t2;
    double expected;
  };
  // Points 51 .. 155, g = 8: windows of 10 points one apart; the 3 dB step at
  // 100 is found with its last near point at 98, over g + 3 = 11 points.
  const Case cases[] = {
      {10000, 50, 150, 3.0 / 11},
      {20000, 100, 300, 3.0 / 22},
      // Reversed or empty spans find no step.
      {10000, 150, 50, 0.0},
      {10000, 50, 50, 0.0},
  };
  for (const Case& c : cases) {
    auto trace = MakeTrace(Step(200, 100, -10.0f, -13.0f), c.spacing);
    TAutoAnalyzer an;
    an.Trace = trace.get();
    an.FloorLevel = -60;
    EXPECT_NEAR(an.StepPerTime(c.t1, c.t2), c.expected, 1e-9) << c.spacing << " " << c.t1 << " " << c.t2;
  }
  // Points without spacing: no time to divide by, 0 rather than NaN.
  auto flat = MakeTrace(Step(200, 100, -10.0f, -13.0f), 0);
  TAutoAnalyzer an;
  an.Trace = flat.get();
  an.FloorLevel = -60;
  EXPECT_EQ(an.StepPerTime(50, 150), 0.0);
}

TEST(AnalyzerSupportExtras, CheckLinkLossTable)
{
  struct Case {
    const char* name;
    uint16_t absolute;
    int16_t absThreshold, relThreshold;
    int32_t measured, base;
    int16_t deviation;
    uint16_t flags;
    bool fail;
  };
  const Case cases[] = {
      {"absolute within", 1, 5000, 0, 4200, 9999, 4200, 3, false},
      {"absolute beyond", 1, 5000, 0, 5001, 0, 5001, 7, true},
      {"absolute at the limit", 1, 5000, 0, 5000, 0, 5000, 3, false},
      {"absolute held high", 1, 5000, 0, 40000, 0, 32500, 7, true},
      {"absolute held low", 1, 5000, 0, -40000, 0, -32500, 3, false},
      // Thresholds are signed: a negative limit is exceeded by 0.
      {"absolute negative limit", 1, -100, 0, 0, 0, 0, 7, true},
      // (4.2 - 4.0) x 1000 + 0.5, truncated.
      {"relative within", 0, 0, 300, 4200, 4000, 200, 2, false},
      {"relative at the limit", 0, 0, 300, 300, 0, 300, 2, false},
      // -399.5 truncates toward zero; its magnitude is judged.
      {"relative decrease", 0, 0, 300, 3600, 4000, -399, 6, true},
      {"relative held", 0, 0, 300, 40000, -40000, 32500, 6, true},
  };
  for (const Case& c : cases) {
    TSorData base, trace, measured;
    base.KeyEvents->EEL = c.base;
    measured.KeyEvents->EEL = c.measured;
    trace.KeyEvents->EEL = 123456;  // not the one judged
    trace.RFTSEvents->Deviation.Flags = 0xffff;
    trace.RFTSEvents->Flags = 0;
    TRFTSLevel level;
    level.ExtraThreshold.Absolute = c.absolute;
    level.ExtraThreshold.AbsoluteThreshold = static_cast<uint16_t>(c.absThreshold);
    level.ExtraThreshold.RelativeThreshold = static_cast<uint16_t>(c.relThreshold);
    TAutoAnalyzer::CheckLinkLoss(base, trace, measured, level);
    EXPECT_EQ(static_cast<int16_t>(trace.RFTSEvents->Deviation.Deviation), c.deviation) << c.name;
    EXPECT_EQ(trace.RFTSEvents->Deviation.Flags, c.flags) << c.name;
    EXPECT_EQ((trace.RFTSEvents->Flags & 4) != 0, c.fail) << c.name;
  }
}

TEST(AnalyzerSupportExtras, LineCrossingBefore)
{
  auto probe = MakeTrace(std::vector<float>(100, -10.0f));
  const double dp = PointToDistanceNoOffset(*probe, 1);  // km per point
  const auto event = [&](float startLevel, float endLevel) {
    TAutoEvent e;
    e.StartDist = 50.5 * dp;
    e.LeadEndDist = 90.5 * dp;
    e.StartLevel = startLevel;
    e.LeadEndLevel = endLevel;
    return e;
  };
  struct Case {
    const char* name;
    std::vector<float> levels;
    TAutoEvent event;
    double d, offset;
    double expected;  // in points
  };
  std::vector<float> flatRaised(100, -10.0f);
  for (int32_t i = 0; i <= 20; ++i)
    flatRaised[static_cast<size_t>(i)] = -8.0f;
  // 0.02 dB per point of fibre with a 1 dB bump at 15..20.
  std::vector<float> sloped = Line(100, -5.0f, 0.02f);
  for (int32_t i = 15; i <= 20; ++i)
    sloped[static_cast<size_t>(i)] += 1.0f;
  const Case cases[] = {
      // Line at -9: 20 lies 1 dB above, 21 1 dB below, crossing at 20.5.
      {"flat", flatRaised, event(-10, -10), 10.5 * dp, 1.0, 10.0},
      // The lead-in line rises by 0.02 dB per point walked back; raised
      // 0.5 dB it crosses the bump halfway between 20 and 21.
      {"sloped", sloped, event(-5 - 0.02f * 50.5f, -5 - 0.02f * 90.5f), 10.5 * dp, 0.5, 10.0},
      {"never above", std::vector<float>(100, -10.0f), event(-10, -10), 10.5 * dp, 1.0, 0.0},
      // d after the event's start: nothing to walk.
      {"d after start", flatRaised, event(-10, -10), 60.5 * dp, 1.0, 0.0},
      // Above the line already at the start point and the one after it: the
      // crossing stays at the start point, 50 - 10.5.
      {"above at start", std::vector<float>(100, -8.0f), event(-10, -10), 10.5 * dp, 1.0, 39.5},
  };
  for (const Case& c : cases) {
    auto trace = MakeTrace(c.levels);
    EXPECT_NEAR(TAutoAnalyzer::LineCrossingBefore(*trace, c.d, c.event, c.offset) / dp, c.expected, 1e-4) << c.name;
  }
}

TEST(AnalyzerSupportExtras, FindBump)
{
  const double t = PointToDistanceNoOffset(*MakeTrace(std::vector<float>(10, -10.0f)), 1);  // km per point
  struct Case {
    const char* name;
    std::vector<float> levels;
    double start, end;  // points
    int32_t n;
    int32_t window;
    double height;
  };
  // A 0.6 dB bump of n points centred on the lead-in section raises the
  // fitted line by 0.6 n / points without tilting it.
  std::vector<float> flat(100, -10.0f);
  for (int32_t i = 43; i <= 47; ++i)
    flat[static_cast<size_t>(i)] += 0.6f;
  std::vector<float> sloped = Line(100, -5.0f, 0.01f);
  for (int32_t i = 44; i <= 47; ++i)
    sloped[static_cast<size_t>(i)] += 0.6f;
  std::vector<float> dip(100, -10.0f);
  for (int32_t i = 43; i <= 47; ++i)
    dip[static_cast<size_t>(i)] -= 0.6f;
  // Raised only where no window reaches (10, 11 and 79, 80): every window
  // lies below the line.
  std::vector<float> margins(100, -10.0f);
  for (int32_t i : {10, 11, 79, 80})
    margins[static_cast<size_t>(i)] += 2.0f;
  const Case cases[] = {
      {"flat, odd window", flat, 10.5, 80.5, 5, 43, 0.6 - 3.0 / 71},
      // An even window on a slope: measured at its exact middle, 45.5.
      {"sloped, even window", sloped, 10.5, 81.5, 4, 44, 0.6 - 2.4 / 72},
      // A dip lowers the line: the first window clear of it is highest.
      {"dip", dip, 10.5, 80.5, 5, 12, 3.0 / 71},
      {"none above", margins, 10.5, 80.5, 5, 0, 0.0},
      {"no window", flat, 10.5, 80.5, 0, 0, 0.0},
      // Too short for any window between the MinPin margins.
      {"short section", flat, 40.5, 48.5, 5, 0, 0.0},
  };
  for (const Case& c : cases) {
    auto trace = MakeTrace(c.levels);
    TAutoAnalyzer an;
    an.Trace = trace.get();
    an.Thresholds.MinPin = 2;
    TAutoEvent e;
    e.StartDist = c.start * t;
    e.LeadEndDist = c.end * t;
    e.PeakLevel = 99;
    EXPECT_EQ(an.FindBump(e, c.n), c.window) << c.name;
    EXPECT_NEAR(e.PeakLevel, c.height, 1e-5) << c.name;
  }
}

TEST(AnalyzerSupportExtras, FindBumpRefitsTheLeadIn)
{
  auto trace = MakeTrace(Line(100, -5.0f, 0.01f));
  TAutoAnalyzer an;
  an.Trace = trace.get();
  an.Thresholds.MinPin = 2;
  const double t = PointToDistanceNoOffset(*trace, 1);
  TAutoEvent e;
  e.StartDist = 10.5 * t;
  e.LeadEndDist = 80.5 * t;
  e.StartLevel = 0;
  e.LeadEndLevel = -40;
  an.FindBump(e, 5);
  // The line through the points at 10 and 80.
  EXPECT_NEAR(e.StartLevel, -5.1, 1e-5);
  EXPECT_NEAR(e.LeadEndLevel, -5.8, 1e-5);
  EXPECT_NEAR(e.PeakLevel, 0.0, 1e-5);
}
