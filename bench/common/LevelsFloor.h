// The streaming floor of a trace's levels: the least pass over them that any
// analysis of them makes, three sliding-window smoothings, their difference
// point to point and a scan for the largest fall.
#pragma once

#include <vector>

namespace bench {

// Median CPU seconds of one such pass over levels.
double LevelsStreamingFloorSeconds(const std::vector<float>& levels);

}  // namespace bench
