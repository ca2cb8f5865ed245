// Reflectance of a reflective event estimated on anti-Stokes levels.
#pragma once

#include <cstdint>

class TSorData;

// dB; 0 when the trace is too short around the point, the backscatter
// coefficient's level when the excess over the base is not positive.
// ratePrev, rateNext: attenuation per km before and after the event.
double EstimateEventReflectance(TSorData* trace, int point, double baseLevel, double ratePrev, double rateNext,
                                double lossDb);
