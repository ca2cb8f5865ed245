#include "EventEditing.h"

#include <algorithm>
#include <cmath>

#include "analysis/EventParameters.h"
#include "analysis/EventTable.h"
#include "sor/TSorBlockKeyEvents.h"
#include "sor/TSorBlockZRVEvents.h"
#include "sor/TSorData.h"

void DeleteEvent(TSorData* trace, int index, bool keyEvent)
{
  if (trace == nullptr)
    return;
  if (keyEvent) {
    if (trace->KeyEvents)
      DeleteKeyEvent(*trace, index);
    return;
  }
  TSorBlockZRVEvents* makers = trace->ZRVEvents.get();
  if (makers == nullptr || index < 0 || index >= makers->Events.Count())
    return;
  makers->Events.Delete(index);
  makers->TNE = static_cast<uint16_t>(makers->Events.Count());
}

void TruncateKeyEvents(TSorData* trace, int first)
{
  if (trace == nullptr || !trace->KeyEvents || first < 0)
    return;
  TSorBlockKeyEvents& k = *trace->KeyEvents;
  for (int i = first; i < k.TNKE && k.Events.Count() > first; ++i)
    k.Events.Delete(first);
  if (first < k.TNKE)
    k.TNKE = static_cast<int16_t>(first);
}

void CopyEvents(TSorData* target, TSorData* source)
{
  if (target == nullptr || source == nullptr || target == source || !target->KeyEvents || !source->KeyEvents)
    return;
  ::CopyEvents(*target, *source);
}

double CalcPeakReflectance(TSorData* trace, double time1, double time2)
{
  if (trace == nullptr || !trace->DataPoints)
    return 0;
  return ::CalcPeakReflectance(*trace, time1, time2);
}

namespace {

bool LacksMarkerLocations(const TSorBlockKeyEvents1E& e)
{
  return !e.HasIdentifier() && e.ML0 == 0 && e.ML1 == 0 && e.ML2 == 0 && e.ML3 == 0;
}

}  // namespace

bool FillMissingMarkerLocations(TSorData& trace)
{
  if (!trace.KeyEvents || !trace.DataPoints || trace.DataPoints->GetPointsCount() < 2)
    return false;
  TQdArray<TSorBlockKeyEvents1E>& events = trace.KeyEvents->Events;
  const int n = events.Count();
  if (n == 0)
    return false;
  for (int i = 0; i < n; ++i)
    if (!LacksMarkerLocations(*events.At(i)))
      return false;
  const double spacing = trace.PointToTime(1) - trace.PointToTime(0);
  // A pulse of w ns reaches w x 5 one-way time units (100 ps) behind its event.
  const double lead = trace.GetPulseWidthAtTime(0) * 5 + 2 * spacing;
  const double end = trace.GetEndTime();
  TSorBlockKeyEvents1E& first = *events.At(0);
  first.ML0 = first.ML1 = first.EPT;
  TSorBlockKeyEvents1E& last = *events.At(n - 1);
  last.ML2 = last.ML3 = last.EPT;
  for (int i = 0; i + 1 < n; ++i) {
    TSorBlockKeyEvents1E& e = *events.At(i);
    TSorBlockKeyEvents1E& next = *events.At(i + 1);
    double from = std::min(e.EPT + lead, end);
    double to = std::max(next.EPT - 2 * spacing, static_cast<double>(e.EPT));
    // Events closer than a pulse share the point between them.
    if (to <= from)
      from = to = (static_cast<double>(e.EPT) + next.EPT) / 2;
    e.ML2 = next.ML0 = static_cast<int32_t>(std::trunc(from));
    e.ML3 = next.ML1 = static_cast<int32_t>(std::trunc(to));
  }
  return true;
}
