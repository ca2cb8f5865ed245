// The view record handed to every measurement step and rewritten by the module.
#pragma once

#include <cstdint>

struct TRangeView {
  double ViewStart = 0.0;
  double ViewEnd = 0.0;
  int32_t Refresh = 500;
  int32_t Mode = 3;
};
