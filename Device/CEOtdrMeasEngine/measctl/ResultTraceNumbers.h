// Maker-block flag bits and number conversions shared by the preparation
// and the assembly of the result trace (the general ones are in
// AcqNumbers.h).
#pragma once

#include <cmath>
#include <cstdint>

#include "AcqNumbers.h"
#include "otdr_unit/TLaserRecord.h"
#include "otdr_unit/TUnitOTDR.h"
#include "sor/SorDistance.h"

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

// Integer part of x stored in a 16-bit word (negative values wrap).
inline uint16_t Word16Of(double x)
{
  if (!std::isfinite(x))
    return 0;
  return static_cast<uint16_t>(static_cast<int64_t>(std::fmod(std::trunc(x), 65536.0)));
}

// The fibre offset (100 ps) of the unit's temperature record and the
// laser: U / (1e-10 / GI x 299792.5) x 2e-5 + iFb.
inline double FibreOffset(const TUnitOTDR& unit, double gi, const TLaserRecord* laser)
{
  return SorDistance::TimeOfKm(unit.Atp.L1, gi) * 2e-05 + (laser != nullptr ? laser->iFb : 0);
}

}  // namespace resultnum
