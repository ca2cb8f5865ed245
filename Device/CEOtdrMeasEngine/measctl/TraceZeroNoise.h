// The zero level, rms noise and signal-to-noise ratio of an acquired trace,
// estimated over its noise window behind the end of the fibre.
#pragma once

#include "TAcqTrace.h"

// The zero level of the noise window, -1.0 when the window does not fit the
// trace; may shorten noiseLength and sets zeroLevel while it is 0.
double EstimateZeroLevel(TAcqTrace& record);
// The rms noise over the noise window, 0 when it does not lie inside the
// trace; sets noiseRms while it is 0.
double EstimateNoiseRms(TAcqTrace& record);
// Full scale above zero over the rms noise.
double TraceSnr(TAcqTrace& record);
// Lowers zeroLevel when the whole last tenth of the trace lies below it.
void RefineZeroLevel(TAcqTrace& record);
