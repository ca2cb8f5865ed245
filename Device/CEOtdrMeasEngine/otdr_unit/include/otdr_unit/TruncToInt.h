// Truncation toward zero of the engine's numbers into 32 bits: a value
// outside the range, or not a number, gives 0 rather than an undefined
// conversion.
#pragma once

#include <cmath>
#include <cstdint>

inline int32_t TruncToInt(double v)
{
  const double t = std::trunc(v);
  if (!(t > -2147483648.0 && t < 2147483648.0))
    return 0;
  return static_cast<int32_t>(t);
}
