// Two operations of the trace filter on the low-level part of its bound
// trace: the noise spectrum kept in the embedded item "AFC", and the
// smoothing of the points near the noise floor.
#pragma once

#include <cstdint>

class TSorData;
class TSorFilter;

// 0 without a bound trace, linear points or key events, or when the fibre
// end leaves no fibre part or no noise part to compare; else 1.
int32_t StoreNoiseSpectrum(TSorFilter& filter);
// Smooths the points of trace at most 12 dB above the floor level, the
// filter's bound trace's linear points with them; nothing without them.
void SmoothBelowFloor(TSorFilter& filter, TSorData* trace);
