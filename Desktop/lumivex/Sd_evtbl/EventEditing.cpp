#include "EventEditing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <tuple>
#include <utility>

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

bool LacksSectionAfter(const TSorBlockKeyEvents1E& e) { return e.ML2 == 0 && e.ML3 == 0; }

bool HasSectionBefore(const TSorBlockKeyEvents1E& e) { return e.ML0 < e.ML1; }

// The section between two events: from a pulse and two points behind the
// first to two points before the second; events closer than that share
// the point between them.
std::pair<int32_t, int32_t> SectionBetween(const TSorData& trace, const TSorBlockKeyEvents1E& e,
                                           const TSorBlockKeyEvents1E& next)
{
  const double spacing = trace.PointToTime(1) - trace.PointToTime(0);
  // A pulse of w ns reaches w x 5 one-way time units (100 ps) behind its event.
  const double lead = trace.GetPulseWidthAtTime(0) * 5 + 2 * spacing;
  double from = std::min(e.EPT + lead, trace.GetEndTime());
  double to = std::max(next.EPT - 2 * spacing, static_cast<double>(e.EPT));
  if (to <= from)
    from = to = (static_cast<double>(e.EPT) + next.EPT) / 2;
  return {static_cast<int32_t>(std::trunc(from)), static_cast<int32_t>(std::trunc(to))};
}

// No marker anywhere: every event gets the sections to its neighbours.
void FillAllMarkerLocations(const TSorData& trace, TQdArray<TSorBlockKeyEvents1E>& events)
{
  const int n = events.Count();
  TSorBlockKeyEvents1E& first = *events.At(0);
  first.ML0 = first.ML1 = first.EPT;
  TSorBlockKeyEvents1E& last = *events.At(n - 1);
  last.ML2 = last.ML3 = last.EPT;
  for (int i = 0; i + 1 < n; ++i) {
    TSorBlockKeyEvents1E& e = *events.At(i);
    TSorBlockKeyEvents1E& next = *events.At(i + 1);
    const auto [from, to] = SectionBetween(trace, e, next);
    e.ML2 = next.ML0 = from;
    e.ML3 = next.ML1 = to;
  }
}

// The sections before the events are given, those after them not (a
// link's design written without them): the section after an event is the
// one before the next, and the end has none behind it.
void FillSectionsAfter(const TSorData& trace, TQdArray<TSorBlockKeyEvents1E>& events)
{
  const int n = events.Count();
  for (int i = 0; i + 1 < n; ++i) {
    TSorBlockKeyEvents1E& e = *events.At(i);
    const TSorBlockKeyEvents1E& next = *events.At(i + 1);
    if (next.ML0 >= e.EPT && next.ML1 > next.ML0 && next.ML1 <= next.EPT) {
      e.ML2 = next.ML0;
      e.ML3 = next.ML1;
    } else {
      std::tie(e.ML2, e.ML3) = SectionBetween(trace, e, next);
    }
  }
  TSorBlockKeyEvents1E& last = *events.At(n - 1);
  last.ML2 = last.ML3 = last.EPT;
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
  bool allMissing = true;
  bool onlyBefore = true;
  for (int i = 0; i < n; ++i) {
    const TSorBlockKeyEvents1E& e = *events.At(i);
    allMissing = allMissing && LacksMarkerLocations(e);
    onlyBefore = onlyBefore && LacksSectionAfter(e) && (i == 0 || HasSectionBefore(e));
  }
  if (allMissing) {
    FillAllMarkerLocations(trace, events);
    return true;
  }
  if (onlyBefore && n >= 2) {
    FillSectionsAfter(trace, events);
    return true;
  }
  return false;
}
