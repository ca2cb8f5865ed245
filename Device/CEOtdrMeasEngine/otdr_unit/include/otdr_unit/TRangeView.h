// The view record handed to every measurement step and rewritten by the
// module: what part of the trace an intermediate result shows and at what
// resolution. Times are two-way times of flight in ns.
#pragma once

#include <cstdint>

struct TRangeView {
  double viewStart = 0.0;      // start of the view window
  double viewEnd = 0.0;        // end of the view window
  double windowStart = 0.0;    // the settings' L1
  double windowEnd = 0.0;      // the settings' L2
  double noisePosition = 0.0;  // where the noise window starts
  double rangeMark = 0.0;      // 0.95 x the range
  double rangeEnd = 0.0;       // the range
  int32_t viewPoints = 500;    // points wanted over the view window
  int32_t viewMode = 3;        // -1, 1, 2, 3, 5 or 6
};
static_assert(sizeof(TRangeView) == 64);
