#include "analysis/LevelSearches.h"

#include <algorithm>

#include "analysis/TraceAccess.h"

namespace {
constexpr float Outside = static_cast<float>(AnalysisLevelOutside);
}  // namespace

namespace {

template <typename T>
int32_t BelowBackward(const TSorData& d, int32_t p, T v, int32_t lower)
{
  if (p < lower)
    return p;
  const int32_t n = GetPointCount(d);
  int32_t i = p;
  // Beyond the trace every point reads the outside level.
  if (i >= n) {
    if (Outside < v)
      return i;
    i = n - 1;
  }
  for (; i >= lower; --i)
    if (LevelAtPointF(d, i) < v)
      return i;
  return lower - 1;
}

}  // namespace

int32_t FindLevelBelowBackward(const TSorData& d, int32_t p, float v, int32_t lower)
{
  return BelowBackward(d, p, v, lower);
}

int32_t FindLevelBelowBackward(const TSorData& d, int32_t p, double v, int32_t lower)
{
  return BelowBackward(d, p, v, lower);
}

int32_t FindLevelBelowForward(const TSorData& d, int32_t p, float v)
{
  const int32_t n = GetPointCount(d);
  int32_t i = p;
  while (i < n && !(LevelAtPointF(d, i) < v))
    ++i;
  return i;
}

int32_t FindLevelAboveBackward(const TSorData& d, int32_t p, float v)
{
  if (p < 0)
    return p;
  const int32_t n = GetPointCount(d);
  int32_t i = p;
  if (i >= n) {
    if (Outside > v)
      return i;
    i = n - 1;
  }
  for (; i >= 0; --i)
    if (LevelAtPointF(d, i) > v)
      return i;
  return -1;
}

int32_t FindLevelAboveForward(const TSorData& d, int32_t p, float v)
{
  const int32_t n = GetPointCount(d);
  int32_t i = p;
  while (i < n && !(LevelAtPointF(d, i) > v))
    ++i;
  return i;
}

int32_t FindMaxLevelIndex(const TSorData& d, int32_t from, int32_t to, float& level, int32_t mode)
{
  float best = LevelAtPointF(d, from);
  int32_t first = from;
  int32_t last = from;
  for (int32_t i = from + 1; i <= to; ++i) {
    const float x = LevelAtPointF(d, i);
    if (x > best) {
      best = x;
      first = last = i;
    } else if (x == best) {
      last = i;
    }
  }
  level = best;
  return mode > 0 ? last : (first + last) / 2;
}

int32_t FindMinLevelIndex(const TSorData& d, int32_t from, int32_t to, float& level)
{
  float best = LevelAtPointF(d, from);
  int32_t at = from;
  for (int32_t i = from + 1; i < to; ++i) {
    const float x = LevelAtPointF(d, i);
    if (x < best) {
      best = x;
      at = i;
    }
  }
  level = best;
  return at;
}
