// Transition model of the event search: the level across a span of points
// over which the fibre slope changes from s1 to s2 with an added step,
// modelled in the linear domain as a blend of two exponential decays.
// Slopes in dB per point, step in dB, point 0 .. span.
#pragma once

#include <cstdint>

// Model value (linear): 1 at point 0, 10^(-(step + span x slope2) / 5) at
// point = span. Outside the span the result is a level in dB instead.
// A span of no points is all start: 1.
float CalcTransitionModel(float step, float slope1, float slope2, int32_t span, int32_t point);
// Level change in dB from the span's start to point; it goes on with the
// slopes outside the span and is -0 where the model is not positive.
float CalcTransitionLevel(float step, float slope1, float slope2, int32_t span, int32_t point);
double CalcTransitionLevel(double step, double slope1, double slope2, int32_t span, int32_t point);
