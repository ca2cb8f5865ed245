// End of the fall after an event, searched on the smoothed levels.
#pragma once

#include <cstdint>

#include "sor/TSorData.h"

// Time (truncated) where the fall after t1 ends, at the latest the point of
// t2 (the trace end when t2 is not a point inside it); 0 for a trace
// without points.
int32_t FindEventEnd(const TSorData& d, int32_t t1, int32_t t2);
