#include "NonlinearityCorrection.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Truncation of a corrected level to a stored sample, held to the sample's
// range instead of wrapping.
uint32_t ToSample(float v)
{
  if (!(v > 0.0f))
    return 0;
  if (v >= 4294967295.0f)
    return std::numeric_limits<uint32_t>::max();
  return static_cast<uint32_t>(v);
}

void CorrectSegmentInPlace(TAcqSegment& seg, uint32_t threshold, float zero, uint32_t zeroLevel, float a, float b,
                           float k, float s)
{
  if (!seg.samples)
    return;
  for (int32_t i = 0; i < seg.count; ++i) {
    const uint32_t v = seg.samples[i];
    if (v <= threshold)
      continue;
    const float x = static_cast<float>(static_cast<int64_t>(v) - zeroLevel);
    float y;
    if (b >= 1e-6f) {
      const float u = x * s;
      y = ((a - u * b) * u + 1.0f) * x + zero;
    } else {
      y = (x * k + 1.0f) * x + zero;
    }
    seg.samples[i] = ToSample(y);
  }
}

}  // namespace

void CorrectNonlinearity(TAcqTrace& record, float a, float b, int32_t mode)
{
  if (record.fullScale == 0)
    return;

  // Bookkeeping: the scale to full scale, the relative zero, the span.
  record.scale = 1.0 / (static_cast<double>(record.fullScale) * record.gain);
  const float s = static_cast<float>(record.scale);
  record.zeroRatio = static_cast<double>(record.zeroLevel) / record.fullScale;
  const float above = static_cast<float>(static_cast<int64_t>(record.fullScale) - record.zeroLevel);
  const float u0 = above * s;
  record.nonlinFactor = (a - u0 * b) * u0 + 1.0f;
  const double span = above * record.nonlinFactor;
  record.span = span > 0.0 ? static_cast<uint32_t>(std::min(span, 4294967295.0)) : 0;
  record.linCoeff = a;

  if (record.nonlinFactor <= 1.001)
    return;

  // Above t the correction exceeds 0.02 %.
  const float k = s * a;
  const float t = 0.0002f / k;
  const float zero = static_cast<float>(record.zeroLevel);

  if (mode != 0) {
    if (mode > 0)
      record.BuildLevels();
    if (!record.levels)
      return;
    if (b < 1e-6f) {
      const int32_t total = record.TotalCount();
      for (int32_t i = 0; i < total; ++i) {
        const float v = i < record.levelCount ? record.levels[i] : 0.0f;
        if (v > t)
          SetSampleAt(record, i, ToSample((v * k + 1.0f) * v + zero));
      }
      return;
    }
  }

  // In place, on the samples as they stand. A threshold beyond the sample
  // range leaves every sample as it is.
  const double limit = static_cast<double>(record.zeroLevel) + t;
  if (!(limit < 4294967295.0))
    return;
  const uint32_t threshold = limit > 0.0 ? static_cast<uint32_t>(limit) : 0;
  for (TAcqSegment* seg : {&record.segFirst, &record.segMain, &record.segLast})
    CorrectSegmentInPlace(*seg, threshold, zero, record.zeroLevel, a, b, k, s);
}
