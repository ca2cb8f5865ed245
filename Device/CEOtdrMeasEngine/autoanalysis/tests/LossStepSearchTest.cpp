// The loss-step search of the event walk: the step found on noisy fibre,
// and the same point and step as sliding every lag's mean on from its own
// first window, over windows, lags and strides that take each path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "TestTrace.h"
#include "analysis/EdgeSearch.h"
#include "analysis/LevelSearches.h"
#include "analysis/LevelStatistics.h"
#include "analysis/TAutoAnalyzer.h"
#include "analysis/TraceAccess.h"

using analysis_test::MakeTrace;

namespace {

// Fibre of 0.002 dB a point from -8 dB with a repeatable noise of about
// +-noise dB, a loss of loss dB from point at on, and a 5 dB reflection
// of spike points before it.
std::vector<float> NoisyFibre(int32_t n, int32_t at, float loss, float noise, int32_t spike)
{
  std::vector<float> v(static_cast<size_t>(n));
  uint32_t r = 12345;
  for (int32_t i = 0; i < n; ++i) {
    r = r * 1103515245u + 12345u;
    const float u = static_cast<float>((r >> 8) & 0xffff) / 65535.0f - 0.5f;
    float l = -8.0f - 0.002f * static_cast<float>(i) + 2 * noise * u;
    if (i >= at)
      l -= loss;
    if (i >= at - spike && i < at)
      l += 5.0f;
    v[static_cast<size_t>(i)] = l;
  }
  return v;
}

// A 0.5 dB loss at 2600, a 5 dB reflection of 6 points at 2615 and a 3 dB
// loss at 3000.
std::vector<float> LossThenReflection()
{
  std::vector<float> v = NoisyFibre(5000, 2600, 0.5f, 0.02f, 0);
  for (int32_t i = 2615; i < 2621; ++i)
    v[static_cast<size_t>(i)] += 5.0f;
  for (int32_t i = 3000; i < 5000; ++i)
    v[static_cast<size_t>(i)] -= 3.0f;
  return v;
}

// The search as it reads: each lag's mean slid on point by point from the
// first lag's window, each start's from the one before.
int32_t SlidingSearch(const TAutoAnalyzer& an, double tH, double tL, int32_t s, int32_t e, int32_t w, int32_t m0,
                      int32_t m1, double fs, float& out)
{
  const TSorData& d = *an.Trace;
  const SorLinearPointsView lin = GetLinearPoints(d);
  m1 = std::max(m1, m0);
  fs = std::max(fs, 0.0);
  w = std::max(w, 1);
  const int32_t di = w / 15 + 1;
  const int32_t dl = (m1 - m0) / 15 + 1;
  const int32_t last = e - 2 * w - m1;
  if (s >= last)
    return s;
  float prevB = 0, a = 0, d0 = 0;
  int32_t i = s;
  for (; i < last; i += di) {
    const bool high = prevB > an.FloorLevel + 1.5;
    const int32_t mode = high ? 0 : 1;
    a = i != s && w >= 4 && high && di == 1 ? an.SlideMeanFloat(lin, i, w, 0, a) : AverageLevel(d, lin, i, w, mode);
    float bm = 0;
    for (int32_t lag = m0; lag <= m1; lag += dl) {
      const int32_t j = i + w + lag;
      bm = lag != m0 && w >= 4 && high && dl == 1 ? an.SlideMeanFloat(lin, j, w, 0, bm)
                                                  : AverageLevel(d, lin, j, w, mode);
      prevB = bm;
      const float step = static_cast<float>((a - bm) - (lag + w) * fs);
      d0 = step;
      if (step > tH) {
        out = step;
        return i;
      }
      if (-step > tL) {
        const float mid = a + (bm - a) * 0.5f;
        const int32_t k0 = FindLevelBelowBackward(d, i + 2 * w + lag - 1, mid, 0);
        const double acc = TAutoAnalyzer::MeanAccuracy(bm - an.FloorLevel, 1);
        const int32_t p1 = an.ZonePoints - an.PulsePoints + 1;
        out = step;
        return FindEdgeBackward(d, k0, std::max(s, acc > 0.75 ? k0 - 2 * p1 : k0 - p1), acc);
      }
      if (high && step > 0) {
        const float dn = static_cast<float>((a - LevelAtPointF(d, i + w + 1)) - (w / 2 + 1) * fs);
        const float dp = static_cast<float>((LevelAtPointF(d, i + w) - LevelAtPointF(d, i + w + 1)) - fs);
        if (-dn >= tL && step >= tL) {
          const double acc = std::max(TAutoAnalyzer::MeanAccuracy(bm - an.FloorLevel, w), tL);
          const float sm = std::min(dp, dn);
          if (-sm > acc && step > acc) {
            out = sm;
            return i + w;
          }
        }
      }
    }
  }
  out = d0;
  return i;
}

struct Search {
  const char* name;
  int32_t w, m0, m1, s;
  double tH, tL, fs;
};

}  // namespace

