// The receiver's compression coefficient found from the measurement itself:
// the sensitive trace a and its insensitive reference b of the same pass
// compared at a high and a low plateau of a's levels.
#pragma once

#include <cstdint>

#include "TAcqTrace.h"

// The first index of the longest run of a's levels inside the band
// [lo, hi] of a's span (b not 0 there); length receives its length.
int32_t LongestBandRun(const TAcqTrace& a, const TAcqTrace& b, double hi, double lo, int32_t& length);
// The highest band level from hi down in steps of d / 2 whose run is nearly
// the longest; relative to a's span, -1.0 when no run of 3 exists.
double FindPlateauLevel(const TAcqTrace& a, const TAcqTrace& b, double hi, double lo, double d);
// The coefficient from the two plateaus (0 when there is no estimate), the
// two band counts and the gain ratio found (-1.0 when none).
double EstimateNonlinearity(const TAcqTrace& a, const TAcqTrace& b, double hiLevel, double loLevel, int32_t& highCount,
                            int32_t& lowCount, double& gain);
// The k of true = m (1 + k m) that gives a's low and high levels a and b
// the ratio q; 0 when the levels allow none.
double CoefficientFromLevelPairs(double a, double b, double q);
