// Slope of a fibre section and the start of a straight section.
#pragma once

#include <cstdint>

#include "sor/TSorData.h"

// The slope s0 refined by least-squares losses over the last two thirds of
// [a, b]; s0 when they do not confirm a larger slope.
float RefineFibreSlope(const TSorData& d, int32_t a, int32_t b, float s0);
// First i from `from` at which the drops over w points (at i and i + w/2,
// and for w/2 >= 4 their mean at i + 1, i + 2) lie within a factor tol of
// w x slope; -1 when none.
int32_t FindLinearStart(const TSorData& d, int32_t from, int32_t to, int32_t w, float tol, float slope);
