/*
 * Two helpers for the fibre's slope: one updates a known slope from later points, the other finds
 * where levels begin to fall at a given slope.
 */
#include "analysis/FibreSlope.h"

#include "analysis/LineFits.h"
#include "analysis/TraceAccess.h"

float RefineFibreSlope(const TSorData& d, int32_t a, int32_t b, float s0)
{
  const int32_t t = (b - a) / 3;
  float s1 = 0, s2 = 0, level = 0;
  FitSection(d, b - 2 * t, b - t, s1, level);
  FitSection(d, b - t, b, s2, level);
  if (s2 <= s0)
    return s0;
  // The last two thirds must nearly agree: with s1 at 0.20, an s2 above 0.19 gives their mean, and
  // one above 0.18 only moves s0 halfway to it.
  if (s2 > 0.95 * s1)
    return (s1 + s2) / 2;
  if (s2 > 0.9 * s1)
    return ((s1 + s2) / 2 + s0) / 2;
  return s0;
}

int32_t FindLinearStart(const TSorData& d, int32_t from, int32_t to, int32_t w, float tol, float slope)
{
  const float x = static_cast<float>(w) * slope;
  const float upper = static_cast<float>(static_cast<double>(x) * tol);
  const float lower = static_cast<float>(static_cast<double>(x) / tol);
  const int32_t h = w / 2;
  // Keeps the furthest read, i + h + w, below to.
  const int32_t end = to - h - w;
  if (w < 2 || from >= end)
    return -1;
  const auto inBand = [&](float v) { return v >= lower && v <= upper; };
  const auto drop = [&](int32_t i) { return LevelAtPointF(d, i) - LevelAtPointF(d, i + w); };
  for (int32_t i = from; i < end; ++i) {
    if (!inBand(drop(i)) || !inBand(drop(i + h)))
      continue;
    if (h < 4)
      return i;
    if (inBand((drop(i + 1) + drop(i + 2)) / 2))
      return i;
  }
  return -1;
}
