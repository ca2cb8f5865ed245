// The date-time stamp of a trace as the extension shows it.
#pragma once

#include <cstdint>
#include <string>

namespace Quendor::Sor {

// Local time as "dd.mm.yyyy   hh:mm:ss"; empty for a stamp that cannot be
// converted (negative).
std::string formatDateTime(int32_t seconds);
// Low 32 bits of the current seconds since 1970 (the process clock).
int32_t currentTimeStamp();

}  // namespace Quendor::Sor
