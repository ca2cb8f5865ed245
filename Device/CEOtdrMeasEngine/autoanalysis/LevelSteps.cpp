#include "analysis/LevelSteps.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "analysis/TraceAccess.h"

namespace {

// Pairs looked at together: a block whose differences all lie inside the
// extremes so far changes nothing and is passed over after one check that
// the compiler does for the whole block at once; a block that holds a new
// extreme is walked pair by pair, in order, as the plain walk does.
constexpr int32_t Block = 8;

// Whether any of the block's differences b[k] - a[k] lies above high or
// below low (a NaN does neither, as in the walk's comparisons).
bool AnyBeyond(const float* a, const float* b, float low, float high)
{
  int beyond = 0;
  for (int32_t k = 0; k < Block; ++k) {
    const float x = b[k] - a[k];
    beyond |= static_cast<int>(x > high) | static_cast<int>(x < low);
  }
  return beyond != 0;
}

// The held levels of both points of every pair i, i + lag with i in
// [first, last] (first <= last), or nullptr when some are not held.
const float* HeldPairs(const TSorData& d, int64_t first, int64_t last, int32_t lag)
{
  const int64_t lo = std::min(first, first + lag), hi = std::max(last, last + lag);
  if (lo < 0 || hi >= INT32_MAX)
    return nullptr;
  return HeldLevels(d, static_cast<int32_t>(lo), static_cast<int32_t>(hi + 1));
}

// The lowest and highest L(i + lag) - L(i) over [first, last], the first
// point of each, as MeasureLevelStep walks them: Take one pair at a time,
// Walk the held levels in blocks.
struct StepExtremes {
  float low, high;
  int32_t lowPos, highPos;

  void Take(float x, int32_t i)
  {
    if (x > high) {
      high = x;
      highPos = i;
    }
    if (x < low) {
      low = x;
      lowPos = i;
    }
  }

  void Walk(const float* levels, int32_t first, int32_t last, int32_t lag)
  {
    int32_t i = first;
    for (; last - i >= Block - 1; i += Block) {
      if (!AnyBeyond(levels + i, levels + i + lag, low, high))
        continue;
      for (int32_t k = i; k < i + Block; ++k)
        Take(levels[k + lag] - levels[k], k);
    }
    for (; i <= last; ++i)
      Take(levels[i + lag] - levels[i], i);
  }
};

// The largest L(i) - L(i + lag) over [first, last] above best, as
// FindLargestDrop walks it: true when it reached stop there.
bool WalkDrops(const float* levels, int32_t first, int32_t last, int32_t lag, float stop, float& best, int32_t& pos)
{
  const auto take = [&](int32_t i) {
    const float x = levels[i] - levels[i + lag];
    if (x > best) {
      best = x;
      pos = i;
      return best >= stop;
    }
    return false;
  };
  int32_t i = first;
  for (; last - i >= Block - 1; i += Block) {
    // A drop above best is a difference L(i + lag) - L(i) below -best.
    if (!AnyBeyond(levels + i + lag, levels + i, -std::numeric_limits<float>::infinity(), best))
      continue;
    for (int32_t k = i; k < i + Block; ++k)
      if (take(k))
        return true;
  }
  for (; i <= last; ++i)
    if (take(i))
      return true;
  return false;
}

}  // namespace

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
  // Where both points of a pair are held: read straight from the levels.
  const int64_t bothFirst = std::max(runs[0].first, runs[1].first), bothLast = std::min(runs[0].second, runs[1].second);
  // The pairs [k, end] one by one.
  const auto walk = [&](int64_t& k, int64_t end) {
    for (; k <= end; ++k) {
      const int32_t i = static_cast<int32_t>(k);
      const float x = LevelAtPointF(d, i) - LevelAtPointF(d, i + lag);
      if (x > best) {
        best = x;
        pos = i;
        if (best >= stop)
          return true;
      }
    }
    return false;
  };
  int64_t k = from;
  for (const auto& [runFirst, runLast] : runs) {
    k = std::max(k, runFirst);
    const int64_t end = std::min(runLast, last);
    if (k > end)
      continue;
    const int64_t fastFirst = std::max(k, bothFirst), fastLast = std::min(end, bothLast);
    const float* levels = fastFirst <= fastLast ? HeldPairs(d, fastFirst, fastLast, lag) : nullptr;
    if (levels == nullptr) {
      if (walk(k, end))
        return best;
      continue;
    }
    if (walk(k, fastFirst - 1) ||
        WalkDrops(levels, static_cast<int32_t>(fastFirst), static_cast<int32_t>(fastLast), lag, stop, best, pos))
      return best;
    k = fastLast + 1;
    if (walk(k, end))
      return best;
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
  StepExtremes x{1.0f, -1.0f, from, from};
  float last = 0;
  const int32_t lastStart = to - lag;
  if (from <= lastStart) {
    if (const float* levels = HeldPairs(d, from, lastStart, lag)) {
      x.Walk(levels, from, lastStart, lag);
      last = levels[lastStart + lag] - levels[lastStart];
    } else {
      for (int32_t i = from; i <= lastStart; ++i) {
        last = LevelAtPointF(d, i + lag) - LevelAtPointF(d, i);
        x.Take(last, i);
      }
    }
  }
  low = x.low;
  high = x.high;
  lowPos = x.lowPos;
  highPos = x.highPos;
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
