// Width of a reflection peak 1.5 dB below its top.
#pragma once

#include <cstdint>

#include "sor/TSorData.h"

// Points between the crossings of L(p) - 1.5 dB on both sides of p, with
// the fractions of the crossing steps taken off (0 for a flat step).
double MeasurePeakWidth(const TSorData& d, int32_t p);
