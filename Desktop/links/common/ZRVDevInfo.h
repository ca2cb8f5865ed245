// The desktop's device-information record as the link libraries see it: the
// identification exchange fills its head; the rest belongs to its creator
// and the measurement module. Offsets are fixed because it crosses modules.
#pragma once

#include <cstddef>

namespace zrvdevinfo {

inline constexpr size_t kSize = 552;

inline constexpr size_t kTypeByte = 0;
inline constexpr size_t kCodeByte = 1;
inline constexpr size_t kModelNumber = 2;  // 16-bit
inline constexpr size_t kSecondWord = 4;   // 16-bit
inline constexpr size_t kThirdWord = 6;    // 16-bit
inline constexpr size_t kVersion = 8;      // double
inline constexpr size_t kDate = 16;        // int32: seconds since 1970 (UTC) of local midnight
inline constexpr size_t kSecondPreset = 544;
inline constexpr size_t kFourthWord = 546;  // 16-bit

}  // namespace zrvdevinfo
