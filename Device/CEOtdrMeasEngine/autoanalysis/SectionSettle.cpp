#include "analysis/SectionSettle.h"

#include <algorithm>
#include <cmath>

#include "analysis/LevelSearches.h"
#include "analysis/LineFits.h"
#include "analysis/TraceAccess.h"

namespace {

// The smoothed levels can draw a step's fall out over several pulses, so
// that a pulse and two windows before the settling point is still on it.
// A cord behind the event then shows as a knee: the level, come down from
// the event's response, nearly stops falling and then falls again, faster,
// to the line; a response that dies away falls ever slower and has none.
// The start where the response came down to the cord's level, else s.
// A cord of a few pulses: a settling walk longer than that is no cord's.
template <typename Above>
int32_t StartOfCordBeforeStep(int32_t a, int32_t s, int32_t pulsePoints, double limit, const Above& above)
{
  constexpr int32_t LongestWalk = 16;
  if (s - a > LongestWalk * pulsePoints)
    return s;
  const auto fall = [&](int32_t j) { return above(j) - above(j + pulsePoints); };
  const double half = above((a + s) / 2);
  // The flattest pulse while the level stands well off the line.
  int32_t flat = -1;
  double least = 0;
  for (int32_t j = a; j + pulsePoints <= s; ++j) {
    const double level = above(j);
    if (level <= 2 * limit || level < 0.5 * half)
      continue;
    if (const double f = fall(j); flat < 0 || f < least) {
      flat = j;
      least = f;
    }
  }
  // The cord lies below the response it follows: a level held from the
  // start on (a clipped receiver's) is the response itself.
  if (flat < 0 || above(flat) > 0.5 * above(a))
    return s;
  double steepest = 0;
  for (int32_t j = flat; j + pulsePoints <= s; ++j)
    steepest = std::max(steepest, fall(j));
  if (steepest < 2 * std::max(least, 0.0) + 2 * limit)
    return s;
  const double level = above(flat);
  int32_t q = a;
  while (q < flat && above(q) > level + 2 * limit)
    ++q;
  return q;
}

}  // namespace

int32_t SettledSectionStart(const TSorData& trace, int32_t a, int32_t b, int32_t pulsePoints, bool stopAtStep,
                            bool atKnee)
{
  constexpr int32_t MinPoints = 8;
  if (b - a < 2 * MinPoints)
    return a;
  const int32_t mid = (a + b) / 2;
  float rms = 0, l0 = 0, l1 = 0;
  if (FitSectionDeviation(trace, mid, b, rms, l0, l1) == 0)
    return a;
  const double slope = (static_cast<double>(l1) - l0) / (b - mid);
  const auto line = [&](int32_t j) { return l0 + (j - mid) * slope; };
  const int32_t w = std::max(3, pulsePoints / 2);
  const double limit = std::max(3.0 * rms / std::sqrt(static_cast<double>(w)), 0.005);
  // Every level read lies in [a, mid + w).
  return ReadLevels(trace, a, mid + w, [&](const auto& level) {
    // Mean distance of the w points from s above the line.
    const auto above = [&](int32_t s) {
      double m = 0;
      for (int32_t q = 0; q < w; ++q)
        m += level(s + q) - line(s + q);
      return m / w;
    };
    // The same mean slid one point at a time.
    int32_t s = a;
    double sum = above(a) * w;
    while (s < mid && std::fabs(sum / w) > limit) {
      sum += (level(s + w) - line(s + w)) - (level(s) - line(s));
      ++s;
    }
    // A response dies away above the line; a level that stays off it is an
    // event inside the section, not the end of a response.
    if (s == a || s >= mid)
      return a;
    const double first = above(a);
    if (!(first > 0 && first >= 2 * std::fabs(above((a + s) / 2))))
      return a;
    // A short cord of other backscatter behind the event that ends on a
    // splice: a pulse and two windows before the settling point (off the
    // step's own fall, which the walk's window and the noise draw out by a
    // window) the level stands as far off the line as halfway there, and
    // has stood there for a pulse.
    const int32_t off = std::max(s - 2 * w - pulsePoints, a);
    const double plateau = above(off);
    if (stopAtStep && plateau > 2 * limit && plateau >= 0.5 * above((a + s) / 2)) {
      int32_t q = a;
      while (q < off && above(q) > plateau + 2 * limit)
        ++q;
      // Level for a pulse at least; a response that dies away slowly only
      // comes down to that level where the walk stopped.
      if (off - q >= pulsePoints)
        return q;
    }
    if (stopAtStep && atKnee)
      return StartOfCordBeforeStep(a, s, pulsePoints, limit, above);
    return s;
  });
}

int32_t ClearOfClipping(const TSorData& trace, int32_t a, int32_t b, double clip, int32_t pulsePoints)
{
  if (a >= b || LevelAtPointF(trace, a) < clip)
    return a;
  return std::min(FindLevelBelowForward(trace, a, static_cast<float>(clip)) + pulsePoints, b);
}
