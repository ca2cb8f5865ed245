/*
 * Estimates how small a level step the trace can show between two points. The range is cut into at
 * most 20 overlapping sections, each measured with MeasureLevelStep, and the quietest one gives
 * the estimate and its position in pos. The noise expected from the floor is a lower bound, and 0
 * stands for no usable estimate.
 */
#include "analysis/StepNoise.h"

#include <algorithm>
#include <cmath>

#include "analysis/LevelSteps.h"
#include "analysis/TraceAccess.h"

namespace {

constexpr int16_t Multimode = 651;

// Averaging w points takes 2.5 log10(w) dB off the noise, about 1.5 dB for w = 4.
float FloorEstimate(const TSorData& d, double nf, int32_t i, int32_t w)
{
  return static_cast<float>(
      0.22 * TSorBlockZRVParameters::DbToPower(nf - LevelAtPointF(d, i) - 2.5 * std::log10(static_cast<double>(w))));
}

}  // namespace

float EstimateStepNoise(const TSorData& d, int32_t a, int32_t b, int32_t w, float slope, int32_t& pos)
{
  if (w < 1)
    return 0;
  pos = a;
  const float lim = d.GeneralParameters && d.GeneralParameters->FT == Multimode ? 0.225f : 0.45f;
  const double nf = GetNoiseFloor(*d.FixedParameters);
  float r0 = FloorEstimate(d, nf, a, w);
  float best = 1.0f;
  const int32_t n = b - a;
  if (n < 16)
    return r0;
  const int32_t cnt = std::min(TruncHeld(std::sqrt(static_cast<double>(n)) / 2), 20);
  const int32_t step = n / cnt;
  // With n at least 16, step is at least 8, so w cannot fall below 2 here.
  if (step < 3 * w)
    w = step / 3;
  else if (step > 30 * w)
    w = step / 30;
  int32_t i = a;
  int32_t e = a + step + w - 1;
  for (int32_t s = 0; s < cnt; ++s) {
    const int32_t end = std::min(e, b);
    float low = 0, high = 0;
    int32_t lp = 0, hp = 0;
    float st = MeasureLevelStep(d, i, end, w, low, lp, high, hp, slope);
    if (st >= 0) {
      float small = std::min(-low, high);
      const int32_t at = high > -low ? hp : lp;
      const int32_t s2 = at + (w + 1) / 2;
      const int32_t e2 = s2 + (end - i);
      if (st >= 2 * small && e2 < b) {
        // A single step: measure once more just behind it.
        float low2 = 0, high2 = 0;
        int32_t lp2 = 0, hp2 = 0;
        MeasureLevelStep(d, s2, e2, w, low2, lp2, high2, hp2, slope);
        // Two extremes on one side mean a common offset: 0.01 and 0.05 become -0.02 and 0.02.
        if ((low2 > 0 && high2 > 0) || (low2 < 0 && high2 < 0)) {
          const float m = (low2 + high2) / 2;
          low2 -= m;
          high2 -= m;
        }
        const float value = 1.9f * high2;
        if (value < st && value > 0) {
          st = value;
          small = std::min({small, -low2, high2});
        }
      }
      if (st < 2 * small && (st + small) / 2 < best) {
        best = (st + small + 0.001f) / 2;
        r0 = FloorEstimate(d, nf, i, w);
        pos = i;
      }
    }
    i += step;
    if (i + step > b)
      i = b - step;
    e += step;
  }
  const float result = std::max(best, r0);
  // A best still at 1 means that no section qualified; it exceeds both limits and gives 0.
  return result > lim ? 0.0f : result;
}
