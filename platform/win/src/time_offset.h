// The offset SetSystemTime/SetLocalTime put on the process clock's UTC time
// (100-ns units); SetClock clears it.
#pragma once

#include <atomic>
#include <cstdint>

namespace win::detail {

std::atomic<int64_t>& ProcessTimeOffset();
// Whether the instrument's stored clock offset has been taken into the
// process's offset (SetClock sets it: a swapped clock starts without one).
std::atomic<bool>& ProcessTimeOffsetLoaded();

}  // namespace win::detail
