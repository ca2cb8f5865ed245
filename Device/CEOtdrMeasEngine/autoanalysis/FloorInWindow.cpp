#include "analysis/FloorInWindow.h"

#include <algorithm>

#include "analysis/LevelStatistics.h"
#include "analysis/TraceAccess.h"

namespace {

constexpr int32_t LinearMean = 2;

void LevelRange(const TSorData& d, int32_t from, int32_t to, float& lo, float& hi)
{
  // The window is a few percent of the trace or more: its levels are read
  // as held where they all are.
  ReadLevels(d, from, std::max(to, from + 1), [&](const auto& level) {
    lo = hi = level(from);
    for (int32_t i = from + 1; i < to; ++i) {
      const float v = level(i);
      if (v < lo)
        lo = v;
      if (v > hi)
        hi = v;
    }
  });
}

}  // namespace

int32_t EstimateFloorInWindow(const TSorData& d, float a, float b, float& out, int32_t refine)
{
  const int32_t n = VaryingPointCount(d);
  const int32_t m = TruncHeld(a * static_cast<float>(n));
  const int32_t o = TruncHeld(b * static_cast<float>(n));
  // An empty window or no linear scale holds no floor.
  if (o <= m || !d.ZRVParameters)
    return 0;
  const TSorBlockZRVParameters& z = *d.ZRVParameters;
  const double lim = GetMaxLevel(z);
  const SorLinearPointsView lin = GetLinearPoints(d);
  float lo = 0, hi = 0;
  LevelRange(d, m, o, lo, hi);
  float B = AverageLevel(d, lin, m, o - m, LinearMean);
  if (lo > lim + 3.0)
    return 0;
  float rms = NoiseRms(d, a, b, B);
  if (refine == 1 && !lin.empty() && lin.size() >= o) {
    int32_t pos = 0, neg = 0;
    for (int32_t i = m; i < o; ++i)
      (lin[i] > 0 ? pos : neg) += 1;
    int32_t k = m;
    const float limit = B + 4 * z.LinearValue(rms);
    while (neg > pos && k > o / 2 && lin[k] < limit) {
      --k;
      (lin[k] > 0 ? pos : neg) += 1;
    }
    // The point that stopped the walk stands out of the noise: the count of
    // signs can wander back thousands of points to an end's reflection, and
    // that one point read the floor 12 dB high.
    if (lin[k] >= limit)
      ++k;
    if (k < m) {
      LevelRange(d, k, o, lo, hi);
      B = AverageLevel(d, lin, k, o - k, LinearMean);
      rms = NoiseRms(d, static_cast<float>(k) / static_cast<float>(n), b, B);
    }
  }
  const float E = z.LinearValue(rms);
  if (B < 0) {
    out = z.LevelFromLinear(3 * E - B);
    return 1;
  }
  if (B < 2.5f * E) {
    if (lo > lim + 0.01 || (B < 0.3f * E && lim - lo <= 0))
      return 0;
    out = z.LevelFromLinear(B + 4.5f * E);
    if (hi < out + 1.0f)
      out = hi;
  } else {
    out = z.LevelFromLinear(B + 3 * E);
  }
  return hi <= out + 3.0f ? 1 : 0;
}
