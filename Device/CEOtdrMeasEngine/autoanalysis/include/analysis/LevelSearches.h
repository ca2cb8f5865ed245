// Level searches of the detectors over the float levels of a trace; points
// outside the first data-point group read -65.5 dB. All return a point index.
#pragma once

#include <cstdint>

#include "sor/TSorData.h"

// Last i from p down to lower with L(i) < v; lower - 1 when none, p when p < lower.
int32_t FindLevelBelowBackward(const TSorData& d, int32_t p, float v, int32_t lower);
// The same with the comparison made in double precision.
int32_t FindLevelBelowBackward(const TSorData& d, int32_t p, double v, int32_t lower);
// First i >= p with i >= N or L(i) < v.
int32_t FindLevelBelowForward(const TSorData& d, int32_t p, float v);
// Last i from p down to 0 with L(i) > v; -1 when none, p when p < 0.
int32_t FindLevelAboveBackward(const TSorData& d, int32_t p, float v);
// First i >= p with i >= N or L(i) > v.
int32_t FindLevelAboveForward(const TSorData& d, int32_t p, float v);
// Highest level over from .. to inclusive; mode > 0 gives its last index,
// otherwise the middle of its first and last. Reversed bounds give from.
int32_t FindMaxLevelIndex(const TSorData& d, int32_t from, int32_t to, float& level, int32_t mode);
// First index of the lowest level over from .. to - 1; from when from + 1 >= to.
int32_t FindMinLevelIndex(const TSorData& d, int32_t from, int32_t to, float& level);
