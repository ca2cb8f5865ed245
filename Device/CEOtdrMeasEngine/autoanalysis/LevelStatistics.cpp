#include "analysis/LevelStatistics.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "analysis/ArrayStatistics.h"
#include "analysis/TraceAccess.h"
#include "sor/SorLinearTable.h"

namespace {

float SumOfArray(const float* values, int32_t first, int32_t last, float sum)
{
  for (int32_t i = first; i < last; ++i)
    sum += values[i];
  return sum;
}

// Linear value of point i: from the given array inside the trace (of
// pointCount points, GetPointCount's, asked once by a loop) and the array,
// else computed from the point's level, -65.5 dB outside.
template <typename Points>
float LinearAt(const TSorData& trace, int32_t pointCount, const Points& linear, size_t linearCount, int32_t i)
{
  if (!NoPoints(linear) && i >= 0 && static_cast<size_t>(i) < linearCount && i < pointCount)
    return linear[i];
  return trace.ZRVParameters->LinearValue(LevelAtPointF(trace, i), false);
}

// The sum of LinearAt over [start, end) in index order: the points the
// array holds are read in a loop of their own, without the bounds test and
// the array's kind asked at every point.
template <typename Points>
float SumOfLinear(const TSorData& trace, int32_t pointCount, const Points& linear, int32_t start, int32_t end)
{
  const size_t linearCount = !NoPoints(linear) ? static_cast<size_t>(pointCount) : 0;
  const int32_t held = std::min(pointCount, static_cast<int32_t>(std::min<size_t>(linearCount, INT32_MAX)));
  const int32_t first = std::clamp(0, start, end);
  const int32_t last = std::clamp(held, first, end);
  float sum = 0;
  for (int32_t i = start; i < first; ++i)
    sum += LinearAt(trace, pointCount, linear, linearCount, i);
  if constexpr (std::is_same_v<Points, SorLinearPointsView>) {
    if (const float* values = linear.Array())
      sum = SumOfArray(values, first, last, sum);
    else
      for (int32_t i = first; i < last; ++i)
        sum += linear[static_cast<size_t>(i)];
  } else {
    sum = SumOfArray(linear, first, last, sum);
  }
  for (int32_t i = last; i < end; ++i)
    sum += LinearAt(trace, pointCount, linear, linearCount, i);
  return sum;
}

// Point range [start, end) of two fractions of the trace.
void FractionRange(const TSorData& trace, float from, float to, int32_t& start, int32_t& end)
{
  const float n = static_cast<float>(VaryingPointCount(trace));
  start = TruncHeld(n * from);
  end = TruncHeld(n * to);
}

template <typename Points>
float RmsOf(const Points& values, int32_t start, int32_t end)
{
  if (NoPoints(values) || end - start < 4)
    return 0;
  float sum = 0;
  for (int32_t i = start; i < end; ++i)
    sum += values[i] * values[i];
  return std::sqrt(sum / static_cast<float>(end - start));
}

template <typename Points>
float AverageOf(const TSorData& trace, const Points& linear, int32_t start, int32_t count, int32_t mode)
{
  const int32_t n = GetPointCount(trace);
  if (start + count > n)
    count = n - start;
  if (count < 1)
    return 0;
  const TSorBlockZRVParameters& z = *trace.ZRVParameters;
  if (mode == 0) {
    float sum = 0;
    ReadLevels(trace, start, start + count, [&](const auto& level) {
      for (int32_t i = start; i < start + count; ++i)
        sum += z.ExpandBelowMax(level(i));
    });
    return sum / static_cast<float>(count);
  }
  const float m = SumOfLinear(trace, n, linear, start, start + count) / static_cast<float>(count);
  if (mode == 2)
    return m;
  return z.ExpandBelowMax(z.LevelFromLinear(m));
}

}  // namespace

float CalcRms(const float* values, int32_t start, int32_t end) { return RmsOf(values, start, end); }
float CalcRms(SorLinearPointsView values, int32_t start, int32_t end) { return RmsOf(values, start, end); }

float AverageLevel(const TSorData& trace, const float* linear, int32_t start, int32_t count, int32_t mode)
{
  return AverageOf(trace, linear, start, count, mode);
}
float AverageLevel(const TSorData& trace, SorLinearPointsView linear, int32_t start, int32_t count, int32_t mode)
{
  return AverageOf(trace, linear, start, count, mode);
}

namespace {

// The sum of value(i, level of point i) over count points from start, in
// the order of a walk over every point.
template <class Value>
double SumOfPoints(const TSorData& trace, int32_t start, int32_t count, Value value)
{
  const auto at = [&](int64_t i) { return value(i, LevelAtPoint(trace, static_cast<int32_t>(i))); };
  // Far outside the data every point gives the same value.
  const int64_t end = static_cast<int64_t>(start) + count;
  const WalkedPoints walked = PointsWalked(trace, start, end);
  double sum = 0;
  if (start < walked.first)
    sum += at(start) * static_cast<double>(walked.first - start);
  // A walk within the held levels reads them without a test per point.
  const float* held = walked.first >= 0 && walked.end <= INT32_MAX
                          ? HeldLevels(trace, static_cast<int32_t>(walked.first), static_cast<int32_t>(walked.end))
                          : nullptr;
  if (held != nullptr)
    for (int64_t i = walked.first; i < walked.end; ++i)
      sum += value(i, static_cast<double>(held[i]));
  else
    for (int64_t i = walked.first; i < walked.end; ++i)
      sum += at(i);
  if (walked.end < end)
    sum += at(walked.end) * static_cast<double>(end - walked.end);
  return sum;
}

}  // namespace

