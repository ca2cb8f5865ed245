// etc_gui/Thermo.ini [MAIN]: the constants of the temperature computations.
#pragma once

struct ThermoSettings {
  double degDb = 0.0135;     // dB per kelvin at 298 K
  double deltaDbKm = -0.11;  // attenuation difference of the multimode pair, dB/km
  int as2el = 0;             // losses after the first event from the anti-Stokes trace
  int filter = 0;            // analyse the finished temperature trace

  // The defaults for a missing file, section or key.
  static ThermoSettings Load(const char* iniPath);
};
