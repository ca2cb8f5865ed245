// The planned new position of one marker during a locked move.
#pragma once

#include <cstdint>

struct TMarkerShiftData {
  int32_t Index;
  int32_t Position;
};
