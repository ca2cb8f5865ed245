/*
 * Works out how far the front reflection lifts the trace above the fibre behind it, and the launch
 * level beneath that reflection. The launch level is settled first, because both the peak height
 * and the drop to the line behind are measured from it. A return of 0 leaves excess unwritten, 1
 * marks a peak above the highest level, and 2 is the ordinary result.
 */
#include "analysis/FrontReflection.h"

#include <cmath>
#include <cstdlib>

#include "analysis/ArrayStatistics.h"
#include "analysis/EventParameters.h"
#include "analysis/LevelSearches.h"
#include "analysis/LevelStatistics.h"
#include "analysis/LineFits.h"
#include "analysis/ResponseRate.h"
#include "analysis/TraceAccess.h"
#include "sor/TSorData.h"

int32_t AnalyseFrontReflection(TSorData& trace, float& excess, float& launchLevel, float g, float alpha, float mode)
{
  const float s = static_cast<float>(trace.FixedParameters->DS[0] * 1e-4);
  const float d = static_cast<float>(GetPulseDurationAt(*trace.FixedParameters, 0));
  const double pw = trace.GetPulseWidthAtTime(0);
  const double r = EstimateResponseRate(trace);
  const TSorBlockZRVParameters& z = *trace.ZRVParameters;
  launchLevel = static_cast<float>(-z.begLevel * 0.01);
  // Without a point spacing or a measurable response the point counts
  // below have no defined value.
  if (s <= 0 || !(r > 0))
    return 0;
  const int32_t p0 = TruncHeld(trace.TimeToPoint(trace.DistanceToTime(0)) + 0.5);
  const int32_t n = TruncHeld((0.8 / r + d) / s + 2.0);
  if (trace.PointToTime(0) > TruncHeld(d / s + 0.5) / 2 + 1 || 2 * d < s || pw < 1.0)
    return 0;
  float lmax = 0;
  const int32_t imax = FindMaxLevelIndex(trace, p0, p0 + n, lmax, 1);
  if (alpha <= 0)
    alpha = TypicalAttenuation(trace);

  double launch = launchLevel;
  if (z.IntFiber == 0 && z.begLevel == 0) {
    launch = LevelAtPointF(trace, p0 + n);
    if (lmax < launch)
      return 0;
  } else if (z.IntFiber > d * 10.1) {
    // A long internal fibre before the connector shows the launch level.
    const double w = (z.IntFiber - d) * 0.9;
    // The window runs from -w to -0.05 w, so its mean belongs to the centre at -0.525 w; the alpha
    // term carries it forward to distance zero.
    launch = MeanLevelInWindow(trace, -w, 0.95 * w, 0) - alpha * trace.TimeToDistance(0.525 * w);
  }
  if (g < 0)
    launch = g;
  launchLevel = static_cast<float>(launch);

  // Height of the front peak above the launch line.
  const double h = lmax - (launch - alpha * PointToDistanceNoOffset(trace, imax));

  // Level after the reflection; without its measurement (mode not 0) the
  // launch level stands for it, so that only the formula excess remains.
  double lc = launch;
  if (mode == 0) {
    // A higher peak needs longer to recover: h = 5, r = 0.01 and s = 10 skip about 100 points, and
    // above 10 dB the skip doubles.
    const int32_t k = TruncHeld(std::fabs(h) / r * 2.0 / s);
    const int32_t q = n + (h > 10 ? 2 * k : k);
    const int32_t a = p0 + q;
    const int32_t b = TruncHeld(static_cast<float>(a) + 2 + 5000 / s);
    float rms = 0;
    float ls = 0;
    float le = 0;
    FitSectionDeviation(trace, a, b, rms, ls, le);
    const double drop = ls - le;
    const double expected = (PointToDistanceNoOffset(trace, b) - PointToDistanceNoOffset(trace, a)) * alpha;
    const double mid = alpha * PointToDistanceNoOffset(trace, (a + b) / 2) + (ls + le) * 0.5;
    // A fitted line counts as fibre only if it falls between half and twice what alpha predicts;
    // its start is then projected back to distance zero, where launch is defined.
    if (2 * drop > expected && drop < 2 * expected) {
      lc = alpha * PointToDistanceNoOffset(trace, a) + ls;
    } else if (h < 0.2) {
      float lm = 0;
      const int32_t j = FindMaxLevelIndex(trace, a, b, lm, 1);
      lc = lm < launch ? alpha * PointToDistanceNoOffset(trace, j) + lm : mid;
    } else if (std::fabs(drop) < 0.1) {
      lc = ls < le ? alpha * PointToDistanceNoOffset(trace, b) + le : mid;
    }
  }

  const float refl = static_cast<float>(ReflectanceAt(trace, 0, h));
  const double bc = -trace.FixedParameters->BC * 0.1;
  // With refl -40, BC 800, pw 100 and alpha 0.2 this gives 10 / 100 * 0.2 = 0.02 dB.
  const double e = std::pow(10.0, (refl - bc) * 0.1 - 3.0) / pw * alpha;
  excess = static_cast<float>(e);
  if (lmax > GetHighestLevel(trace)) {
    excess = static_cast<float>(2 * e);
    return 1;
  }
  // The measured drop can only raise the formula's value, never lower it.
  if (launch - lc > e)
    excess = static_cast<float>(launch - lc);
  return 2;
}
