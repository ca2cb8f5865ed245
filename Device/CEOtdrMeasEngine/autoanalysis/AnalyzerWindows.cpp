// Window means that slide by one point, extremes in a window and level
// searches with a double threshold, on the bound trace.
#include <algorithm>
#include <cmath>

#include "analysis/LevelSearches.h"
#include "analysis/LevelStatistics.h"
#include "analysis/TAutoAnalyzer.h"
#include "analysis/TraceAccess.h"

namespace {

// Linear value i of the caller's array; points beyond it take their
// computed value instead of a read past the end.
float LinearOf(const TSorData& d, const SorLinearPointsView& values, int32_t i)
{
  // The bound comes from the trace, not from the view passed in, so a non-empty view must hold as
  // many values as the trace's own linear points, or its point count if it has none.
  const int32_t n = HasLinearPointsItem(d) ? GetLinearPoints(d).size() : GetPointCount(d);
  if (!values.empty() && i >= 0 && i < n && i < GetPointCount(d))
    return values[i];
  return d.ZRVParameters->LinearValue(LevelAtPointF(d, i), false);
}

}  // namespace

// Without a trace the mean is 0, which is also a valid level, so callers that must tell the two
// apart check the trace first.
double TAutoAnalyzer::MeanLevel(int32_t i, int32_t k, int32_t linear) const
{
  if (Trace == nullptr)
    return 0;
  return MeanLevelOfPoints(*Trace, i, k, linear);
}

double TAutoAnalyzer::MeanLevelBetween(const TSorData& trace, double t, double dt, int32_t linear)
{
  return MeanLevelInWindow(trace, t, dt, linear);
}

// Needs the mean of the k points from i - 1, taken with the same k and mode; point i + k - 1
// enters and i - 1 leaves. For k = 4, a previous mean of -10.0, -10.4 entering and -10.0 leaving
// give -10.1.
double TAutoAnalyzer::SlideMean(int32_t i, int32_t k, int32_t linear, double previous) const
{
  if (Trace == nullptr || k <= 0)
    return previous;
  const TSorBlockZRVParameters& z = *Trace->ZRVParameters;
  if (linear == 0)
    return previous +
           (z.ExpandBelowMax(LevelAtPoint(*Trace, i + k - 1)) - z.ExpandBelowMax(LevelAtPoint(*Trace, i - 1))) / k;
  // Powers are averaged here, not levels, so the previous mean goes back to its linear value
  // before the slide and to a level after it.
  const double prev = z.LinearValue(previous, false);
  const double m = prev + (LinearValueAtPoint(*Trace, i + k - 1) - LinearValueAtPoint(*Trace, i - 1)) / k;
  return z.ExpandBelowMax(z.LevelFromLinear(m));
}

float TAutoAnalyzer::SlideMeanFloat(const SorLinearPointsView& linearValues, int32_t i, int32_t k, int32_t linear,
                                    float previous) const
{
  if (Trace == nullptr || k <= 0)
    return previous;
  const TSorBlockZRVParameters& z = *Trace->ZRVParameters;
  if (linear == 0)
    return previous +
           (z.ExpandBelowMax(LevelAtPointF(*Trace, i + k - 1)) - z.ExpandBelowMax(LevelAtPointF(*Trace, i - 1))) /
               static_cast<float>(k);
  // Without the caller's array the linear slide is left to the double version, which reads its
  // values from the trace.
  if (linearValues.empty())
    return static_cast<float>(SlideMean(i, k, linear, previous));
  const float prev = z.LinearValue(previous, false);
  const float m = prev + (LinearOf(*Trace, linearValues, i + k - 1) - LinearOf(*Trace, linearValues, i - 1)) /
                             static_cast<float>(k);
  return z.ExpandBelowMax(z.LevelFromLinear(m));
}

// Covers w + 1 points, i to i + w inclusive. Without a trace the index is i and the level the
// outside one.
double TAutoAnalyzer::LowestIn(int32_t i, int32_t w, int32_t& index) const
{
  index = i;
  if (Trace == nullptr)
    return AnalysisLevelOutside;
  float lo = 0, hi = 0;
  int32_t iLo = i, iHi = i;
  Trace->DataPoints->FindExtremes(i, static_cast<int64_t>(i) + w + 1, lo, iLo, hi, iHi);
  index = iLo;
  return lo;
}

double TAutoAnalyzer::HighestIn(int32_t i, int32_t w, int32_t& index) const
{
  index = i;
  if (Trace == nullptr)
    return AnalysisLevelOutside;
  return Trace->DataPoints->FindHighest(i, static_cast<int64_t>(i) + w + 1, index);
}

double TAutoAnalyzer::HighestLevelIn(int32_t i, int32_t w) const
{
  int32_t index = 0;
  return HighestIn(i, w, index);
}

double TAutoAnalyzer::SlopeBetweenWindows(int32_t a, int32_t b, int32_t w) const
{
  // The divisor is the distance between the window starts, and the windows may not touch. For a =
  // 0, b = 100 and w = 10, means of -10.0 and -10.9 give 0.9 / 90 = 0.01 dB per point, positive
  // for a fall.
  if (b - a - w <= w)
    return 0;
  return (MeanLevel(a, w, 0) - MeanLevel(b - w, w, 0)) / (b - a - w);
}

// Unlike the means and extremes above, the three level searches dereference the trace unchecked,
// so one must be bound before they are called.
int32_t TAutoAnalyzer::BackBelow(int32_t i, double level, int32_t limit) const
{
  return FindLevelBelowBackward(*Trace, i, static_cast<float>(level), limit);
}

int32_t TAutoAnalyzer::BackAbove(int32_t i, double level) const
{
  return FindLevelAboveBackward(*Trace, i, static_cast<float>(level));
}

int32_t TAutoAnalyzer::ForwardAbove(int32_t i, double level) const
{
  return FindLevelAboveForward(*Trace, i, static_cast<float>(level));
}
