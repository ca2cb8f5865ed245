// Number conversions of the acquisition arithmetic.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace acqnum {

// Truncation toward zero into 32 bits; a value that is not finite (a
// division by zero in the input) gives 0 and large values saturate, so no
// conversion is undefined.
inline int32_t Trunc32(double x)
{
  if (!std::isfinite(x))
    return 0;
  if (x >= 2147483647.0)
    return std::numeric_limits<int32_t>::max();
  if (x <= -2147483648.0)
    return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(x);
}

inline uint32_t TruncU32(double x)
{
  if (!std::isfinite(x) || x <= 0.0)
    return 0;
  if (x >= 4294967295.0)
    return std::numeric_limits<uint32_t>::max();
  return static_cast<uint32_t>(x);
}

// Binary digits: trunc(log10(x) / log10(2) + 1); 0 for x = 0.
inline int32_t BitWidth(double x)
{
  if (!(x > 0.0))
    return 0;
  return static_cast<int32_t>(std::log10(x) / std::log10(2.0) + 1);
}

// 5 log10 of a ratio; 0 for a ratio not above 0.
inline double OneWayDb(double x) { return x > 0.0 ? 5.0 * std::log10(x) : 0.0; }

}  // namespace acqnum
