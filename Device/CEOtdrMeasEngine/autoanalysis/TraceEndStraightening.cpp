// Rewrites the two ends of a trace's points along a given slope.
#include <algorithm>
#include <cstdint>

#include "analysis/TAutoAnalyzer.h"
#include "analysis/TSorFilter.h"
#include "analysis/TraceAccess.h"
#include "sor/TSorData.h"

// Replaces the points before t1 and from t2 onward by lines that fall by slope dB per km, and
// leaves those between as measured.
void TAutoAnalyzer::StraightenTraceEnds(TSorData* trace, double t1, double t2, double slope)
{
  if (trace == nullptr || GetFirstGroup(*trace->DataPoints) == nullptr)
    return;
  TSorData& d = *trace;
  const int32_t n = GetPointCount(d);
  int32_t i1 = 0;
  int32_t i2 = 0;
  double l1 = 0;
  double l2 = 0;
  {
    // The end levels are read from the smoothed points; mode 0 then
    // restores the measured ones.
    TSorFilter filter(trace);
    filter.Analyse(5);
    i1 = TruncHeld(d.FixedParameters->TimeToPoint(t1));
    i2 = TruncHeld(d.FixedParameters->TimeToPoint(t2));
    l1 = LevelAtPointF(d, i1);
    l2 = LevelAtPointF(d, i2);
    filter.Analyse(0);
  }
  TSorBlockDataPoints& points = *d.DataPoints;
  const double d0 = PointToDistanceNoOffset(d, 0);
  const double dd = PointToDistanceNoOffset(d, 1) - d0;
  // Extends the level at i1 back to the start; the loop then descends so that point i1 - 1
  // receives l1.
  double v = l1 + (PointToDistanceNoOffset(d, i1) - d0) * slope;
  points.SetLevel(0, v);
  const double highest = GetHighestLevel(d);
  for (int32_t i = 0; i < i1; ++i) {
    v -= dd * slope;
    points.SetLevel(i, std::min(v, highest));
  }
  const double lowest = GetLowestLevel(d);
  points.SetLevel(i2, lowest);
  // Ends the falling line above the lowest level: an ET of 3000 gives 3.5 dB. The line also ends
  // 20 points before the trace does, and the remainder is set to the lowest level.
  const double stop = d.FixedParameters->ET * 0.001 + 0.5;
  v = l2;
  int32_t i = i2;
  while (v - lowest > stop && i < n - 20) {
    v -= dd * slope;
    points.SetLevel(i, v);
    ++i;
  }
  for (; i < n; ++i)
    points.SetLevel(i, lowest);
  // Comes last because the linear points have to follow the rewritten levels.
  d.BuildLinearPoints();
}
