/*
 * Turns a provider's points into device points and draws them as one line. Draw rebuilds the
 * points on each call: the provider picks the index range for the window, Thin reduces it when it
 * holds more points than the rectangle has pixel columns, and level shift and mirroring are then
 * applied to the device points.
 */
#include "CPlotCurve.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "DcStateGuard.h"
#include "PlotAssert.h"

namespace treport {

CPlotCurve::CPlotCurve(std::unique_ptr<CPlotCurveDataProvider> provider, COLORREF colour, float shift,
                       float mirrorPosition)
    : _colour(colour), levelShift(shift), _mirrorPosition(mirrorPosition), _provider(std::move(provider))
{}

// Walks the points once, adding up the distance covered. When that reaches the width of one pixel
// column, the column's lowest and highest levels are emitted, so short spikes survive the
// thinning. With 10 km over 500 columns a step is 0.02 km, and points 0.005 km apart go about four
// to a column.
void CPlotCurve::Thin(const Plot& plot, const std::vector<CurvePoint>& p, int first, int oneAfterLastPoint)
{
  const int l = oneAfterLastPoint - 1;
  const float span = p[static_cast<size_t>(l)].x - p[static_cast<size_t>(first)].x;
  // The negated test also stops on a NaN span.
  if (!(span > 0.0f)) {
    return;
  }
  const int firstColumn = plot.MapX(p[static_cast<size_t>(first)].x);
  const int columns = plot.MapX(p[static_cast<size_t>(l)].x) - firstColumn;
  // If the whole range falls into one column the step is infinite, and the first point alone is
  // emitted.
  const float step = columns != 0 ? span / static_cast<float>(columns) : std::numeric_limits<float>::infinity();
  _devicePoints.push_back(plot.MapPoint(p[static_cast<size_t>(first)].x, p[static_cast<size_t>(first)].y));
  int column = firstColumn;
  float accumulated = 0.0f;
  float minimum = std::numeric_limits<float>::infinity();
  float maximum = -std::numeric_limits<float>::infinity();
  bool maximumLast = false;
  for (int i = first + 1; i <= l; ++i) {
    accumulated += p[static_cast<size_t>(i)].x - p[static_cast<size_t>(i - 1)].x;
    const float y = p[static_cast<size_t>(i)].y;
    if (y >= maximum) {
      maximum = y;
      maximumLast = true;
    }
    if (y < minimum) {
      minimum = y;
      maximumLast = false;
    }
    if (accumulated >= step) {
      // The extreme met last goes second, so the line leaves the column on the side where the data
      // left it.
      if (maximumLast) {
        _devicePoints.push_back(POINT{column, plot.MapY(minimum)});
        _devicePoints.push_back(POINT{column, plot.MapY(maximum)});
      } else {
        _devicePoints.push_back(POINT{column, plot.MapY(maximum)});
        _devicePoints.push_back(POINT{column, plot.MapY(minimum)});
      }
      column += 1;
      // The remainder is carried over, which keeps columns from drifting against distances.
      accumulated -= step;
      minimum = std::numeric_limits<float>::infinity();
      maximum = -std::numeric_limits<float>::infinity();
      maximumLast = false;
    }
  }
}

const std::vector<POINT>& CPlotCurve::BuildDevicePoints(const Plot& plot)
{
  const std::vector<CurvePoint>& p = _provider->GetPoints();
  const std::pair<int, int> range = _provider->GetIndexRange(plot.GetWindow());
  const int first = range.first;
  // range.second counts as the last index, inclusive; a provider that returns its point count
  // there is cut back to the end.
  const int oneAfterLastPoint = std::min(static_cast<int>(p.size()), range.second + 1);
  PLOT_ASSERT(static_cast<int>(p.size()) >= oneAfterLastPoint);
  _devicePoints.clear();
  if (first >= oneAfterLastPoint) {
    return _devicePoints;
  }
  const RECT& r = plot.GetTargetRect();
  const int width = r.right - r.left;
  _devicePoints.reserve(static_cast<size_t>(std::max(width, 1)) * 4);
  if (oneAfterLastPoint - first > width) {
    Thin(plot, p, first, oneAfterLastPoint);
  } else {
    for (int i = first; i < oneAfterLastPoint; ++i) {
      _devicePoints.push_back(plot.MapPoint(p[static_cast<size_t>(i)].x, p[static_cast<size_t>(i)].y));
    }
  }
  if (levelShift != 0.0f || _mirrorPosition != 0.0f) {
    const PlotWindow& w = plot.GetWindow();
    const float height = static_cast<float>(r.bottom - r.top);
    for (POINT& pt : _devicePoints) {
      if (levelShift != 0.0f) {
        // Device y grows downwards, so a positive shift lowers the curve: 4 dB in a 20 dB window
        // 400 pixels high is 80 pixels.
        const float dy = w.yMax != w.yMin ? height / (w.yMax - w.yMin) * levelShift : 0.0f;
        pt.y += static_cast<int>(dy);
      }
      if (_mirrorPosition != 0.0f) {
        PLOT_ASSERT(width > 0);
        const float x = static_cast<float>(pt.x) / static_cast<float>(width) * (w.xMax - w.xMin) + w.xMin;
        // With a mirror position of 10 km, a point at 3 km lands at 7 km.
        pt.x = plot.MapX(_mirrorPosition - x);
      }
    }
  }
  return _devicePoints;
}

void CPlotCurve::Draw(const Plot& plot, HDC dc)
{
  BuildDevicePoints(plot);
  DcStateGuard guard(dc);
  HPEN pen = CreatePen(PS_SOLID, 1, _colour);
  HGDIOBJ old = SelectObject(dc, pen);
  // A polyline needs at least two points, so a lone one is set as a pixel.
  if (_devicePoints.size() >= 2) {
    const BOOL polylineDrawResult = Polyline(dc, _devicePoints.data(), static_cast<int>(_devicePoints.size()));
    PLOT_ASSERT(polylineDrawResult);
  } else if (_devicePoints.size() == 1) {
    SetPixel(dc, _devicePoints[0].x, _devicePoints[0].y, _colour);
  }
  SelectObject(dc, old);
  DeleteObject(pen);
}

}  // namespace treport
