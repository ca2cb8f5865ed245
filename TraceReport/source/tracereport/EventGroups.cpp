/*
 * Splits the key events of a trace, in file order, into groups, and counts those from the start of
 * the fibre on. The groups hold pointers into the trace, so the trace must outlive them.
 */
#include "tracereport/EventGroups.h"

#include "sor/TSorData.h"

namespace treport {

EventGroups::EventGroups(const TSorData& trace) : _trace(trace)
{
  if (!trace.KeyEvents) {
    return;
  }
  const TSorBlockKeyEvents1E* previous = nullptr;
  for (int32_t i = 0; i < trace.KeyEvents->Events.Count(); ++i) {
    const TSorBlockKeyEvents1E* e = trace.KeyEvents->Events.At(i);
    // The comparison is with the event just before, not with the group's first, so groups can
    // chain. After an event with EPT 100 and ML2 150, one at 150 joins and one at 151 opens a new
    // group.
    if (!previous || e->EPT < previous->EPT || e->EPT > previous->ML2) {
      _groups.emplace_back();
    }
    _groups.back().push_back(e);
    previous = e;
  }
}

int EventGroups::FindFirstGroupFromStart() const
{
  for (size_t g = 0; g < _groups.size(); ++g) {
    if (_trace.TimeToDistance(_groups[g].front()->EPT) > -0.001) {
      return static_cast<int>(g);
    }
  }
  return -1;
}

int EventGroups::Count(int kind) const
{
  const int first = FindFirstGroupFromStart();
  if (first < 0) {
    return 0;
  }
  int groups = 0;
  int events = 0;
  for (size_t g = static_cast<size_t>(first); g < _groups.size(); ++g) {
    ++groups;
    events += static_cast<int>(_groups[g].size());
  }
  switch (kind) {
  case 0:
    return groups;
  case 1:
    return events;
  case 2:
    return events - groups;
  default:
    return 0;
  }
}

float GetEventLossDb(const TSorBlockKeyEvents1E& event) { return static_cast<float>(event.EL) / 1000.0f; }

}  // namespace treport
