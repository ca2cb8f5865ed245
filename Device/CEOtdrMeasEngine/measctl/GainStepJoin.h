// Joining a main trace with a reference taken at lower receiver gain, and
// the non-linearity coefficient estimated from the two. The result trace's
// assembly calls them whenever a reference acquisition exists.
#pragma once

#include <cstdint>

#include "TAcqTrace.h"

// The ratio used (B level to A level): positive when reliable, negated when
// not; 0 when no join was made.
double JoinGainStep(TAcqTrace& a, TAcqTrace& b, int32_t mode);
// The same for long pulses, with the decay tail after saturation corrected.
double JoinGainStepWithTail(TAcqTrace& a, TAcqTrace& b, int32_t mode);
// The coefficient now in force for a, or 0.0 when the estimates are too weak.
double SelfCalibrateNonlinearity(TAcqTrace& a, TAcqTrace& b, int32_t flag);
