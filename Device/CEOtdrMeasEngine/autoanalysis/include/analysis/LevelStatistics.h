// Statistical questions about a trace's levels: mean levels of runs of
// points (dB scale or linear domain), mean levels between times, the noise
// rms and how far noise can move a point's level. Levels outside the trace
// read -65.5 dB; empty ranges give 0.
#pragma once

#include <cstdint>

#include "sor/SorLinearPointsView.h"

class SorPointLinearValues;
class TSorData;

// Root mean square of values[start .. end-1]; 0 for fewer than four values.
float CalcRms(const float* values, int32_t start, int32_t end);
float CalcRms(SorLinearPointsView values, int32_t start, int32_t end);
inline float RootMeanSquare(const float* values, int32_t start, int32_t end) { return CalcRms(values, start, end); }

// Single-precision mean of count points from start, count cut to the trace.
// mode 0: mean of the expanded levels; 2: mean of the linear values (taken
// from linear when given); any other: that linear mean as an expanded level.
float AverageLevel(const TSorData& trace, const float* linear, int32_t start, int32_t count, int32_t mode);
float AverageLevel(const TSorData& trace, SorLinearPointsView linear, int32_t start, int32_t count, int32_t mode);
inline float MeanLevelOfRange(const TSorData& trace, const float* linear, int32_t start, int32_t count, int32_t mode)
{
  return AverageLevel(trace, linear, start, count, mode);
}

// Double-precision mean of count points from start; points beyond the trace
// count as -65.5 dB. linear 0: expanded levels, else the linear-domain mean.
double MeanLevelOfPoints(const TSorData& trace, int32_t start, int32_t count, int32_t linear);
// The linear-domain mean of MeanLevelOfPoints through the linear values
// made once for many windows of the trace (on the scale of its maker
// parameters as they stood then).
double MeanLinearLevelOfPoints(const TSorData& trace, const SorPointLinearValues& values, int32_t start, int32_t count);
// Mean level of the points of the window [t, t + dt] (100 ps).
double MeanLevelInWindow(const TSorData& trace, double t, double dt, int32_t linear);
// Mean of factor x level over the points of t1 .. t2, both included; 0 when
// t2 lies on a point before t1's.
double MeanLevelBetween(const TSorData& trace, double t1, double t2, double factor);

// Noise level between two fractions of the trace: the rms of the linear
// points when the trace has them, else the rms deviation of the linear
// values from reference.
float NoiseRms(const TSorData& trace, float from, float to, float reference);
// The same measure with the deviation from reference taken on the linear
// points as well when the trace has them.
float RmsDeviation(const TSorData& trace, float from, float to, float reference);

// Change in dB that one unit of noise causes at point i (averaged over count
// points): direction +1 the rise, -1 the fall (100.0 when the signal can
// vanish in the noise), 0 half the spread between the two.
float LevelNoiseError(const TSorData& trace, int32_t i, int32_t count, int32_t direction);
