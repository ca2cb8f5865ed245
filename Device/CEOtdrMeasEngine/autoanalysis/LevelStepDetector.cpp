/*
 * Scans a trace for a point where the level leaves the straight line extrapolated from the window
 * before it. The near mean of w points predicts the next point; once that point looks like a loss,
 * a far mean beyond the pulse width is compared too. Lasting deviations build a run, during which
 * the near mean stands still, and the run ends up reported, rewound or dropped.
 */
#include "analysis/LevelStepDetector.h"

#include <algorithm>
#include <cmath>

#include "analysis/LevelStatistics.h"
#include "analysis/ResponseRate.h"
#include "analysis/StepPosition.h"
#include "analysis/TraceAccess.h"

namespace {

constexpr int32_t PlainMean = 0;
constexpr int32_t LinearMean = 1;  // linear-domain mean as a level

struct Walk {
  TSorData& d;
  SorLinearPointsView lin;
  int32_t w;

  float L(int32_t i) const { return LevelAtPointF(d, i); }
  float Mean(int32_t at, int32_t n, bool linear) const
  {
    return AverageLevel(d, lin, at, n, linear ? LinearMean : PlainMean);
  }
};

}  // namespace

// Returns a point index, or e when nothing is found, in which case step may still hold the last
// deviation tested. On a find, step is positive for a loss and negative for a rise.
int32_t DetectLevelStep(TSorData& d, int32_t s, int32_t e, int32_t w, float tN, float tP, float tLin, float slope0,
                        float& step)
{
  step = 0;
  // Windows of no points hold no mean.
  if (w < 1)
    return e;
  const TSorBlockFixedParameters& fp = *d.FixedParameters;
  const double sp = fp.DS.empty() ? 0.0 : fp.DS[0] * 1e-4;
  const double pw = GetPulseDurationAt(fp, d.PointToTime(s));
  const double rr = EstimateResponseRate(d) * sp;  // dB per point
  // Only tested for zero below: tN = 0.05 and rr = 0.2 give 0.5, which truncates to 0.
  const int32_t span = rr > 0 ? TruncHeld(2 * tN / rr) : 0;
  const int32_t pp = sp > 0 ? TruncHeld(std::ceil(pw / sp)) : 0;
  const int32_t fifth = w / 100;
  const int32_t half = (w + 1) / 2;
  const int32_t len = pp + w;
  float slope = slope0;
  float hs = static_cast<float>(len) * slope / 2;

  const Walk walk{d, GetLinearPoints(d), w};
  const auto L = [&](int32_t i) { return walk.L(i); };

  float a = walk.Mean(s, w, false);
  float b = walk.Mean(s + len, w, false);
  if (s + len + 1 + w + 1 >= e || s + 1 >= e - w - 1)
    return e;

  bool linear = false;
  bool farActive = false;
  bool resync = false;  // a dropped run leaves the sliding means behind i
  int32_t ref = s;
  float refMean = a;
  int32_t k = 0;
  float runSum = 0;
  const float fw = static_cast<float>(w);

  for (int32_t i = s + 1; i < e - w - 1; ++i) {
    const int32_t f = i + len;
    if (k == 0) {
      linear = !(a > tLin);
      // A linear-domain mean cannot be slid by adding and removing levels, and after a dropped run
      // the old mean belongs to an earlier i, so both cases average afresh.
      if (w < 4 || linear || resync) {
        a = walk.Mean(i, w, linear);
        if (farActive)
          b = walk.Mean(f, w, linear);
        resync = false;
      } else {
        a += (L(i + w - 1) - L(i - 1)) / fw;
        b += (L(f + w - 1) - L(f - 1)) / fw;
      }
      // With w = 20, s = 0 and no runs, slope0 holds until i = 101, where the slope is refitted
      // between 21 and 101. A falling level gives a positive slope.
      if (i - ref > 5 * w) {
        const bool refLinear = !(refMean > tLin);
        ref = i - 4 * w;
        refMean = walk.Mean(ref, w, refLinear);
        slope = (refMean - a) / static_cast<float>(i - ref);
        hs = static_cast<float>(len) * slope / 2;
      }
    }

    // Level expected at i + w from the near window and the fibre slope.
    const float ml = a - static_cast<float>(k + half) * slope;
    float dd = ml - L(i + w);
    if (dd > tP / 2 && fifth > 0)
      dd = ml - AverageLevel(d, walk.lin, i + w - fifth, 2 * fifth, PlainMean);
    if (dd > tP / 2 && f + w <= e && i >= s + w / 2) {
      if (!farActive) {
        farActive = true;
        b = walk.Mean(f, w, linear);
      }
      const float far = a - (2 * hs + b);
      if (far > tP) {
        step = far;
        return FitStepPosition(d, i, pp, w, slope);
      }
    }

    step = k == 0 ? dd : (dd + runSum) / static_cast<float>(k + 1);
    if (step > tP || step < -tN) {
      runSum = k == 0 ? dd : runSum + dd;
      ++k;
    } else {
      if (k > 0) {
        // Back to the run's start; the loop's increment then resumes one point later, where a
        // needs a single slide.
        i -= k;
        k = 0;
      }
      continue;
    }

    if (!(k >= 2 && step < 0)) {
      if (k >= 9 && k > w / 2 && step > 0)
        return i - k + w;
      continue;
    }

    // A rise of at least two points: is it more than the tail of a loss?
    const int32_t mode = linear ? LinearMean : PlainMean;
    const float m1 = AverageLevel(d, walk.lin, i - k - 1, w, mode);
    const float m2 = static_cast<float>(MeanLevelOfPoints(d, i - k - 1 + len, w, mode));
    const float diff = m1 - m2 - static_cast<float>(len) * slope;
    int32_t tail = 1;
    if (diff > 0) {
      // For step = -0.5, diff = 1 and pp = 10 this is 0.259 / 0.369 * 10, a tail of 7 points. The
      // clamp keeps the cast in range when diff is tiny.
      const double t = (std::pow(10.0, -0.2 * step) - 1) / (1 - std::pow(10.0, -0.2 * diff)) * pp;
      tail = static_cast<int32_t>(std::clamp(t, -1e9, 1e9));
    }
    const auto drop = [&]() {
      k = 0;
      runSum = 0;
      resync = true;
    };
    if (-step < 2 * tN && diff < tN / 2 && k < pp) {
      const float pm = AverageLevel(d, walk.lin, i - k + w, pp, PlainMean);
      if (pm - (a - static_cast<float>(pp / 2 + half) * slope) < tN)
        drop();
    }
    if (k > 0) {
      int32_t n = std::min(pp, tail);
      if (n > 2) {
        if (n > rr + 10.0 && n >= 0.9 * pp)
          n = pp / 2;
        const float mn = walk.Mean(i - k + w, n, linear);
        if (!(mn > ml + tN / 2 - static_cast<float>(n + 1) * slope / 2))
          drop();
      }
    }
    if (k > 0 && span == 0 && -step < 2 * tN) {
      const int32_t j = i - k + w;
      if (L(j) - tN / 2 < L(j - 1) - slope && L(j) - tN / 2 < L(j - 2) - 2 * slope)
        drop();
    }
    // A run begun at i = 100 with w = 20 has k = 2 at i = 101 and returns 119, the point before
    // the first deviating one.
    if (k > 0)
      return i - k + w;
  }
  return e;
}
