// The temperature calibration record of the unit description. Its 28 bytes
// travel unchanged inside measured traces (embedded item "ATP"), so the byte
// form below is a storage format.
#pragma once

#include <cstdint>

#include "utility/TIni.h"

class TAtpRecord {
public:
  static constexpr int32_t ByteSize = 28;

  // Keys in the order the reader takes them.
  void Read(TIniSection& section);
  void Write(TIni& ini) const;
  int ApplyPatch(TIni& patch, const char* serial);
  void ReadSection(TIni& ini, const char* sectionName);
  int LoadPatch(const char* path, const char* serial);

  // Little-endian, field by field.
  void ToBytes(uint8_t out[ByteSize]) const;
  void FromBytes(const uint8_t in[ByteSize]);

  uint16_t Size = ByteSize;
  uint16_t R2AS = 0;    // key x 1000
  uint16_t ACI0 = 200;  // key x 10000
  int16_t dEL0 = 0;     // key x 10
  int16_t dACI = 0;     // key x 100000
  int16_t L0 = 0;       // key x 50
  int32_t L1 = 0;       // key x 50000
  int32_t LbegT0 = 0;   // key x 50000
  int32_t LendT0 = 0;   // key x 50000
  int16_t dTdT = 0;     // key x 10
  uint8_t Reserved[2] = {0, 0};
};
