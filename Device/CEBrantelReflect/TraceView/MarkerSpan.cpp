/*
 * Derives from a trace and its events the range in which markers may stand: first and last sample,
 * the mean step between samples, and the end of the backscatter.
 */
#include "traceview/MarkerSpan.h"

#include <algorithm>
#include <cmath>

#include "appcore/EventsView.h"
#include "sor/TSorData.h"

namespace {

// Converts kilometres to whole hundred-thousandths, so 2.5 becomes 250000. Clamping comes before
// the cast because casting an out-of-range double to int32_t is undefined.
int32_t ToPosition(double km)
{
  const double units = km * 100000.0;
  if (!std::isfinite(units))
    return 0;
  return static_cast<int32_t>(std::clamp(units, -2147483647.0, 2147483647.0));
}

}  // namespace

MarkerSpan MarkerSpan::Of(const TSorData& data, const CEventsView& events)
{
  MarkerSpan span;
  const int32_t count = data.DataPoints ? data.DataPoints->GetPointsCount() : 0;
  if (count <= 0)
    return span;
  span.first = ToPosition(data.PointToDistance(0));
  span.last = ToPosition(data.PointToDistance(count - 1));
  span.pointStep = count > 1 ? (static_cast<double>(span.last) - span.first) / (count - 1) : 0.0;
  span.backscatterEnd = span.last;
  const int eventCount = events.GetEventsNum();
  // A terminal last event ends the backscatter early, but the limit stays between first and last
  // even if the event lies outside the trace.
  if (eventCount > 0 && events.IsTerminalEvent(eventCount - 1))
    span.backscatterEnd = std::clamp(ToPosition(events.GetEvent(eventCount - 1).position), span.first, span.last);
  return span;
}

int32_t MarkerSpan::ClampToBackscatter(int32_t position) const { return std::clamp(position, first, backscatterEnd); }

// A window narrower than one sample step is refused, as is any window when the trace has fewer
// than two points.
bool MarkerSpan::HoldsFitWindow(int32_t from, int32_t to) const
{
  return pointStep > 0 && from >= first && to <= backscatterEnd && static_cast<double>(to) - from >= pointStep;
}
