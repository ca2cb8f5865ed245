#include "analysis/ArrayStatistics.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "analysis/TraceAccess.h"

namespace {

struct WavelengthFactor {
  int32_t nw;   // nominal wavelength, nm
  float slope;  // relative change per nm of offset
  float base;   // dB/km at the nominal wavelength
};

// Single-mode attenuation by nominal wavelength: (1 + d x slope) x base.
constexpr WavelengthFactor SingleModeTable[] = {
    {1310, -0.0030534351f, 0.35f}, {1490, 0.0f, 0.22f},          {1550, -0.0025806453f, 0.2f},
    {1625, 0.0024615384f, 0.22f},  {1650, 0.0036363637f, 0.25f},
};

constexpr int32_t MultimodeFibre = 651;

template <typename Points>
float MeanOf(const Points& a, int32_t start, int32_t n)
{
  if (start < 0) {
    n += start;
    start = 0;
  }
  if (n < 1 || NoPoints(a))
    return 0;
  float sum = 0;
  for (int32_t i = start; i < start + n; ++i)
    sum += a[i];
  return sum / static_cast<float>(n);
}

template <typename Points>
int32_t BestWeightedWindowOf(const Points& a, int32_t start, int32_t end, float& mean, int32_t n, float x)
{
  if (NoPoints(a))
    return -1;
  // An empty window or one reaching past end has no mean to compare: the
  // mean of the values that exist, 0 when none does.
  if (n < 1 || start + n > end) {
    int32_t count = 0;
    float sum = 0;
    for (int32_t i = start; i < end && (n < 1 || i < start + n); ++i, ++count)
      sum += a[i];
    mean = count > 0 && n >= 1 ? sum / static_cast<float>(count) : 0.0f;
    return start;
  }
  const float f = static_cast<float>(std::pow(10.0, 0.2 * x));
  float best = a[start];
  float sum = 0;
  for (int32_t i = start; i < start + n; ++i)
    sum += a[i];
  float kept = sum;
  int32_t result = start;
  float w = 1;
  for (int32_t i = start; i < end - n; ++i) {
    sum = sum - a[i] + a[i + n];
    w = w * f;
    if (sum * w >= best) {
      best = sum * w;
      kept = sum;
      result = i + 1;
    }
  }
  mean = kept / static_cast<float>(n);
  return result;
}

template <typename Points>
int32_t MaxIndexOf(const Points& a, int32_t first, int32_t last, float& maximum, int32_t mode)
{
  float m = a[first];
  int32_t firstIndex = first;
  int32_t lastIndex = first;
  for (int32_t i = first; i <= last; ++i) {
    if (a[i] >= m)
      lastIndex = i;
    if (a[i] > m) {
      m = a[i];
      firstIndex = i;
    }
  }
  maximum = m;
  if (mode > 0)
    return lastIndex;
  return (firstIndex + lastIndex) / 2;
}

template <typename Points>
int32_t SumAboveBackwardOf(const Points& a, int32_t e, int32_t n, float t)
{
  // An empty window, or one starting before the array, is no window.
  if (n <= 0 || NoPoints(a) || e - n < 0)
    return -1;
  float sum = static_cast<float>(n) * MeanOf(a, e - n, n);
  const float limit = static_cast<float>(n) * t;
  if (sum > limit)
    return e - n;
  for (int32_t k = e - n - 1; k >= 0; --k) {
    sum += a[k] - a[k + n];
    if (sum > limit)
      return k;
  }
  return -1;
}

}  // namespace

float TypicalAttenuation(const TSorData& trace)
{
  const int32_t nw = trace.GeneralParameters->NW;
  const int32_t ft = trace.GeneralParameters->FT;
  const int32_t aw = trace.FixedParameters->AW;
  // Offset of the actual from the nominal wavelength, nm.
  float d = aw != 0 ? static_cast<float>(aw * 0.1 - nw) : 0.0f;
  if (std::fabs(d) > 500)
    d = 0;
  const float base = nw == 850 ? 3.0f : (nw == 1300 ? 0.6f : 0.2f);
  if (ft == MultimodeFibre) {
    if (nw == 0)
      return base;
    return (1 - 4 * d / static_cast<float>(nw)) * base;
  }
  for (const WavelengthFactor& row : SingleModeTable)
    if (row.nw == nw)
      return (1 + d * row.slope) * row.base;
  return base;
}

