// Cutting doubles to whole numbers without leaving the 32-bit range.
#pragma once

#include <cmath>
#include <cstdint>

namespace Ofd {

// Truncates toward zero; NaN gives 0 and values beyond the range saturate.
inline int32_t cutToInt(double value)
{
  if (std::isnan(value))
    return 0;
  if (value >= 2147483647.0)
    return INT32_MAX;
  if (value <= -2147483648.0)
    return INT32_MIN;
  return static_cast<int32_t>(value);
}

}  // namespace Ofd
