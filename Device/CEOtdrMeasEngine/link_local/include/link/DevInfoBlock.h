// The instrument's device-information block: the 64032 bytes that the
// identification exchange fills at its head and the engine and measurement
// module extend. Offsets are fixed because the block crosses libraries.
#pragma once

#include <cstddef>
#include <cstdint>

namespace devinfo {

inline constexpr size_t kSize = 64032;

inline constexpr size_t kTypeByte = 0;       // answer to 0x80
inline constexpr size_t kCodeByte = 1;       // answer to 0x08
inline constexpr size_t kModelNumber = 2;    // 16-bit
inline constexpr size_t kSerialNumber = 4;   // 16-bit, second identification word
inline constexpr size_t kThirdWord = 6;      // 16-bit, long record only
inline constexpr size_t kClockValue = 8;     // double
inline constexpr size_t kSettingsPath = 20;  // text
inline constexpr size_t kDspPath = 32020;    // text
inline constexpr size_t kDspKind = 64020;    // text, 4 bytes
inline constexpr size_t kDspStart = 64024;   // 16-bit
inline constexpr size_t kResetWord = 64026;  // 16-bit, fourth identification word
inline constexpr size_t kDspState = 64028;   // byte

// The code byte from which on the device answers the long record 'S'.
inline constexpr uint8_t kLongRecordCode = 108;

}  // namespace devinfo
