/*
 * Turns a trace into distance and level points once, in the constructors, and then tells which of
 * them a plot window needs. The whole-trace provider converts the window's edges to point numbers;
 * the span provider holds just the view span and offers all of it. The trace is kept by reference
 * and read again by the range and level queries, so it must outlive the provider.
 */
#include "CPlotCurveDataProvider.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "TraceSpan.h"
#include "sor/TSorData.h"

namespace treport {

namespace {

// Cuts towards zero. Converting an out-of-range double to int is undefined, so non-finite values
// become 0 and the rest is held within 2e9, which leaves room for a caller to add 1.
int TruncIndex(double v)
{
  if (!std::isfinite(v)) {
    return 0;
  }
  return static_cast<int>(std::clamp(v, -2.0e9, 2.0e9));
}

}  // namespace

void CPlotCurveDataProvider::BuildPoints(int first, int last)
{
  const int n = _trace.DataPoints ? _trace.DataPoints->GetPointsCount() : 0;
  _origin = static_cast<float>(_trace.PointToDistance(0));
  _spacing = std::numeric_limits<float>::quiet_NaN();
  if (n > 0 && n != 1) {
    _spacing = static_cast<float>(_trace.PointToDistance(1)) - _origin;
  }
  _points.clear();
  if (last >= first) {
    _points.reserve(static_cast<size_t>(last - first + 1));
  }
  for (int i = first; i <= last; ++i) {
    const float y = _trace.DataPoints ? _trace.DataPoints->GetLevel(i) : SorLevelOutside;
    // i is the trace's own point number, not the index in _points: a span starting at point 200
    // with a spacing of 0.005 km has its first x at origin + 1 km.
    _points.push_back(CurvePoint{_origin + _spacing * static_cast<float>(i), y});
  }
}

std::pair<float, float> CPlotCurveDataProvider::GetDistanceRange() const
{
  return {static_cast<float>(_trace.TimeToDistance(_trace.GetStartTime())),
          static_cast<float>(_trace.TimeToDistance(_trace.GetEndTime()))};
}

std::pair<float, float> CPlotCurveDataProvider::GetLevelRange() const
{
  return {static_cast<float>(_trace.LowestLevel), static_cast<float>(_trace.HighestLevel)};
}

float CPlotCurveDataProvider::GetLevelAtDistance(float km) const
{
  return static_cast<float>(_trace.LevelAtTime(_trace.DistanceToTime(km), false));
}

CTraceCurveDataProvider::CTraceCurveDataProvider(const TSorData& trace) : CPlotCurveDataProvider(trace)
{
  const int n = trace.DataPoints ? trace.DataPoints->GetPointsCount() : 0;
  BuildPoints(0, n - 1);
}

std::pair<int, int> CTraceCurveDataProvider::GetIndexRange(const PlotWindow& window) const
{
  const double a = _trace.TimeToPoint(_trace.DistanceToTime(window.xMin));
  const double b = _trace.TimeToPoint(_trace.DistanceToTime(window.xMax));
  const int first = std::max(0, TruncIndex(a));
  int last = TruncIndex(b);
  // One more point carries the line to the window's right edge: an edge at point 57.8 gives 57,
  // then 58.
  if (_trace.TimeToDistance(_trace.GetEndTime()) > window.xMax) {
    last += 1;
  }
  return {first, last};
}

CSpanCurveDataProvider::CSpanCurveDataProvider(const TSorData& trace) : CPlotCurveDataProvider(trace)
{
  const TraceSpan span = ComputeTraceSpan(trace);
  _first = TruncIndex(trace.TimeToPoint(span.viewStartTime));
  _last = TruncIndex(trace.TimeToPoint(span.viewEndTime));
  BuildPoints(_first, _last);
}

std::pair<int, int> CSpanCurveDataProvider::GetIndexRange(const PlotWindow&) const
{
  // These indices count within _points, not within the trace.
  return {0, static_cast<int>(_points.size())};
}

}  // namespace treport
