// One switchable light source of the unit description.
#pragma once

#include <cstdint>

struct TLightSource {
  uint16_t NW = 0;   // wavelength, nm
  uint16_t PLC = 0;  // position number
  char FB[3] = {0, 0, 0};
  char N[12] = {};  // NUL-padded, unterminated when full
};
