#include "analysis/LevelSteps.h"

#include <algorithm>

#include "analysis/TraceAccess.h"

float FindLargestDrop(const TSorData& d, int32_t from, int32_t to, int32_t lag, int32_t& pos, float stop)
{
  float best = 0;
  pos = from;
  for (int32_t i = from; i <= to - lag; ++i) {
    const float x = LevelAtPointF(d, i) - LevelAtPointF(d, i + lag);
    if (x > best) {
      best = x;
      pos = i;
      if (best >= stop)
        break;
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