float MeanOfRange(const float* a, int32_t start, int32_t n) { return MeanOf(a, start, n); }
float MeanOfRange(SorLinearPointsView a, int32_t start, int32_t n) { return MeanOf(a, start, n); }
int32_t BestWeightedWindow(const float* a, int32_t start, int32_t end, float& mean, int32_t n, float x)
{
  return BestWeightedWindowOf(a, start, end, mean, n, x);
}
int32_t BestWindow(const float* a, int32_t start, int32_t end, float& mean, int32_t n)
{
  return BestWeightedWindowOf(a, start, end, mean, n, 0.0f);
}
int32_t FindMaxIndex(const float* a, int32_t first, int32_t last, float& maximum, int32_t mode)
{
  return MaxIndexOf(a, first, last, maximum, mode);
}
int32_t FindSumAboveBackward(const float* a, int32_t e, int32_t n, float t) { return SumAboveBackwardOf(a, e, n, t); }
int32_t BestWeightedWindow(SorLinearPointsView a, int32_t start, int32_t end, float& mean, int32_t n, float x)
{
  return BestWeightedWindowOf(a, start, end, mean, n, x);
}
int32_t BestWindow(SorLinearPointsView a, int32_t start, int32_t end, float& mean, int32_t n)
{
  return BestWeightedWindowOf(a, start, end, mean, n, 0.0f);
}
int32_t FindMaxIndex(SorLinearPointsView a, int32_t first, int32_t last, float& maximum, int32_t mode)
{
  return MaxIndexOf(a, first, last, maximum, mode);
}
int32_t FindSumAboveBackward(SorLinearPointsView a, int32_t e, int32_t n, float t)
{
  return SumAboveBackwardOf(a, e, n, t);
}

float CorrectStepForSlope(const TSorData& trace, int32_t p1, int32_t p2, int32_t p3, int32_t p4, float h, float s0,
                          float g)
{
  const auto L = [&trace](int32_t p) { return LevelAtPointF(trace, p); };
  const float gs = h > 0 ? g : -g;
  const int32_t span = (p2 - p1) + (p4 - p3);
  // Without points around the gap the slope is taken as expected.
  float s = s0;
  if (span != 0)
    s = (L(p1) + L(p3) - L(p4) - L(p2) + gs) / static_cast<float>(span);
  if (s < 0.8f * s0)
    s = 0.8f * s0;
  if (s > 1.25f * s0)
    s = 1.25f * s0;
  // Step error caused by the slope error over the gap.
  const float e = static_cast<float>(p3 - p2) * (s - s0);
  if ((h > 0 && e > 0) || (h < 0 && e < 0))
    return std::fabs(h) > std::fabs(e) ? h - e : 0.0f;
  return h;
}

float FindLargestStep(const TSorData& trace, int32_t a, int32_t b, int32_t n, int32_t& index, float s, float thr)
{
  // With a positive n every level read lies in [a, b], and a restart only
  // narrows the range; any other n is read point by point.
  const int32_t first = n > 0 ? a : -1;
  const int32_t held = b < INT32_MAX ? b + 1 : b;
  return ReadLevels(trace, first, held, [&](const auto& L) {
    const float ns = static_cast<float>(n) * s;
    float best = 0;
    index = a;
    bool restarted = false;
    for (int32_t i = a; i <= b - n; ++i) {
      // Looks that are no larger than the best, passed a block at a time:
      // the same test as below, done for many at once.
      constexpr int32_t Block = 8;
      for (; b - n - i >= Block - 1; i += Block) {
        int larger = 0;
        for (int32_t k = 0; k < Block; ++k)
          larger |= static_cast<int>(!(std::fabs(L(i + k) - L(i + k + n) - ns) <= std::fabs(best)));
        if (larger != 0)
          break;
      }
      if (i > b - n)
        break;
      // Fall over n points, and the part of it beyond the fibre slope.
      const float d = L(i) - L(i + n);
      const float e = d - ns;
      if (std::fabs(e) <= std::fabs(best))
        continue;
      const int32_t j = i + 2 * n < b ? i + 2 * n : b;
      const int32_t k = i - n > a ? i - n : a;
      float x;
      if (i - a < n)
        x = (d - (L(j - n) - L(j)) + e) * 0.5f;
      else
        x = ((L(k) - static_cast<float>(i - k) * s) - (L(j) + static_cast<float>(j - i - n) * s) + d) * 0.5f - ns;
      if (std::fabs(x) > std::fabs(best) + 1e-5f) {
        index = i;
        best = x;
        if (std::fabs(x) >= thr && !restarted) {
          // Once, over the narrowed range around the step.
          restarted = true;
          a = k;
          b = j + n < b ? j + n : b;
          best = 0;
          index = k;
          thr = 100.0f;
          i = a - 1;
        }
      }
    }
    return best;
  });
}

double MedianInPlace(std::vector<double>& v)
{
  const auto middle = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
  std::nth_element(v.begin(), middle, v.end());
  return *middle;
}
