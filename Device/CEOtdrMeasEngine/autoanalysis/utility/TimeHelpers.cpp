#include "utility/TimeHelpers.h"

#include <windows.h>

int64_t FileTimeToSeconds(int64_t fileTime) {
  // 116444736000000000 is 1970-01-01 00:00 as a file time.
  return (fileTime - 116444736000000000LL) / 10000000LL;
}

uint32_t GetTicks() { return GetTickCount(); }
