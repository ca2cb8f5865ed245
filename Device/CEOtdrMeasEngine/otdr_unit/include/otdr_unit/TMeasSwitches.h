// The thirty switch words of an acquisition, carried by the measurement
// parameter record and written as keys of section "MEAS".
#pragma once

#include <cstdint>

#include "utility/TIni.h"

struct TMeasSwitches {
  void Read(TIniSection& section);
  void Write(TIniSection& section) const;

  int32_t vA = 0;
  int32_t vZ = 0;
  int32_t vG = 0;
  int32_t vM = 0;
  int32_t vP = 0;
  int32_t vA2 = 0;
  int32_t Word6 = 0;
  int32_t lowPower = 0;
  int32_t lowG = 0;
  int32_t lowM = 0;
  int32_t M2 = 0;
  int32_t crcMode = 0;
  int32_t sseMode = 0;
  int32_t clcOffs = 0;
  int32_t aGost = 0;
  int32_t ConnQ = 0;
  int32_t Beard = 0;
  int32_t clcLF = 0;
  int32_t Word18 = 0;
  int32_t twoK = 0;
  int32_t Ch2 = 0;
  int32_t sw12 = 0;
  int32_t SWFilters = 0;  // bit 0 "SW_Filter", bit 1 "SW_Filter2"
  int32_t HWFilters = 0;  // bit 0 "HW_Filter", bit 1 "HW_Filter2"
  int32_t hPoints = 0;
  int32_t ModeZ = 0;
  int32_t K2 = 0;
  int32_t pwdXapd = 0;
  int32_t autoAPD = 0;
  int32_t PwrCtlRestrict = 0;
};
static_assert(sizeof(TMeasSwitches) == 30 * sizeof(int32_t));
