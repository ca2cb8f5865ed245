/*
 * Finds the point at which a loss step begins, searching forward from p. Level averages before and
 * behind the transition give the step height, and a first walk looks for points that stay below
 * the middle of the expected transition. From that guess a least squares search moves the modelled
 * step along the trace, first in coarse strides and then point by point. Slopes are losses per
 * point, so a falling line has a positive slope.
 */
#include "analysis/StepPosition.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "analysis/LevelStatistics.h"
#include "analysis/TraceAccess.h"
#include "analysis/TransitionModel.h"

namespace {

constexpr int32_t Plain = 0;

}  // namespace

int32_t FitStepPosition(const TSorData& d, int32_t p, int32_t w, int32_t n, float slope)
{
  // Nothing to average or no transition: the step stays where it was asked.
  if (n < 1 || w < 1)
    return p;
  const auto L = [&](int32_t i) { return LevelAtPointF(d, i); };
  const float floor = static_cast<float>(GetLowestLevel(d));
  float m0 = AverageLevel(d, nullptr, p - n / 2, n, Plain);
  // An even n centres the average half a point before p: for n = 4 it covers p - 2 to p + 1.
  if (n % 2 == 0)
    m0 -= slope / 2;
  const float m1 = std::max(AverageLevel(d, nullptr, p + w + n, n, Plain), floor);
  const float m2 = std::max(AverageLevel(d, nullptr, p + w + 2 * n, n, Plain), floor);
  const float st1 = m0 - m1 - static_cast<float>(w + n + n / 2) * slope;
  const float st2 = m0 - m2 - static_cast<float>(w + 2 * n + n / 2) * slope;
  float st = st1;
  int32_t walk = n;
  int32_t range = n;
  // The farther average shows more loss, so the transition may not have ended at the nearer one;
  // the walk and the search are extended to match.
  if (st2 > st1) {
    st = st2;
    walk = 2 * n + (w + 1) / 2;
    range = (w + 1) / 2 + 2 * n;
  }
  // Expected shape of the transition, in dB from the level at its start.
  float lm = m0 - 0.45f * st + 0.002f - static_cast<float>(w / 2) * slope;
  std::vector<float> model;
  const bool shaped = st > 0.02f;
  if (shaped) {
    model.resize(static_cast<size_t>(w));
    for (int32_t k = 0; k < w; ++k) {
      const float v = CalcTransitionModel(st, slope, slope, w, k);
      model[static_cast<size_t>(k)] = v > 0 ? 5 * std::log10(v) : 0.0f;
    }
    lm = model[static_cast<size_t>(w / 2)] + m0 + 0.05f * st;
  }
  // First guess: the walk ends at the first run of points below the mid level.
  const int32_t runLength = n / 100 + 3;
  int32_t run = 0;
  int32_t runStart = 0;
  int32_t guess = -1;
  // A few points must lie below in a row, 4 for n = 100, so that a single noisy point does not end
  // the walk.
  for (int32_t j = 0; j < walk; ++j) {
    if (L(p + w / 2 + j) < lm - static_cast<float>(j) * slope) {
      if (run++ == 0)
        runStart = j;
      if (run == runLength) {
        guess = runStart - 1;
        break;
      }
    } else {
      run = 0;
    }
  }
  // A finished run that began at offset 0 also leaves -1; the test of run keeps it apart from a
  // walk without a result, and the clamp turns it into 0.
  if (guess < 0 && run < runLength)
    guess = run > 0 ? runStart : walk;
  guess = std::clamp(guess, 0, walk - 1);
  if (guess >= range)
    return p + guess;

  const auto line = [&](int32_t j) { return m0 - static_cast<float>(j) * slope; };
  // Squared deviation from the model with the step at offset k; limit stops
  // the transition part once reached (0: no limit).
  const auto deviation = [&](int32_t k, double limit) {
    // For k up to n the three parts cover w + n points whatever k is, which keeps the sums of
    // different offsets comparable.
    double sum = 0;
    for (int32_t j = 0; j < k; ++j) {
      const double e = L(p + j) - line(j);
      sum += e * e;
    }
    const float atK = line(k);
    float modelLevel = atK;
    for (int32_t t = 0; t < w; ++t) {
      modelLevel = shaped ? atK + model[static_cast<size_t>(t)]
                          : atK - static_cast<float>(t) * (st / static_cast<float>(w) + slope);
      if (modelLevel > atK - 10) {
        const double e = L(p + k + t) - modelLevel;
        sum += e * e;
      }
      if (limit > 0 && sum >= limit)
        return sum;
    }
    if (modelLevel <= m0 - 10)
      return sum;
    for (int32_t j = k + w; j < k + w + n - k; ++j) {
      const float level = m0 - st - static_cast<float>(j) * slope;
      if (level <= m0 - 10)
        continue;
      const double e = L(p + j) - level;
      sum += e * e;
    }
    return sum;
  };
  const int32_t q = (n - guess) / 4;
  // The coarse stride is the root of a quarter of the remaining points: 100 points give 5.
  const int32_t cs = q < 1 ? 1 : std::max(1, static_cast<int32_t>(std::sqrt(static_cast<double>(q))));
  const double worse = st > 0.1f ? 1.2 : 1.03;
  int32_t best = guess;
  double bestSum = deviation(guess, 0);
  int32_t step = cs;
  int32_t end = range;
  int32_t k = guess + step;
  while (k < end) {
    const double sum = deviation(k, bestSum);
    // Sums within 0.1 percent count as equal, and the later offset wins.
    if (sum <= 1.001 * bestSum) {
      bestSum = sum;
      best = k;
      // deviation holds n by reference, so this lengthens the compared stretch and raises the
      // bound of the fine search.
      if (k == n - 1)
        ++n;
    } else if (sum > worse * bestSum) {
      if (step == 1)
        break;
      // Too far: search again point by point around the best so far.
      step = 1;
      k = std::max(best - cs, 0) + 1;
      end = std::min(best + cs, n);
      continue;
    }
    k += step;
  }
  return p + best;
}
