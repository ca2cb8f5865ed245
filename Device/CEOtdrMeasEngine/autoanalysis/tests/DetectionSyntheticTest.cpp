// The detection passes and the main detector on traces of the fibre model:
// every reflective event, the front and the end are found where the link
// has them, nothing is invented in clean fibre, and splices inside the
// sections between candidates are found where they are.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "SyntheticLink.h"
#include "analysis/ArrayStatistics.h"
#include "analysis/SpliceInSection.h"
#include "analysis/TSorFilter.h"
#include "analysis/TraceAccess.h"

namespace {

std::string ReadLink(const std::string& name)
{
  const char* root = std::getenv("PROJECT_SOURCE_DIR");
  std::ifstream in(std::string(root != nullptr ? root : ".") + "/platform/devices/otdr/tests/data/" + name + ".link");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The trace analysed by mode 7, with its candidates and windows.
struct Detection {
  TSorData trace;
  std::vector<FilterCandidate> candidates = std::vector<FilterCandidate>(101);
  std::vector<int16_t> windows;
  int32_t count = 0;

  ::testing::AssertionResult Run(const std::string& description)
  {
    ::testing::AssertionResult made = MakeSyntheticTrace(description, trace);
    if (!made)
      return made;
    trace.ComputeLevelRange();
    windows.assign(static_cast<size_t>(GetPointCount(trace)), 0);
    TSorFilter filter(&trace);
    filter.CandidateOutput = candidates.data();
    filter.WindowOutput = windows.data();
    filter.Analyse(7);
    count = filter.CandidateCount;
    return ::testing::AssertionSuccess();
  }
  double Km(int32_t p) const { return trace.PointToDistance(p); }
};

struct LinkCase {
  const char* name;
  double pulseKm;              // one pulse width
  std::vector<double> events;  // front, reflective events, rises and the end (km)
};

const LinkCase Links[] = {
    {"break-1550", 0.03, {0.0, 2.0, 3.2}},
    {"close-events-1550", 0.001, {0.0, 0.5, 0.505, 1.0}},
    {"gainer-1310", 0.01, {0.0, 3.0}},
    {"long-1310-noisy", 0.1, {0.0, 25.0, 40.0}},
    {"long-1550-clean", 0.1, {0.0, 25.0, 50.0}},
    {"saturated-connector-1550", 0.01, {0.0, 1.5, 4.0}},
    {"short-1310-clean", 0.005, {0.0, 1.3, 2.0}},
    {"short-1550-noisy", 0.01, {0.0, 1.5, 4.0}},
};

}  // namespace

TEST(DetectionPassesSynthetic, CandidatesWhereTheLinkHasEvents)
{
  for (const LinkCase& link : Links) {
    SCOPED_TRACE(link.name);
    Detection d;
    ASSERT_TRUE(d.Run(ReadLink(link.name)));
    ASSERT_GE(d.count, 2);
    const double tol = link.pulseKm + 3 * (d.Km(1) - d.Km(0));
    // Each event has a candidate that starts at it ...
    for (double km : link.events) {
      bool found = false;
      for (int32_t i = 0; i < d.count && !found; ++i)
        found = std::fabs(d.Km(d.candidates[static_cast<size_t>(i)].Start) - km) <= tol;
      EXPECT_TRUE(found) << "no candidate at " << km << " km";
    }
    // ... and no candidate starts away from every event.
    for (int32_t i = 0; i < d.count; ++i) {
      const FilterCandidate& c = d.candidates[static_cast<size_t>(i)];
      bool known = false;
      for (double km : link.events)
        known = known || std::fabs(d.Km(c.Start) - km) <= tol;
      EXPECT_TRUE(known) << "candidate " << c.KindLetter() << " at " << d.Km(c.Start) << " km";
      EXPECT_LE(c.Start, c.Event);
      EXPECT_LE(c.Event, c.End);
    }
    // The windows collapse at the ends.
    const size_t n = d.windows.size();
    EXPECT_EQ(d.windows[0], 1);
    for (size_t i = n - 8; i < n; ++i)
      EXPECT_EQ(d.windows[i], 1) << i;
  }
}

TEST(DetectionPassesSynthetic, SmoothingKeepsTheMeasuredCurve)
{
  Detection d;
  ASSERT_TRUE(d.Run(ReadLink("short-1550-noisy")));
  TSorData& t = d.trace;
  ASSERT_NE(t.AltDataPoints, nullptr);
  EXPECT_TRUE(t.ZRVParameters->IsFiltered());
  // Point-to-point scatter in the fibre before and after smoothing.
  const auto scatter = [&](const TSorBlockDataPoints& p) {
    double sum = 0;
    int32_t count = 0;
    for (int32_t i = 600; i < 2800; ++i, ++count)
      sum += std::pow(p.GetLevel(i + 1) - p.GetLevel(i), 2);
    return std::sqrt(sum / count);
  };
  EXPECT_LT(scatter(*t.DataPoints), 0.5 * scatter(*t.AltDataPoints));
  // Mode 0 gives the measured samples back exactly.
  std::vector<uint16_t> measured = t.AltDataPoints->FirstGroup()->Points;
  TSorFilter f(&t);
  f.Analyse(0);
  EXPECT_EQ(t.DataPoints->FirstGroup()->Points, measured);
  EXPECT_EQ(t.AltDataPoints, nullptr);
  EXPECT_FALSE(t.ZRVParameters->IsFiltered());
}

TEST(MainDetectorSynthetic, SplicesInsideSections)
{
  const struct {
    const char* name;
    double spliceKm;  // negative: the first section holds none
    double tolKm;
  } cases[] = {
      {"long-1310-noisy", 10.0, 0.1},      {"long-1550-clean", 12.0, 0.1}, {"short-1310-clean", 0.6, 0.01},
      {"saturated-connector-1550", -1, 0}, {"close-events-1550", -1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Detection d;
    ASSERT_TRUE(d.Run(ReadLink(c.name)));
    ASSERT_GE(d.count, 2);
    TSorData& t = d.trace;
    float slope = static_cast<float>(TypicalAttenuation(t) * (d.Km(1) - d.Km(0)));
    int32_t s = d.candidates[0].End + 10;
    const int32_t e = d.candidates[1].Start;
    float step = 0;
    int32_t linOut = 0, hint = 0;
    const int32_t p = FindSpliceInSection(t, s, e, 2000.0f, 0.02f, -0.02f, slope, step, d.windows.data(), linOut, hint);
    if (c.spliceKm < 0) {
      EXPECT_EQ(p, 0);
      continue;
    }
    EXPECT_NEAR(d.Km(p), c.spliceKm, c.tolKm);
    // The refined slope stays the fibre's (within 20 %).
    const float truth = static_cast<float>(TypicalAttenuation(t) * (d.Km(1) - d.Km(0)));
    EXPECT_NEAR(slope, truth, 0.2 * truth);
    // Behind the splice the section is clean.
    s = p + 50;
    hint = 0;
    EXPECT_EQ(FindSpliceInSection(t, s, e, 2000.0f, 0.02f, -0.02f, slope, step, d.windows.data(), linOut, hint), 0);
  }
}
