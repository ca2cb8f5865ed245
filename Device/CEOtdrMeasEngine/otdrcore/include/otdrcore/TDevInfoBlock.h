// The device-information block (64032 bytes): filled by the link library's
// identification, extended by the engine with file paths and handed to the
// measurement module. Fields sit at fixed byte offsets, little-endian.
#pragma once

#include <cstdint>
#include <cstring>

#include "link/DevInfoBlock.h"

struct TDevInfoBlock {
  // Offsets are the link contract's, so the engine, the module and the link
  // libraries read the same bytes.
  static constexpr size_t Size = devinfo::kSize;
  static constexpr size_t TypeByteAt = devinfo::kTypeByte;
  static constexpr size_t CodeByteAt = devinfo::kCodeByte;
  static constexpr size_t ModelNumberAt = devinfo::kModelNumber;
  static constexpr size_t SerialNumberAt = devinfo::kSerialNumber;
  static constexpr size_t ClockValueAt = devinfo::kClockValue;
  static constexpr size_t SettingsPathAt = devinfo::kSettingsPath;
  static constexpr size_t DspPathAt = devinfo::kDspPath;
  static constexpr size_t DspKindAt = devinfo::kDspKind;
  static constexpr size_t DspStartAt = devinfo::kDspStart;
  static constexpr size_t ResetWordAt = devinfo::kResetWord;
  static constexpr size_t DspStateAt = devinfo::kDspState;
  // Room of each text field, its NUL included.
  static constexpr size_t SettingsPathSize = DspPathAt - SettingsPathAt;
  static constexpr size_t DspPathSize = DspKindAt - DspPathAt;
  static constexpr size_t DspKindSize = DspStartAt - DspKindAt;

  uint16_t Word(size_t at) const { return static_cast<uint16_t>(Bytes[at] | (Bytes[at + 1] << 8)); }
  void SetWord(size_t at, uint16_t v)
  {
    Bytes[at] = static_cast<uint8_t>(v);
    Bytes[at + 1] = static_cast<uint8_t>(v >> 8);
  }
  uint8_t CodeByte() const { return Bytes[CodeByteAt]; }
  uint16_t ModelNumber() const { return Word(ModelNumberAt); }
  void SetModelNumber(uint16_t v) { SetWord(ModelNumberAt, v); }
  const char* Text(size_t at) const { return reinterpret_cast<const char*>(Bytes + at); }
  // A text cut to its field, always terminated.
  void SetText(size_t at, size_t size, const char* text)
  {
    std::memset(Bytes + at, 0, size);
    if (text == nullptr)
      return;
    const size_t n = std::strlen(text);
    std::memcpy(Bytes + at, text, n < size - 1 ? n : size - 1);
  }

  uint8_t Bytes[Size] = {};
};
