/*
 * Rates the level scatter of a range from the extremes that MeasureLevelStep finds, leaving out
 * the surroundings of a single dominant step where the sides are long enough.
 */
#include "analysis/StepSpread.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "analysis/LevelSteps.h"

float EstimateStepSpread(const TSorData& d, int32_t from, int32_t to, int32_t w, float slope)
{
  float low = 0, high = 0;
  int32_t lp = 0, hp = 0;
  MeasureLevelStep(d, from, to, w, low, lp, high, hp, 0.0f);
  const int32_t apart = std::abs(lp - hp);
  if (apart < 3 * w && apart < (to - from) / 3) {
    // One step dominates: measure the scatter beside it.
    const int32_t t = w / 3;
    const int32_t a = std::min(lp, hp) - t;
    const int32_t b = std::max(lp, hp) + t;
    if (a - from > w)
      MeasureLevelStep(d, from, a, w, low, lp, high, hp, 0.0f);
    if (to - b > w) {
      float low2 = 0, high2 = 0;
      int32_t lp2 = 0, hp2 = 0;
      MeasureLevelStep(d, b, to, w, low2, lp2, high2, hp2, 0.0f);
      high = std::max(high, high2);
      low = std::min(low, low2);
    }
  }
  // Extremes centred on the slope cancel the second term: w = 10, slope 0.001, low -0.03 and high
  // 0.01 leave 0.01.
  return (high - low) * 0.25f + std::fabs(static_cast<float>(2 * w) * slope + low + high);
}
