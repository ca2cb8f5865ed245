// Small time helpers over the system's file time and tick count.
#pragma once

#include <cstdint>

// A file time (100-ns units since 1601-01-01) as seconds since 1970-01-01,
// truncated towards zero.
int64_t FileTimeToSeconds(int64_t fileTime);

// The system's millisecond tick count.
uint32_t GetTicks();
