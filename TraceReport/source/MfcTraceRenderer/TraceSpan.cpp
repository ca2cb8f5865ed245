/*
 * Works out which part of a trace to show and the levels and positions that go with it. Span
 * references are resolved to key events first; a missing one falls back to the trace's own start
 * or end. Times are settled before distances and level statistics, which are derived from them.
 */
#include "TraceSpan.h"

#include <algorithm>

#include "sor/TSorData.h"

namespace treport {

// Type 1 means the first event and type 2 the last, both only with value 0. Type 3 counts from the
// first event and type 4 back from the last: with five events, type 4 and value 1 give index 3.
// Other types and indexes outside the list give null.
const TSorBlockKeyEvents1E* ResolveSpanReference(const TSorData& trace, uint32_t type, int32_t value)
{
  if (!trace.KeyEvents) {
    return nullptr;
  }
  const int32_t n = trace.KeyEvents->Events.Count();
  int32_t index = -1;
  switch (type) {
  case 1:
    index = value == 0 ? 0 : -1;
    break;
  case 2:
    index = value == 0 ? n - 1 : -1;
    break;
  case 3:
    index = value;
    break;
  case 4:
    index = n - value - 1;
    break;
  default:
    break;
  }
  if (n == 0 || index < 0 || index >= n) {
    return nullptr;
  }
  return trace.KeyEvents->Events.At(index);
}

TraceSpan ComputeTraceSpan(const TSorData& trace)
{
  TraceSpan s;
  const TSorBlockKeyEvents1E* begin = nullptr;
  const TSorBlockKeyEvents1E* end = nullptr;
  if (trace.ZRVParameters) {
    begin = ResolveSpanReference(trace, trace.ZRVParameters->SpanBegin.Type, trace.ZRVParameters->SpanBegin.Value);
    end = ResolveSpanReference(trace, trace.ZRVParameters->SpanEnd.Type, trace.ZRVParameters->SpanEnd.Value);
  }
  const float firstTime = static_cast<float>(trace.GetStartTime());
  const float traceEnd = static_cast<float>(trace.GetEndTime());
  s.startTime = begin ? static_cast<float>(begin->EPT) : firstTime;
  s.startDistance = static_cast<float>(trace.TimeToDistance(s.startTime));
  s.endTime = end ? static_cast<float>(end->EPT) : traceEnd;
  // A span from 1000 to 3000 gets a margin of 200, so the view runs from 800 to 3200 unless the
  // trace begins later or ends sooner.
  const float margin = 0.1f * (s.endTime - s.startTime);
  s.viewStartTime = std::max(firstTime, s.startTime - margin);
  s.viewEndTime = std::min(s.endTime + margin, traceEnd);
  s.viewStartDistance = static_cast<float>(trace.TimeToDistance(s.viewStartTime));
  s.viewEndDistance = static_cast<float>(trace.TimeToDistance(s.viewEndTime));
  float lowest = 0.0f;
  float highest = 0.0f;
  trace.LevelStatistics(s.viewStartTime, s.viewEndTime, lowest, highest);
  s.minLevel = lowest;
  s.maxLevel = highest;
  if (begin) {
    // Without a begin event the reference position stays 0.
    s.referencePosition = begin->LMT.Equals("LS") ? begin->ML2 : begin->ML1;
  }
  s.referenceLevel = static_cast<float>(trace.LevelAtTime(s.referencePosition, true));
  if (end) {
    s.endPosition = end->EPT;
  } else if (trace.KeyEvents && trace.KeyEvents->Events.Count() > 0) {
    // Without an end reference, the end position is the last key event, although endTime above is
    // the end of the trace. The trace end is used here only when there are no events.
    s.endPosition = trace.KeyEvents->Events.At(trace.KeyEvents->Events.Count() - 1)->EPT;
  } else {
    s.endPosition = static_cast<int32_t>(trace.GetEndTime());
  }
  s.endDistance = static_cast<float>(trace.TimeToDistance(s.endPosition));
  return s;
}

}  // namespace treport
