/*
 * Estimates how blurred a frame is by measuring fine detail on a series of planes, each half the
 * size of the one before. The sharpness of a level is a quantile of its second differences, and
 * the blur is the scale factor at which that sharpness reaches a threshold derived from the
 * picture's contrast. Levels are set up on the first run and reused while blurReady stays set. The
 * result goes into the context as contrast, threshold, blur and blurred, which DefectDetector and
 * DefectClassifier test.
 */
#include "ofd/BlurringDetector.h"

#include <cmath>

namespace Ofd {

namespace {

void initialise(AnalysisContext& context)
{
  // Smallest n with 2^n above the levels limit: factors 1 ... 32.
  size_t n = 0;
  while (std::ldexp(1.0, static_cast<int>(n)) <= context.settings->blurLevelsLimit)
    ++n;
  context.blurLevels.clear();
  context.blurLevels.resize(n);
  uint32_t w = context.width;
  uint32_t h = context.height;
  for (size_t k = 0; k < n; ++k) {
    BlurLevel& level = context.blurLevels[k];
    level.factor = int32_t{1} << k;
    if (k > 0) {
      // Halving rounds up, so an odd side keeps its last column or row: 5 becomes 3.
      w = (w + 1) >> 1;
      h = (h + 1) >> 1;
    }
    // Levels the pyramid already holds are used from there; coarser ones get a plane that run
    // fills from the level before. Level 0 has no level before it, so it must come from the
    // pyramid.
    level.plane = k < context.pyramid.levelCount() ? context.pyramid.level(k) : ImagePlane::allocate(w, h, PixelGray8);
  }
  context.blurReady = true;
}

// Scale at which the fine detail reaches the contrast threshold.
double estimate(const std::vector<BlurLevel>& levels, double t)
{
  const size_t n = levels.size();
  auto s = [&](size_t k) { return levels[k].sharpness; };
  auto factor = [&](size_t k) { return static_cast<double>(levels[k].factor); };

  // First level that is less sharp than the next coarser one. If there is none, detail never gains
  // by shrinking and the coarsest factor is returned.
  size_t rise = n;
  for (size_t i = 0; i + 1 < n; ++i)
    if (s(i) < s(i + 1)) {
      rise = i;
      break;
    }
  if (rise == n)
    return factor(n - 1);

  bool below = false;
  size_t k = 0;
  // Finds the last level below the threshold before the first one above it; a level equal to the
  // threshold does neither.
  for (size_t j = rise; j < n; ++j) {
    if (s(j) < t) {
      below = true;
      k = j;
    } else if (s(j) > t) {
      break;
    }
  }
  if (below) {
    if (k >= n - 1)
      return factor(n - 1);
    // Linear interpolation between the two levels around the threshold. Factors 2 and 4 with
    // sharpness 6 and 14 and a threshold of 10 give (2 * 4 + 4 * 4) / 8 = 3.
    return (factor(k) * (s(k + 1) - t) + factor(k + 1) * (t - s(k))) / (s(k + 1) - s(k));
  }
  const size_t i = rise;
  // The full-size level already reaches the threshold, so the result is at most 1: a threshold of
  // 10 against a sharpness of 20 gives 0.5.
  if (i == 0)
    return t / s(0);
  // Parabolic peak of the sharpness around the rise.
  const double delta = -0.5 * (s(i + 1) - s(i - 1)) / (s(i + 1) + s(i - 1) - 2 * s(i));
  // The sign of delta picks the neighbour to mix in. From factor 4, a delta of 0.25 gives 0.75 * 4
  // + 0.25 * 8 = 5, and -0.25 gives 0.75 * 4 + 0.25 * 2 = 3.5.
  if (delta > 0)
    return (1 - delta) * factor(i) + delta * factor(i + 1);
  return (1 + delta) * factor(i) - delta * factor(i - 1);
}

}  // namespace

void BlurringDetector::run(AnalysisContext& context) const
{
  if (!context.settings->blurringCheck)
    return;
  if (!context.blurReady)
    initialise(context);
  const size_t n = context.blurLevels.size();

  // Without a fibre fixed values are stored and the frame counts as blurred. The classifier tests
  // for the fibre first, so it still reports the missing fibre.
  if (!context.fiberFound) {
    context.contrast = 255.0;
    context.threshold = 64.0;
    context.blur = 32.0;
    context.blurred = true;
    return;
  }

  const double q = context.settings->contrastQuantile;
  // Levels go from fine to coarse because an owned plane is scaled from the one just before it.
  for (size_t k = 0; k < n; ++k) {
    BlurLevel& level = context.blurLevels[k];
    if (level.plane.ownsData())
      halfScale(context.blurLevels[k - 1].plane, level.plane);
    secondDifferenceHistogram(level.plane, level.histogram);
    cumulativeHistogram(level.histogram, level.cumulative);
    level.sharpness = histogramQuantile(level.cumulative, q);
  }

  // Needs at least three levels, which means a blurLevelsLimit of 4 or more.
  intensityHistogram(context.blurLevels[2].plane, context.intensity);
  cumulativeHistogram(context.intensity, context.intensityCumulative);
  context.contrast =
      histogramQuantile(context.intensityCumulative, q) - histogramQuantile(context.intensityCumulative, 1 - q);
  const double reference = context.settings->referenceContrast;
  // The sign of the exponent keeps the factor at or below 1 on both sides of the reference. A
  // contrast of half or of twice the reference both give about 0.92 of contrast / 6; an equal one
  // gives exactly contrast / 6.
  const double e = context.contrast < reference ? -0.125 : 0.125;
  context.threshold = std::pow(reference / context.contrast, e) * context.contrast / 6;
  const Verdict verdict = judge(context.blurLevels, context.contrast, context.threshold, context.options->blurLimit);
  context.blur = verdict.blur;
  context.blurred = verdict.blurred;
}

BlurringDetector::Verdict BlurringDetector::judge(const std::vector<BlurLevel>& levels, double contrast,
                                                  double threshold, double blurLimit)
{
  const double blur = estimate(levels, threshold);
  // A flat picture or a zero denominator leaves no usable estimate: such a
  // frame cannot be judged sharp.
  if (!(contrast > 0.0) || !std::isfinite(threshold) || !std::isfinite(blur))
    return Verdict{static_cast<double>(levels.back().factor), true};
  // A blur equal to the limit already counts as blurred.
  return Verdict{blur, blur >= blurLimit};
}

}  // namespace Ofd