TEST(LossStepSearch, FindsTheLossOnNoisyFibre)
{
  // A 1 dB loss at 3000 in 0.01 dB noise: the near window reaches it
  // within a window and a lag of the loss.
  auto trace = MakeTrace(NoisyFibre(6000, 3000, 1.0f, 0.01f, 0));
  TAutoAnalyzer an;
  an.Trace = trace.get();
  an.FloorLevel = -40;
  an.ZonePoints = 20;
  an.PulsePoints = 10;
  float step = 0;
  const int32_t p = an.FindLossStep(0.5, 2.0, 100, 6000, 20, 10, 40, 0.002, step);
  EXPECT_GT(p, 3000 - 20 - 40 - 20);
  EXPECT_LE(p, 3000);
  EXPECT_GT(step, 0.5f);
  EXPECT_LT(step, 1.05f);
}

TEST(LossStepSearch, SameAsSlidingEveryLag)
{
  const Search searches[] = {
      // Every start and lag slid (window from 4, stride and lag step 1).
      {"sliding", 8, 5, 19, 50, 0.5, 1.0, 0.002},
      // A lag range over one ring of kept steps, started mid-trace.
      {"long lags", 6, 2, 16, 1777, 0.3, 0.8, 0.0},
      // A window of 15 strides by 2 starts: only the lags slide.
      {"strided starts", 15, 10, 24, 40, 0.5, 1.0, 0.002},
      // Lags 0..45 step by 4: only the starts slide.
      {"stepped lags", 6, 0, 45, 40, 0.5, 1.0, 0.002},
      // Windows below 4 points are each worked out whole.
      {"short window", 3, 1, 5, 40, 0.5, 1.0, 0.002},
      // A threshold no step reaches: the search runs to the end.
      {"to the end", 10, 5, 20, 40, 50.0, 50.0, 0.002},
      // One lag and a low rise threshold: the fall behind the near window.
      {"fall behind", 20, 0, 0, 40, 5.0, 0.3, 0.0},
      // A fibre slope that turns every step negative.
      {"steep slope", 8, 5, 19, 40, 0.5, 1.0, 0.05},
      // Falls of at least tL below tH: lags whose level does not fall on
      // to the next point, then a rise or a high step at a later lag.
      {"low fall threshold", 8, 5, 19, 50, 2.0, 0.3, 0.002},
      {"low thresholds", 10, 0, 14, 40, 0.8, 0.2, 0.0},
  };
  struct Fibre {
    const char* name;
    std::vector<float> levels;
    double floor;
  };
  const Fibre fibres[] = {
      {"loss", NoisyFibre(5000, 2600, 0.8f, 0.02f, 0), -40},
      {"reflection", NoisyFibre(5000, 2600, 0.3f, 0.02f, 3), -40},
      // One point high just past a near window, the loss behind it: the
      // fall from that point is the step.
      {"spike", NoisyFibre(5000, 2600, 1.0f, 0.01f, 1), -40},
      {"coarse noise", NoisyFibre(5000, 2600, 0.6f, 0.4f, 0), -40},
      // The floor 1.5 dB below the fibre's end: the far part takes
      // linear means, which do not slide.
      {"near the floor", NoisyFibre(5000, 2600, 0.8f, 0.3f, 0), -19.9},
      // A small loss with a reflection a few windows behind it, and a
      // large loss behind that.
      {"loss then reflection", LossThenReflection(), -40},
  };
  for (const Fibre& f : fibres) {
    auto trace = MakeTrace(f.levels);
    TAutoAnalyzer an;
    an.Trace = trace.get();
    an.FloorLevel = f.floor;
    an.ZonePoints = 20;
    an.PulsePoints = 10;
    for (const Search& c : searches) {
      float got = -99, want = -99;
      const int32_t p = an.FindLossStep(c.tH, c.tL, c.s, 5000, c.w, c.m0, c.m1, c.fs, got);
      const int32_t q = SlidingSearch(an, c.tH, c.tL, c.s, 5000, c.w, c.m0, c.m1, c.fs, want);
      EXPECT_EQ(p, q) << f.name << ", " << c.name;
      EXPECT_EQ(got, want) << f.name << ", " << c.name;
    }
  }
}
