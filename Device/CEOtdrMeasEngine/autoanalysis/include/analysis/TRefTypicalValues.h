// Typical fibre values for the desktop's measurements; no state.
#pragma once

#include <cstdint>

class TRefTypicalValues {
public:
  // dB/km at a nominal wavelength (nm); 0.2 for wavelengths without a value
  // of their own.
  static double GetAttenuation(uint16_t wavelength);
};
