// The fit that places a step's ramp between a line before it and a line
// after it.
#pragma once

#include <cstdint>
#include <vector>

// The first point of a ramp of ramp points, started at lo .. hi - 1, on
// levels in dB (levels[k] the level of point first + k, up to the last
// point the lines cover), between a line before and a line after it fitted
// together with it over all those points; step (dB, a loss above zero)
// bows the ramp as the pulse carries it over in linear power. left is what
// the best fit leaves (its sum of squares); -1, and left infinite, when no
// start's lines can be fitted.
int32_t BestRampStart(int32_t lo, int32_t hi, int32_t ramp, int32_t first, const std::vector<float>& levels,
                      double step, double& left);
