/*
 * Measures an exponential climb back from a dip: the minimum, the level recovered to and the
 * half-way crossing between them give the time constant and size.
 */
#include "analysis/RecoveryTail.h"

#include <algorithm>
#include <cmath>

#include "analysis/LevelSearches.h"
#include "analysis/LevelSteps.h"
#include "analysis/TraceAccess.h"

// Returns the point taken as recovered, or 0 with ratio and tau left unwritten.
int32_t EstimateRecoveryTail(const TSorData& d, int32_t a, int32_t b, float slope, double& ratio, double& tau)
{
  if (b - a < 16 || !d.ZRVParameters)
    return 0;
  const int32_t w = TruncHeld(std::sqrt(1.2 * (b - a)));
  float low = 0, high = 0;
  int32_t lp = 0, ph = 0;
  MeasureLevelStep(d, a, a + w + (b - a) / 2, w, low, lp, high, ph, 0.0f);
  if (high < 0)
    return 0;
  float lo = 0;
  const int32_t m = FindMinLevelIndex(d, a, ph, lo);
  int32_t hm = m;
  float best = LevelAtPointF(d, m);
  for (int32_t i = m + 1; i < b; ++i) {
    const float v = LevelAtPointF(d, i);
    if (v > best) {
      best = v;
      hm = i;
    }
  }
  const int32_t x = std::min(2 * hm - m, (a + b) / 2);
  // Takes the fibre's slope out, so that top compares with lo at m.
  const float top = static_cast<float>(x - m) * slope + LevelAtPointF(d, x);
  const float half = (top - lo) / 2;
  if (half < 0.01f)
    return 0;
  const TSorBlockZRVParameters& z = *d.ZRVParameters;
  const double below = z.LinearValue(0.0f) - z.LinearValue(top);
  // A top at the scale's zero has no ratio.
  if (below == 0)
    return 0;
  const double r = (z.LinearValue(top) - z.LinearValue(lo)) / below;
  int32_t q = m;
  while (q < b && !(LevelAtPointF(d, q) > lo + half - static_cast<float>(q - m) * slope))
    ++q;
  const int32_t f = FindLevelAboveBackward(d, m, -0.1f);
  if (q <= m)
    return 0;
  // An exponential halves in 0.69 time constants, so 10 points to half-way give 14.
  const double t = 1.4 * (q - m);
  // Carrying back over at most one time constant keeps ratio within e times r.
  if ((m - f) / t > 1.0)
    return 0;
  ratio = r * std::exp((m - f) / t);
  tau = t;
  return x;
}
