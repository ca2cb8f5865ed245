#include "analysis/LevelSteps.h"

#include <algorithm>
#include <utility>

#include "analysis/TraceAccess.h"

float FindLargestDrop(const TSorData& d, int32_t from, int32_t to, int32_t lag, int32_t& pos, float stop)
{
  float best = 0;
  pos = from;
  // Two points outside the data read alike and drop by nothing, so only the
  // pairs with a point held are walked, in order: i held, or i + lag held
  // (a block may declare billions of points more than the file holds).
  const int64_t held = GetPointCount(d);
  const int64_t last = std::min(static_cast<int64_t>(to) - lag, int64_t{INT32_MAX} - std::max(lag, 0));
  const int64_t shift = -static_cast<int64_t>(lag);
  std::pair<int64_t, int64_t> runs[2] = {{0, held - 1}, {shift, shift + held - 1}};
  if (runs[1].first < runs[0].first)
    std::swap(runs[0], runs[1]);
  int64_t k = from;
  for (const auto& [runFirst, runLast] : runs) {
    k = std::max(k, runFirst);
    for (; k <= std::min(runLast, last); ++k) {
      const int32_t i = static_cast<int32_t>(k);
      const float x = LevelAtPointF(d, i) - LevelAtPointF(d, i + lag);
      if (x > best) {
        best = x;
        pos = i;
        if (best >= stop)
          return best;
      }
    }
  }
  return best;
}

double FindLargestDropPerKm(const TSorData& d, int32_t from, int32_t to, int32_t lag, int32_t& pos)
{
  const float drop = FindLargestDrop(d, from, to, lag, pos, 100.0f);
  const double km = PointToDistanceNoOffset(d, from + lag) - PointToDistanceNoOffset(d, from);
  // A lag of no distance has no rate.
  if (km == 0)
    return 0;
  return drop / km;
}

float MeasureLevelStep(const TSorData& d, int32_t from, int32_t to, int32_t lag, float& low, int32_t& lowPos,
                       float& high, int32_t& highPos, float slope)
{
  low = 1.0f;
  high = -1.0f;
  lowPos = from;
  highPos = from;
  float last = 0;
  for (int32_t i = from; i <= to - lag; ++i) {
    last = LevelAtPointF(d, i + lag) - LevelAtPointF(d, i);
    if (last > high) {
      high = last;
      highPos = i;
    }
    if (last < low) {
      low = last;
      lowPos = i;
    }
  }
  if (last - low < 0.001f)
    return -1.0f;
  const float f = static_cast<float>(lag) * slope;
  low += f;
  high += f;
  if (lag < 2)
    return std::max(-low, high);
  const int32_t steps = std::max(1, lag / 2 - 1);
  // Ramp at the high end: the step goes on rising before the lag.
  int32_t k = highPos + lag;
  for (int32_t j = 0; j < steps; ++j) {
    const float u = LevelAtPointF(d, k) - LevelAtPointF(d, k - 1) + slope;
    if (u > 0)
      high += u;
    --k;
    if (u < 0)
      break;
  }
  // Ramp at the low end.
  k = lowPos + lag;
  for (int32_t j = 0; j < steps; ++j) {
    const float t = LevelAtPointF(d, k - 1) - LevelAtPointF(d, k) - slope + low / static_cast<float>(lag - j);
    if (t > 0)
      low -= t;
    --k;
    if (t < 0)
      break;
  }
  return std::max(-low, high);
}
