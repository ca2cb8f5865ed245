// The part of a trace that the several-traces and bidirectional plots show:
// the span between the maker block's span references, 10 % around it.
#pragma once

#include <cstdint>

class TSorData;
class TSorBlockKeyEvents1E;

namespace treport {

struct TraceSpan {
  float startTime = 0.0f;
  float startDistance = 0.0f;  // km
  float endTime = 0.0f;
  float viewStartTime = 0.0f;
  float viewEndTime = 0.0f;
  float viewStartDistance = 0.0f;  // km
  float viewEndDistance = 0.0f;    // km
  float minLevel = 0.0f;           // dB
  float maxLevel = 0.0f;           // dB
  int32_t referencePosition = 0;
  float referenceLevel = 0.0f;  // dB
  int32_t endPosition = 0;
  float endDistance = 0.0f;  // km
  float levelShift = 0.0f;   // dB
};

// The key event a span reference (type, value) names, or null.
const TSorBlockKeyEvents1E* ResolveSpanReference(const TSorData& trace, uint32_t type, int32_t value);

TraceSpan ComputeTraceSpan(const TSorData& trace);

}  // namespace treport
