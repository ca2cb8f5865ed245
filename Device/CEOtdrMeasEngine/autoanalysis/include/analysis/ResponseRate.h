// How fast the receiver follows a falling edge, measured on the launch
// pulse or taken from the acquisition-mode record.
#pragma once

#include "sor/TSorData.h"

// dB per time unit (100 ps); kept in dB/km in BWU1 of the first mode
// record (held to the 16-bit range). 1000 dB/km when the launch pulse
// cannot be measured, at least 10 dB/km when it can.
double EstimateResponseRate(TSorData& d);
// The rate that a reflection's height is corrected by: EstimateResponseRate,
// but where the launch edge was unmeasured, measured over its first points.
double EstimateReflectionResponseRate(TSorData& d);
// 1.5 / EstimateResponseRate: the receiver's rise time in time units.
double GetRiseTime(TSorData& d);
