// Number conversions and maker-block flag bits shared by the preparation
// and the assembly of the result trace.
#pragma once

#include <cmath>
#include <cstdint>

#include "TLaserRecord.h"
#include "TUnitOTDR.h"

namespace resultnum {

// Flags word of the maker block.
constexpr uint16_t kFlagFast = 0x0001;
constexpr uint16_t kFlagFiltered = 0x0002;
constexpr uint16_t kFlagHighRes = 0x0004;
constexpr uint16_t kFlagLowPower = 0x0008;
constexpr uint16_t kFlagSelfCalibrated = 0x0100;
constexpr uint16_t kFlagModeGainJoined = 0x0200;
constexpr uint16_t kFlagGainStepJoined = 0x0400;
constexpr uint16_t kFlagRangeClass = 0x3000;
constexpr uint16_t kFlagOtherUnit = 0x4000;
constexpr uint16_t kFlagTime = 0x8000;

// Integer part of x; a value with no integer (a division by a zero taken
// from a file or the settings) gives 0, a finite one beyond the range its
// end.
inline int32_t Int32Of(double x)
{
  if (!std::isfinite(x))
    return 0;
  if (x >= 2147483647.0)
    return 2147483647;
  if (x <= -2147483648.0)
    return -2147483647 - 1;
  return static_cast<int32_t>(x);
}

// Integer part of x stored in a 16-bit word (negative values wrap).
inline uint16_t Word16Of(double x)
{
  if (!std::isfinite(x))
    return 0;
  return static_cast<uint16_t>(static_cast<int64_t>(std::fmod(std::trunc(x), 65536.0)));
}

// 5 lg x: one-way dB of a power ratio, 0 for x <= 0.
inline double OneWayDb(double x)
{
  return x > 0.0 ? 5.0 * std::log10(x) : 0.0;
}

// The fibre offset (100 ps) of the unit's temperature record and the
// laser: U / (1e-10 / GI x 299792.5) x 2e-5 + iFb.
inline double FibreOffset(const TUnitOTDR& unit, double gi, const TLaserRecord* laser)
{
  return unit.Atp.L1 / ((1e-10 / gi) * 299792.5) * 2e-05 + (laser != nullptr ? laser->iFb : 0);
}

}  // namespace resultnum