double MeanLevelOfPoints(const TSorData& trace, int32_t start, int32_t count, int32_t linear)
{
  if (count <= 0)
    return 0;
  const TSorBlockZRVParameters& z = *trace.ZRVParameters;
  if (linear == 0) {
    const auto expanded = [&](int64_t, double level) { return z.ExpandBelowMax(level); };
    return SumOfPoints(trace, start, count, expanded) / count;
  }
  // The linear values of the samples' own levels come from the shared table.
  const SorPointLinearValues values(*trace.DataPoints, z.GetFloor(), z.GetBelowFloorFactor());
  return MeanLinearLevelOfPoints(trace, values, start, count);
}

double MeanLinearLevelOfPoints(const TSorData& trace, const SorPointLinearValues& values, int32_t start, int32_t count)
{
  if (count <= 0)
    return 0;
  const TSorBlockZRVParameters& z = *trace.ZRVParameters;
  const auto linear = [&](int64_t i, double level) { return values.At(static_cast<int32_t>(i), level); };
  return z.ExpandBelowMax(z.LevelFromLinear(SumOfPoints(trace, start, count, linear) / count));
}

double MeanLevelInWindow(const TSorData& trace, double t, double dt, int32_t linear)
{
  const int32_t i = TruncHeld(trace.TimeToPoint(t));
  const double e = trace.TimeToPoint(t + dt);
  return MeanLevelOfPoints(trace, i, TruncHeld(e - i + 0.5), linear);
}

double MeanLevelBetween(const TSorData& trace, double t1, double t2, double factor)
{
  const int32_t i1 = TruncHeld(trace.TimeToPoint(t1));
  const int32_t i2 = TruncHeld(trace.TimeToPoint(t2));
  if (i1 == i2)
    return LevelAtPoint(trace, i1) * factor;
  // Reversed bounds hold no points.
  if (i2 < i1)
    return 0;
  double sum = 0;
  for (int32_t i = i1; i <= i2; ++i)
    sum += factor * LevelAtPoint(trace, i);
  return sum / (i2 - i1 + 1);
}

float NoiseRms(const TSorData& trace, float from, float to, float reference)
{
  int32_t start = 0;
  int32_t end = 0;
  FractionRange(trace, from, to, start, end);
  const int32_t n = end - start;
  if (n < 4)
    return 0;
  const TSorBlockZRVParameters& z = *trace.ZRVParameters;
  const SorLinearPointsView linear = GetLinearPoints(trace);
  float rms;
  if (HasLinearPointsItem(trace)) {
    // Points beyond the stored array count with their computed value.
    const int32_t stored = linear.size();
    if (start >= 0 && end <= stored && end <= GetPointCount(trace)) {
      rms = CalcRms(linear, start, end);
    } else {
      const int32_t points = GetPointCount(trace);
      float sum = 0;
      for (int32_t i = start; i < end; ++i) {
        const float v = LinearAt(trace, points, linear, static_cast<size_t>(linear.size()), i);
        sum += v * v;
      }
      rms = std::sqrt(sum / static_cast<float>(n));
    }
  } else {
    float sum = 0;
    for (int32_t i = start; i < end; ++i) {
      const float v = z.LinearValue(LevelAtPointF(trace, i), false) - reference;
      sum += v * v;
    }
    rms = std::sqrt(sum / static_cast<float>(n));
  }
  return z.LevelFromLinear(rms);
}

float RmsDeviation(const TSorData& trace, float from, float to, float reference)
{
  int32_t start = 0;
  int32_t end = 0;
  FractionRange(trace, from, to, start, end);
  const int32_t n = end - start;
  if (n <= 3)
    return 0;
  const SorLinearPointsView linear = GetLinearPoints(trace);
  const size_t stored = static_cast<size_t>(linear.size());
  const int32_t points = GetPointCount(trace);
  float sum = 0;
  for (int32_t i = start; i < end; ++i) {
    const float v = LinearAt(trace, points, linear, stored, i) - reference;
    sum += v * v;
  }
  return trace.ZRVParameters->LevelFromLinear(std::sqrt(sum / static_cast<float>(n)));
}

float LevelNoiseError(const TSorData& trace, int32_t i, int32_t count, int32_t direction)
{
  if (direction == 0)
    return 0.5f * (LevelNoiseError(trace, i, count, +1) - LevelNoiseError(trace, i, count, -1));
  // Signal over the noise floor, in dB and on the linear scale.
  const float L = static_cast<float>(LevelAtPointF(trace, i) - GetNoiseFloor(*trace.FixedParameters));
  float r = static_cast<float>(TSorBlockZRVParameters::DbToPower(L));
  const float dir = static_cast<float>(direction);
  if (count == 1 && r > -dir)
    return TSorBlockZRVParameters::PowerToDb(r + dir) - L;
  if (count > 1)
    r = r * std::sqrt(static_cast<float>(count));
  // A ratio that underflowed to 0 has no level of its own.
  if (r > -dir && r > 0)
    return TSorBlockZRVParameters::PowerToDb(r + dir) - TSorBlockZRVParameters::PowerToDb(r);
  return 100.0f;
}
