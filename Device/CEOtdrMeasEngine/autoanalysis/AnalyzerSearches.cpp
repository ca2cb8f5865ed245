// Point refinements, local accuracy and the edge and dip searches that the
// detection shares, on the bound trace.
#include <algorithm>
#include <cmath>

#include "analysis/EdgeSearch.h"
#include "analysis/LevelStatistics.h"
#include "analysis/LineFits.h"
#include "analysis/PeakWidth.h"
#include "analysis/TAutoAnalyzer.h"
#include "analysis/TraceAccess.h"
#include "sor/SorDistance.h"

// Both points after j must lie below the level at i itself, so a single low point is not taken for
// the drop. With two points or fewer before end the result is i, and without a drop it is end - 2.
int32_t TAutoAnalyzer::FindDropStart(int32_t i, int32_t end) const
{
  if (i >= end - 2)
    return i;
  const float li = LevelAtPointF(*Trace, i);
  for (int32_t j = i; j < end - 2; ++j)
    if (LevelAtPointF(*Trace, j + 1) < li && LevelAtPointF(*Trace, j + 2) < li)
      return j;
  return end - 2;
}

int32_t TAutoAnalyzer::BackOverRise(int32_t i, int32_t limit, double d) const
{
  // Walks back while the points before are clearly higher. It stops where one step back gains less
  // than 1.5 d and two steps less than 4.5 d: 0.15 and 0.45 dB for d = 0.1.
  if (i <= limit + 1)
    return i;
  const float d1 = static_cast<float>(1.5 * d);
  const float d2 = static_cast<float>(4.5 * d);
  for (int32_t j = i; j > limit + 1; --j) {
    const float lj = LevelAtPointF(*Trace, j);
    if (LevelAtPointF(*Trace, j - 1) < lj + d1 && (j <= limit + 2 || LevelAtPointF(*Trace, j - 2) < lj + d2))
      return j;
  }
  return limit + 1;
}

int32_t TAutoAnalyzer::BackWalkLimited(int32_t i, int32_t limit, double a) const
{
  // Bounds the backward walk: 30 zone and 20 pulse points allow 11 points, or 22 when a exceeds
  // 0.75, unless limit is nearer.
  int32_t span = ZonePoints - PulsePoints + 1;
  if (a > 0.75)
    span *= 2;
  return FindEdgeBackward(*Trace, i, std::max(limit, i - span), a);
}

// The slope is the fitted fall per point, positive where the level drops. Without a fit both
// results are 0; with the fitted end too near the floor only the accuracy stays 0.
void TAutoAnalyzer::SectionAccuracy(int32_t a, int32_t b, double& accuracy, double& slope) const
{
  accuracy = 0;
  slope = 0;
  float sigma = 0, s = 0, e = 0;
  if (b <= a || FitSectionDeviation(*Trace, a, b, sigma, s, e) == 0)
    return;
  slope = (static_cast<double>(s) - e) / (b - a);
  // With the floor at -30 and sigma 0.5, the fitted end must reach at least -26.5.
  if (e - sigma < FloorLevel + 3.0)
    return;
  const double f = 2 * std::pow(10.0, 0.2 * (FloorLevel - 2.4));
  const float two = 2 * sigma;
  accuracy = RatioToDb(std::pow(10.0, 0.2 * (e + two)) - f) - RatioToDb(std::pow(10.0, 0.2 * (e - two)) + f);
  accuracy = std::max(0.002, std::min(accuracy, 0.25));
}

void TAutoAnalyzer::LocalAccuracy(int32_t i, int32_t w, int32_t limit, double& accuracy, double& slope) const
{
  // Reaches back 4 w or to limit, whichever is nearer, but at least half way to limit. For i =
  // 1000 and w = 50, limit 700 gives 800 and limit 0 gives 500.
  const int32_t from = std::min((i + limit) / 2, std::max(i - 4 * w, limit));
  SectionAccuracy(from, i + w, accuracy, slope);
  if (w >= Thresholds.MinPin && accuracy > PulseAccuracy()) {
    double a2 = 0, s2 = 0;
    SectionAccuracy(i, i + w, a2, s2);
    // Only the accuracy is replaced; the slope stays that of the longer section.
    if (a2 < accuracy)
      accuracy = a2;
  }
}

