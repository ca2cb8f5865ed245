// A step's ramp placed on its corners where rippled backscatter hides its
// levels.
#pragma once

#include <cstdint>

#include "sor/TSorData.h"

// The start of a step's ramp of ramp points, near at, on the corners where
// the ramp starts and ends; at itself where the trace is no rippled
// backscatter or the corners do not stand out of the bends the backscatter
// shows beside them. step is the step's size in dB (a loss above zero);
// first and last bound the points the step's lines cover.
int32_t StepStartOnCorners(const TSorData& d, int32_t at, int32_t ramp, double step, int32_t first, int32_t last);
