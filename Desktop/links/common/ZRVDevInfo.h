// The desktop's device-information record as the link libraries see it: the
// identification exchange fills its head; the rest belongs to its creator
// and the measurement module. Offsets are fixed because it crosses modules.
#pragma once

#include <cstddef>
#include <cstdint>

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

// The whole record as the desktop program creates it, with the fields it
// adds for the measurement module.
struct TZRVDevInfo {
  static constexpr size_t PathSize = 260;
  static constexpr size_t TypeSize = 4;

  uint8_t TypeByte = 0;
  uint8_t CodeByte = 0;
  uint16_t ModelNumber = 0;
  uint16_t SecondWord = 0;
  uint16_t ThirdWord = 0;
  double Version = 0.0;
  int32_t Date = 0;
  char MeasFile[PathSize] = {};  // FMEAS
  char DspFile[PathSize] = {};   // FDSP
  char Type[TypeSize] = {};      // FTYP
  uint16_t SecondPreset = 256;
  uint16_t FourthWord = 1024;
  uint8_t Tail[4] = {};
};

static_assert(sizeof(TZRVDevInfo) == zrvdevinfo::kSize);
static_assert(offsetof(TZRVDevInfo, TypeByte) == zrvdevinfo::kTypeByte);
static_assert(offsetof(TZRVDevInfo, CodeByte) == zrvdevinfo::kCodeByte);
static_assert(offsetof(TZRVDevInfo, ModelNumber) == zrvdevinfo::kModelNumber);
static_assert(offsetof(TZRVDevInfo, SecondWord) == zrvdevinfo::kSecondWord);
static_assert(offsetof(TZRVDevInfo, ThirdWord) == zrvdevinfo::kThirdWord);
static_assert(offsetof(TZRVDevInfo, Version) == zrvdevinfo::kVersion);
static_assert(offsetof(TZRVDevInfo, Date) == zrvdevinfo::kDate);
static_assert(offsetof(TZRVDevInfo, MeasFile) == 20);
static_assert(offsetof(TZRVDevInfo, DspFile) == 280);
static_assert(offsetof(TZRVDevInfo, Type) == 540);
static_assert(offsetof(TZRVDevInfo, SecondPreset) == zrvdevinfo::kSecondPreset);
static_assert(offsetof(TZRVDevInfo, FourthWord) == zrvdevinfo::kFourthWord);
static_assert(offsetof(TZRVDevInfo, Tail) == 548);
