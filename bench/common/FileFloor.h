// The floor of an operation on a trace file: the file copied and three
// times the file written onto pages fresh from the system, the least that
// reading it into a model (or writing one out) moves.
#pragma once

#include <cstdint>
#include <vector>

namespace bench {

// Median CPU seconds of one such copy and write for file.
double FileFloorSeconds(const std::vector<uint8_t>& file);

}  // namespace bench