// Returns the lowest point between the highest points near both ends, provided it lies more than
// 0.5 dB under each of them; 0 means no dip.
int32_t TAutoAnalyzer::FindDip(int32_t a, int32_t b, int32_t w, int32_t n) const
{
  if (b - a < 2 * w || b - a < 3 * n)
    return 0;
  int32_t k1 = a, k2 = b, km = a;
  float h1 = static_cast<float>(HighestIn(a, w, k1));
  float h2 = static_cast<float>(HighestIn(b - w - 1, w, k2));
  float m = static_cast<float>(LowestIn(k1, k2 - k1, km));
  if (km >= k2 || h1 - m <= 0.5f || h2 - m <= 0.5f)
    return 0;
  if (n > 1) {
    // Near the noise the single points are replaced by linear means.
    const auto mean = [&](float level, int32_t index) {
      return level < FloorLevel + 5.0 ? static_cast<float>(MeanLevelOfPoints(*Trace, index, n, 1)) : level;
    };
    h1 = mean(h1, k1);
    h2 = mean(h2, k2);
    m = mean(m, km);
  }
  return h1 - m > 0.5f && h2 - m > 0.5f ? km : 0;
}

int32_t TAutoAnalyzer::FindRiseAboveSloped(int32_t start, int32_t end, double level, double slope, int32_t w) const
{
  const double dx = (PointToDistanceNoOffset(*Trace, start + 1) - PointToDistanceNoOffset(*Trace, start)) * slope;
  // A window's mean belongs to its middle, so the sloped line is read half a window on. With w =
  // 10 and dx = 0.001 the first mean is held against level - 0.005, the next against level -
  // 0.006.
  double offset = (w / 2) * dx;
  const int32_t last = std::min(end, PointCount) - w;
  if (start >= last)
    return last;
  double m = MeanLevelOfPoints(*Trace, start, w, 1);
  for (int32_t i = start; i < last; ++i) {
    if (i > start)
      m = SlideMean(i, w, 1, m);
    if (m > level - offset)
      return i + w / 2;
    offset += dx;
  }
  return last;
}

int32_t TAutoAnalyzer::FindSlopeStretch(int32_t start, int32_t w, int32_t end, double high, double low) const
{
  const double d = PointToDistanceNoOffset(*Trace, start + w) - PointToDistanceNoOffset(*Trace, start);
  // The fall is taken between two short means w points apart, which damps noise: w = 30 compares
  // means of 4 points.
  const int32_t k = w / 10 + 1;
  double m1 = MeanLevelOfPoints(*Trace, start, k, 0);
  double m2 = MeanLevelOfPoints(*Trace, start + w, k, 0);
  const int32_t last = end - k - w;
  if (start >= last)
    return start;
  const int64_t held = GetPointCount(*Trace);
  for (int32_t i = start; i < last; ++i) {
    const double drop = m1 - m2;
    if (low * d < drop && drop < high * d)
      return i;
    // Windows wholly past the data, or wholly before it, read the outside
    // level throughout: the means stand still, and so does the answer.
    if (w >= 0) {
      if (i >= held)
        return last;
      // From here the next slide reads point -1 at the furthest, still outside the data. For w =
      // 30 and k = 4 this is -35; the 64-bit sum cannot overflow.
      const int64_t before = -(static_cast<int64_t>(w) + k) - 1;
      if (i < before)
        i = static_cast<int32_t>(std::min<int64_t>(before, last - 1));
    }
    m1 += (LevelAtPoint(*Trace, i + k) - LevelAtPoint(*Trace, i)) / k;
    m2 += (LevelAtPoint(*Trace, i + w + k) - LevelAtPoint(*Trace, i + w)) / k;
  }
  return last;
}

double TAutoAnalyzer::PeakWidthBetween(const TSorData& trace, double from, double to)
{
  const int32_t a = TruncHeld(trace.TimeToPoint(DistanceToTimeNoOffset(trace, from)));
  const int32_t b = TruncHeld(trace.TimeToPoint(DistanceToTimeNoOffset(trace, to)));
  float level = 0;
  int32_t index = a, iLo = a;
  float lo = 0;
  // Both end points are searched, hence b + 1, widened first so that it cannot overflow. Only the
  // highest point's index is used further.
  trace.DataPoints->FindExtremes(a, static_cast<int64_t>(b) + 1, lo, iLo, level, index);
  const double points = MeasurePeakWidth(trace, index);
  const TSorBlockFixedParameters& fp = *trace.FixedParameters;
  return SorDistance::KmOfTimeFolded(points * GetPointSpacingOfGroup(fp, 0), SorDistance::GroupIndex(fp.GI));
}
