// Noise floor over one fraction of a trace.
#pragma once

#include <cstdint>

#include "sor/TSorData.h"

// Floor in dB over the points [a N, b N): 1 when the window holds noise
// (its lowest level within 3 dB of the maker-block limit) and the floor lies
// within 3 dB of its highest level, else 0. refine = 1 widens the window
// backward over noise-dominated linear points.
int32_t EstimateFloorInWindow(const TSorData& d, float a, float b, float& out, int32_t refine);
