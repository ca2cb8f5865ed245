#include "analysis/LevelSearches.h"

#include <algorithm>

#include "analysis/TraceAccess.h"

namespace {
constexpr float Outside = static_cast<float>(AnalysisLevelOutside);
}  // namespace

namespace {

// Visits the points of [begin, end) in order: each point held one by one,
// each run of points outside the trace (before it, past it) as a whole, so
// that a hostile range of billions costs only the points held.
template <typename Held, typename Run>
void WalkHeldAndOutside(const TSorData& d, int64_t begin, int64_t end, Held held, Run outside)
{
  if (end <= begin)
    return;
  const int64_t n = GetPointCount(d);
  const int64_t heldBegin = std::clamp<int64_t>(begin, 0, n);
  const int64_t heldEnd = std::clamp<int64_t>(end, heldBegin, n);
  if (begin < heldBegin)
    outside(begin, std::min(end, heldBegin) - 1);
  for (int64_t i = heldBegin; i < heldEnd; ++i)
    held(i);
  if (const int64_t past = std::max(begin, heldEnd); past < end)
    outside(past, end - 1);
}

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
  // Before the trace every point reads the outside level.
  if (i < 0 && i < n) {
    if (Outside < v)
      return i;
    i = 0;
  }
  // Held levels straight from their array: the walk can cross the whole
  // trace (the launch edge of a short pulse is walked down to the floor).
  if (i < n)
    if (const float* held = HeldLevels(d, i, n)) {
      while (i < n && !(held[i] < v))
        ++i;
      return i;
    }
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
  // Held levels straight from their array, as in the forward search.
  if (const float* held = HeldLevels(d, 0, i + 1)) {
    for (; i >= 0; --i)
      if (held[i] > v)
        return i;
    return -1;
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
  if (i < 0 && i < n) {
    if (Outside > v)
      return i;
    i = 0;
  }
  while (i < n && !(LevelAtPointF(d, i) > v))
    ++i;
  return i;
}

int32_t FindMaxLevelIndex(const TSorData& d, int32_t from, int32_t to, float& level, int32_t mode)
{
  float best = LevelAtPointF(d, from);
  int64_t first = from;
  int64_t last = from;
  const auto point = [&](int64_t i, float x) {
    if (x > best) {
      best = x;
      first = last = i;
    } else if (x == best) {
      last = i;
    }
  };
  // A run of points not held reads one level: its first point can start a
  // maximum and its last end one.
  const auto outside = [&](int64_t a, int64_t b) {
    point(a, Outside);
    if (Outside == best)
      last = b;
  };
  WalkHeldAndOutside(
      d, static_cast<int64_t>(from) + 1, static_cast<int64_t>(to) + 1,
      [&](int64_t i) { point(i, LevelAtPointF(d, static_cast<int32_t>(i))); }, outside);
  level = best;
  return static_cast<int32_t>(mode > 0 ? last : (first + last) / 2);
}

int32_t FindMinLevelIndex(const TSorData& d, int32_t from, int32_t to, float& level)
{
  float best = LevelAtPointF(d, from);
  int64_t at = from;
  const auto point = [&](int64_t i, float x) {
    if (x < best) {
      best = x;
      at = i;
    }
  };
  WalkHeldAndOutside(
      d, static_cast<int64_t>(from) + 1, to, [&](int64_t i) { point(i, LevelAtPointF(d, static_cast<int32_t>(i))); },
      [&](int64_t a, int64_t) { point(a, Outside); });
  level = best;
  return static_cast<int32_t>(at);
}
