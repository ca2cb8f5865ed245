// The event walk's trace-level companion: a filtered trace smoothed again
// with the adaptive filter.
#pragma once

#include "sor/TSorData.h"

// Runs the adaptive smoothing when ZRVParams Flags bit 1 is set.
void RefilterTrace(TSorData& trace);
