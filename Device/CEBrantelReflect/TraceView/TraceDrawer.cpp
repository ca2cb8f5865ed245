/*
 * Draws one trace into a device context as a single connected line. DrawTrace finds the points
 * that the view window covers, then joins them one by one when they are fewer than the pixel
 * columns, or else draws one vertical stroke per column. Each LineTo continues from the position
 * the DC is at, so the first MoveTo decides where the trace enters.
 */
#include "traceview/TraceDrawer.h"

#include <algorithm>

#include "appcore/Ref.h"
#include "devui/DcStateGuard.h"
#include "traceview/TracePlotCtrl.h"

namespace {

// Per-column strokes end at whichever extreme came last.
enum class LastExtreme { Maximum, Minimum };

}  // namespace

COLORREF CTraceDrawer::PenColour(COLORREF colour, bool inverted)
{
  if (!inverted)
    return colour;
  return RGB(255 - GetRValue(colour), 255 - GetGValue(colour), 255 - GetBValue(colour));
}

int CTraceDrawer::ClampClientY(float worldY, const CTracePlotCtrl& plot)
{
  const float y = static_cast<float>(plot.WorldYToClient(worldY));
  // Written as a negation so that NaN, which fails every ordered comparison, enters here too and
  // yields 0, while large values yield 16383.
  if (!(y <= 16383.0f))
    return y != y ? 0 : 16383;
  if (y < -16384.0f)
    return -16382;
  return static_cast<int>(y);
}

void CTraceDrawer::DrawTrace(CDC* dc, const CRef* ref, const CTracePlotCtrl* plot) const
{
  if (dc == nullptr || ref == nullptr || plot == nullptr || !ref->IsVisible() || !ref->Data)
    return;
  const TSorData& data = *ref->Data;
  const int32_t count = data.DataPoints->GetPointsCount();
  const auto& levels = data.DataPoints->Levels;
  if (count <= 0 || levels.empty())
    return;
  // The point count and the level array may differ in length; the smaller one bounds the indexing
  // below.
  const int32_t points = std::min<int32_t>(count, static_cast<int32_t>(levels.size()));
  CPen pen(PS_SOLID, 0, PenColour(ref->colour, inverted));
  // Declared after the pen and so destroyed before it: GDI must not delete a pen that is still
  // selected.
  DcStateGuard state(*dc);
  dc->SelectObject(&pen);

  const PlotView& view = plot->View();
  CRect client;
  plot->GetClientRect(&client);
  const int width = client.Width();
  // World y is this base minus 1000 times the level: with a range of 0 to 40000 and no offset,
  // level 10 lands at 30000.
  const float base = static_cast<float>(static_cast<double>(view.rangeTop) + view.rangeBottom + ref->levelOffset);
  const auto yOf = [&](float level) {
    return ClampClientY(static_cast<float>(CTracePlotCtrl::ToPlotUnits(base - level * 1000.0f)), *plot);
  };
  const auto xOfPoint = [&](int32_t i) {
    const float distance = static_cast<float>(data.PointToDistance(i));
    return CTracePlotCtrl::ToPlotUnits(plot->WorldXToClient(CTracePlotCtrl::ToPlotUnits(distance * 100000.0)));
  };

  // One extra point on the left and two on the right let segments that cross the window edges be
  // drawn.
  const double firstIndex = data.TimeToPoint(data.DistanceToTime(view.windowLeft * 0.00001)) - 1.0;
  int32_t first = std::max(CTracePlotCtrl::ToPlotUnits(firstIndex), 0);
  int32_t last = CTracePlotCtrl::ToPlotUnits(data.TimeToPoint(data.DistanceToTime(view.windowRight * 0.00001)) + 2.0);
  if (last >= points)
    last = points - 1;
  first = std::min(first, points - 1);

  // A window that starts before the trace rises from the bottom edge.
  if (view.windowLeft * 0.00001 < data.PointToDistance(0))
    dc->MoveTo(xOfPoint(first), client.Height());
  else
    dc->MoveTo(xOfPoint(first),
               ClampClientY(static_cast<float>(CTracePlotCtrl::ToPlotUnits(
                                base - static_cast<double>(levels[static_cast<size_t>(first)]) * 1000)),
                            *plot));

  if (last - first < width) {
    for (int32_t i = first; i < last; ++i)
      dc->LineTo(xOfPoint(i), yOf(levels[static_cast<size_t>(i)]));
    return;
  }
  // Dense: one stroke per column between its lowest and highest level.
  LastExtreme order = LastExtreme::Maximum;
  int32_t i = first;
  float distance = static_cast<float>(data.PointToDistance(i));
  for (int column = xOfPoint(first); column < width && i < last; ++column) {
    const float limit = static_cast<float>((view.windowLeft + plot->ColumnToWorldWidth(column) - 0.5) * 0.00001);
    // A column that no point falls into is drawn flat at the level of the next point.
    float low = levels[static_cast<size_t>(i)];
    float high = low;
    while (distance <= limit && i < last) {
      const float level = levels[static_cast<size_t>(i)];
      if (level < low) {
        low = level;
        order = LastExtreme::Minimum;
      } else if (level > high) {
        high = level;
        order = LastExtreme::Maximum;
      }
      ++i;
      distance = static_cast<float>(data.PointToDistance(i));
    }
    // Levels 5, 3, 8 in one column go to 3 and then to 8, as the maximum came last. A column
    // without a new extreme keeps the previous order.
    if (order == LastExtreme::Maximum) {
      dc->LineTo(column, yOf(low));
      dc->LineTo(column, yOf(high));
    } else {
      dc->LineTo(column, yOf(high));
      dc->LineTo(column, yOf(low));
    }
  }
}
