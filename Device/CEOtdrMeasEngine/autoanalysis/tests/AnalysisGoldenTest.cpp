// Whole analyses of the link library's synthetic traces: every event that
// stands well out of the noise is found where the link has it, with the
// right kind, the fibre end is found and nothing is invented; and the event
// tables stay those reviewed in golden/.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "SyntheticTrace.h"
#include "analysis/TAutoAnalyzer.h"
#include "analysis/TraceAccess.h"

namespace {

std::string Root()
{
  const char* root = std::getenv("PROJECT_SOURCE_DIR");
  return root != nullptr ? root : ".";
}

std::string ReadFile(const std::string& path)
{
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct TruthEvent {
  std::string kind;
  double km = 0;
  double loss = 0;
  bool reflective = false;
  bool end = false;
};

double Value(const std::string& line, const std::string& key)
{
  const size_t at = line.find(" " + key + "=");
  return at == std::string::npos ? 0.0 : std::atof(line.c_str() + at + key.size() + 2);
}

std::vector<TruthEvent> ParseTruth(const std::string& text)
{
  std::vector<TruthEvent> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    const bool end = line.rfind("end ", 0) == 0;
    if (line.rfind("event ", 0) != 0 && !end)
      continue;
    TruthEvent e;
    e.end = end;
    e.km = Value(line, "position-m") / 1000;
    e.loss = Value(line, "step-db");
    e.reflective = line.find("reflectance-db=none") == std::string::npos;
    out.push_back(e);
  }
  return out;
}

// The table as reviewed: position, loss, reflectance, code.
std::string FormatTable(const TSorData& t)
{
  std::string s;
  const TSorBlockKeyEvents& k = *t.KeyEvents;
  char line[160];
  for (int32_t i = 0; i < k.Events.Count(); ++i) {
    const TSorBlockKeyEvents1E& e = *k.Events.At(i);
    std::snprintf(line, sizeof line, "%d %.3f km loss %.2f dB refl %.1f dB slope %.2f dB/km %s\n", e.EN,
                  t.TimeToDistance(e.EPT), GetLoss(e), GetReflectance(e), GetAci(e), e.EC.c_str());
    s += line;
  }
  return s;
}

struct Analysed {
  SyntheticTrace synthetic;
  TSorData trace;
};

void Analyse(const std::string& name, Analysed& a)
{
  LinkDescription link;
  std::string error;
  ASSERT_TRUE(LoadLinkDescription(Root() + "/platform/devices/otdr/tests/data/" + name + ".link", link, error))
      << error;
  a.synthetic = AcquireSyntheticTrace(link);
  FillSorData(a.synthetic, 1, 2, a.trace);
  a.trace.ComputeLevelRange();
  TAutoAnalyzer analyzer;
  analyzer.AnalyseTrace(&a.trace, nullptr);
}

// Links whose results were checked by hand against their truth.
const char* const Reviewed[] = {
    "short-1310-clean", "short-1550-noisy", "long-1310-noisy",
    "long-1550-clean",  "break-1550",       "saturated-connector-1550",
};

class AnalysisGolden : public ::testing::TestWithParam<const char*> {};

}  // namespace

TEST_P(AnalysisGolden, EventsMatchTheLink)
{
  Analysed a;
  ASSERT_NO_FATAL_FAILURE(Analyse(GetParam(), a));
  const std::vector<TruthEvent> truth = ParseTruth(FormatTruth(a.synthetic));
  const TSorBlockKeyEvents& k = *a.trace.KeyEvents;
  // Within one pulse (its length in the fibre) and a few points.
  const double pulseKm = a.synthetic.description.acquisition.pulseWidthNs * 1e-9 * 299792.458 / 1.468 / 2;
  const double tol = pulseKm + 5 * a.synthetic.description.spacingM / 1000;
  std::vector<bool> matched(static_cast<size_t>(k.Events.Count()), false);
  matched[0] = true;  // the fibre start
  for (const TruthEvent& e : truth) {
    int32_t found = -1;
    for (int32_t i = 1; i < k.Events.Count(); ++i)
      if (std::fabs(a.trace.TimeToDistance(k.Events.At(i)->EPT) - e.km) <= tol)
        found = i;
    // Smaller steps may stay below what the thresholds and the noise let through.
    const bool clear = e.end || e.reflective || std::fabs(e.loss) >= 0.1;
    if (found < 0) {
      EXPECT_FALSE(clear) << "event at " << e.km << " km not found";
      continue;
    }
    matched[static_cast<size_t>(found)] = true;
    const TSorBlockKeyEvents1E& ke = *k.Events.At(found);
    if (e.end) {
      EXPECT_TRUE(IsEndEvent(ke)) << e.km;
      continue;
    }
    EXPECT_FALSE(IsEndEvent(ke)) << e.km;
    EXPECT_EQ(ke.EC.c_str()[0] != '0', e.reflective) << e.km;
    // Both lines span hundreds of points: the loss is good to a few hundredths.
    EXPECT_NEAR(GetLoss(ke), e.loss, 0.06) << e.km;
  }
  for (size_t i = 0; i < matched.size(); ++i)
    EXPECT_TRUE(matched[i]) << "invented event " << i + 1 << " at "
                            << a.trace.TimeToDistance(k.Events.At(static_cast<int32_t>(i))->EPT) << " km";
}

TEST_P(AnalysisGolden, TableIsTheReviewedOne)
{
  Analysed a;
  ASSERT_NO_FATAL_FAILURE(Analyse(GetParam(), a));
  const std::string table = FormatTable(a.trace);
  const std::string path = Root() + "/Device/CEOtdrMeasEngine/autoanalysis/tests/golden/" + GetParam() + ".txt";
  EXPECT_EQ(table, ReadFile(path)) << "golden file " << path;
}

INSTANTIATE_TEST_SUITE_P(Links, AnalysisGolden, ::testing::ValuesIn(Reviewed),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string n = info.param;
                           for (char& c : n)
                             if (c == '-')
                               c = '_';
                           return n;
                         });

// Links whose detection is still short of the truth. On the gainer, the rise
// that the step up opens is closed only by the fibre end's fall, so the
// gainer is taken for the end. On the close events, each connector's step
// fit runs on past its stretch into the reflection, and the splice 20 m on
// lies inside the main detector's first window. The 30 m jumper lies wholly
// inside the saturated front of its 1 us pulse and cannot be resolved at all.
// Whatever is found, no loss may exceed the level range the trace spans.
TEST(AnalysisGoldenPending, LossesStayWithinTheTrace)
{
  for (const char* name : {"gainer-1310", "close-events-1550", "shorter-than-deadzone-1310"}) {
    Analysed a;
    ASSERT_NO_FATAL_FAILURE(Analyse(name, a));
    const double span = a.trace.HighestLevel - a.trace.LowestLevel;
    const TSorBlockKeyEvents& k = *a.trace.KeyEvents;
    ASSERT_GE(k.Events.Count(), 2) << name;
    for (int32_t i = 0; i < k.Events.Count(); ++i)
      EXPECT_LE(std::fabs(GetLoss(*k.Events.At(i))), span) << name << " event " << i + 1;
  }
}
