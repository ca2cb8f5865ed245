// The floor of an operation that turns one buffer into another: every input
// byte read once and every output byte written once, into an output already
// allocated.
#pragma once

#include <cstddef>

namespace bench {

// Median CPU seconds of reading readBytes and writing writtenBytes so.
double CopyFloorSeconds(size_t readBytes, size_t writtenBytes);

}  // namespace bench
