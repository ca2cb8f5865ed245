// One laser of the unit description.
#pragma once

#include <cstdint>

#include "utility/TString.h"

struct TLaserRecord {
  char FB[4] = {0, 0, 0, 0};  // fibre code: two characters and a NUL
  char N[12] = {};            // display name, NUL-padded, unterminated when full
  uint16_t NW = 0;            // nominal wavelength, nm
  uint16_t AW = 0;            // actual wavelength, 0.1 nm
  double dT = 0.0;
  double Ph_mW = 0.0;
  double swP = 0.0;
  double P1 = 0.0;
  double FL = 0.0;
  double Pcn = 0.0;
  uint16_t Tmin = 0;
  uint16_t Tmax = 0;  // pulses up to 1.05 x Tmax are offered
  uint16_t Qmin = 0;  // range divisor of the usable pulses
  uint16_t Lmax = 0;  // longest range offered, km
  uint16_t FPl = 0;
  double ddM = 0.0;
  double dLF = 0.0;
  double Ladd = 0.0;
  TString CN;
  uint16_t PLC = 0;
  uint16_t Twk = 0;
  double Wk = 0.0;  // a whole number 0..65535
  uint16_t Tfrc = 0;
  double PowerCoef = 0.0;
  uint16_t Src = 0;  // nonzero: also a light source
  int32_t iFb = 0;
  float MeasuredBackscatter = 0.0f;
  float MeasuredStartLoss = 0.0f;
};
