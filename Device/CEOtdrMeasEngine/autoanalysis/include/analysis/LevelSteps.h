// Step measures over a lag: the largest drop of the level and the size of
// a level step corrected for the fibre slope. Float levels, -65.5 dB
// outside the trace; slopes in dB per point.
#pragma once

#include <cstdint>

#include "sor/TSorData.h"

// Largest positive L(i) - L(i + lag) for from <= i <= to - lag, its i in pos;
// 0 and pos = from when there is none. The scan ends at the first new
// largest drop that reaches stop.
float FindLargestDrop(const TSorData& d, int32_t from, int32_t to, int32_t lag, int32_t& pos, float stop);
// FindLargestDrop (stop 100) per km between the points from + lag and from;
// 0 when those points lie at the same distance.
double FindLargestDropPerKm(const TSorData& d, int32_t from, int32_t to, int32_t lag, int32_t& pos);
// Lowest and highest L(i + lag) - L(i) over from .. to - lag, corrected by
// lag x slope and the ramps at their ends; max(-low, high), or -1 when the
// stretch holds no step.
float MeasureLevelStep(const TSorData& d, int32_t from, int32_t to, int32_t lag, float& low, int32_t& lowPos,
                       float& high, int32_t& highPos, float slope);
