// The end candidate put in behind the candidate search's last one: it
// stands at the last point whose mean power, over a pulse window before it
// and over four such windows before those, lies 3 dB above the floor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <ostream>
#include <vector>

#include "TestTrace.h"
#include "analysis/FilterCandidate.h"
#include "analysis/TAutoAnalyzer.h"

using analysis_test::MakeTrace;

namespace {

constexpr double Floor = -40.0;
constexpr int32_t Points = 6000;
// The pulse of MakeTrace spans less than the 16 points of the shortest window.
constexpr int32_t W = 16;

// The same rule worked out plainly: fresh sums of each window's powers.
int32_t LitPointByDefinition(const TSorData& d, int32_t from, int32_t count)
{
  const TSorBlockZRVParameters& z = *d.ZRVParameters;
  const std::vector<float>& levels = d.DataPoints->Levels;
  const auto meanLevel = [&](int32_t a, int32_t n) {
    double sum = 0;
    for (int32_t i = a; i < a + n; ++i)
      sum += z.LinearValue(static_cast<double>(levels[static_cast<size_t>(i)]), false);
    return z.ExpandBelowMax(z.LevelFromLinear(sum / n));
  };
  for (int32_t p = count - 1; p > from + 5 * W; p -= W / 4)
    if (meanLevel(p - W, W) > Floor + 3 && meanLevel(p - 5 * W, 4 * W) > Floor + 3)
      return p;
  return 0;
}

struct TailCase {
  const char* name;
  // Levels laid over the fibre (from its end on) and the noise.
  float plateau;  // dB over the floor held by the fibre's last points
  int32_t plateauPoints;
  float spike;  // dB over the floor of one point deep in the noise (0: none)
};

void PrintTo(const TailCase& c, std::ostream* out) { *out << c.name; }

class EndCandidate : public ::testing::TestWithParam<TailCase> {};

// A fibre of 0.2 dB/km from -10 dB down to its end at point 3000, then
// noise 15 dB below the floor; the case adds a plateau at the fibre's end
// and a spike in the noise.
std::unique_ptr<TSorData> TailTrace(const TailCase& c)
{
  std::vector<float> levels(Points);
  const int32_t end = 3000;
  for (int32_t i = 0; i < Points; ++i) {
    // Noise that is no line: a small saw of ±1 dB.
    const float noise = static_cast<float>(Floor - 15 + (i % 7) / 3.0 - 1);
    levels[static_cast<size_t>(i)] = i < end ? -10.0f - 0.001f * static_cast<float>(i) : noise;
  }
  for (int32_t i = end; i < end + c.plateauPoints; ++i)
    levels[static_cast<size_t>(i)] = static_cast<float>(Floor + c.plateau);
  if (c.spike != 0)
    levels[4500] = static_cast<float>(Floor + c.spike);
  auto trace = MakeTrace(levels, 10000000);
  trace->ZRVParameters->MAX = 65535;
  trace->ComputeLevelRange();
  return trace;
}

}  // namespace

TEST_P(EndCandidate, StandsAtTheLastLitPoint)
{
  const TailCase& c = GetParam();
  const std::unique_ptr<TSorData> trace = TailTrace(c);
  TAutoAnalyzer an;
  an.Trace = trace.get();
  an.PointCount = Points;
  an.FibreAttenuation = 0.2;
  std::vector<FilterCandidate> cand(4);
  cand[0].Start = 0;
  cand[0].Event = 2;
  cand[0].End = 5;
  cand[0].Kind = 'r';
  int32_t n = 1;
  an.LaunchAndEndCandidates(cand.data(), n, static_cast<int32_t>(cand.size()), Floor);
  const int32_t lit = LitPointByDefinition(*trace, cand[0].End, Points);
  ASSERT_GT(lit, 3000) << c.name;
  ASSERT_EQ(n, 2) << c.name;
  EXPECT_EQ(cand[1].KindLetter(), 'E') << c.name;
  EXPECT_EQ(cand[1].Event, lit) << c.name;
}

// Windows whose highest level lies a little above or below the mark are
// judged on their mean power; a lone spike lights the near window only.
INSTANTIATE_TEST_SUITE_P(Tails, EndCandidate,
                         ::testing::Values(TailCase{"fibre into noise", 0, 0, 0},
                                           TailCase{"plateau just above the mark", 3.02f, 200, 0},
                                           TailCase{"plateau just below the mark", 2.98f, 200, 0},
                                           TailCase{"plateau within the mark's margin", 2.96f, 200, 0},
                                           TailCase{"lone spike in the noise", 0, 0, 25}));
