/*
 * Measures a peak's width in points, 1.5 dB below its level at p, interpolating each crossing
 * between two points; where those two are equal, the whole point is used.
 */
#include "analysis/PeakWidth.h"

#include "analysis/LevelSearches.h"
#include "analysis/TraceAccess.h"

double MeasurePeakWidth(const TSorData& d, int32_t p)
{
  const float v = LevelAtPointF(d, p) - 1.5f;
  const int32_t k = FindLevelBelowForward(d, p, v);
  const float dk = LevelAtPointF(d, k - 1) - LevelAtPointF(d, k);
  const float fr1 = dk != 0 ? (v - LevelAtPointF(d, k)) / dk : 0.0f;
  const int32_t j = FindLevelBelowBackward(d, p, v, 0);
  const float dj = LevelAtPointF(d, j + 1) - LevelAtPointF(d, j);
  const float fr2 = dj != 0 ? (v - LevelAtPointF(d, j)) / dj : 0.0f;
  return static_cast<double>(k - j) - fr1 - fr2;
}
