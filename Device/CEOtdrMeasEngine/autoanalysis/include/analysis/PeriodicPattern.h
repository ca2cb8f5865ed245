// Two trace-filter operations on the low-level part of a trace: the fixed
// pattern that repeats every SER points, and the echoes that follow a
// strong pulse k periods of SER / TAKT points later.
#pragma once

#include <cstdint>

class TSorData;

// -1 when the period is unusable, 0 when no pattern was measured, else the
// rms of the subtracted pattern in 0.001 dB.
int32_t RemovePeriodicPattern(TSorData* trace);
// Smooths the stretch k periods of SER / TAKT points behind each pulse;
// nothing when that period is 0.
void SuppressEchoes(TSorData* trace, int32_t k);
