// The slow part of the receiver's response: each sample is pulled toward an
// exponential running mean of the trace, and the offset this leaves on the
// noise floor is taken off again. Driven by the unit's coefficient pairs
// (amplitude in thousandths, time constant).
#pragma once

#include <cstdint>

#include "TAcqTrace.h"
#include "otdr_unit/TUnitOTDR.h"

// Applies pairCount consecutive pairs from pairs, one after the other (the
// first alone for a count of 1 or less). D is the sampling interval in the
// unit of the time constants.
void ApplyRunningMeanCorrection(TAcqTrace& record, const TUnitOTDR::AttenuationPair* pairs, double D,
                                int32_t pairCount);
