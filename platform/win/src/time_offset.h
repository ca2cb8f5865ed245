// The offset SetSystemTime/SetLocalTime put on the process clock's UTC time
// (100-ns units); SetClock clears it.
#pragma once

#include <atomic>
#include <cstdint>

namespace win::detail {

std::atomic<int64_t>& ProcessTimeOffset();

}  // namespace win::detail
