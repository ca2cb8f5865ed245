// The connected instrument as the temperature monitoring sees it: whether
// it is connected, the lasers it offers, and the measurement module's
// parameter file as the last parameters written to it.
#pragma once

#include <vector>

struct TOTDRParameters {
  int wavelength = 0;   // nm
  int pulseWidth = 0;   // ns
  int rangeTime = 0;    // acquisition range, 100 ps
  int storedLaser = 0;  // the laser stored as selected (Apply mode other than 1)
};

class TOTDR {
public:
  bool Connected = false;
  std::vector<int> Lasers{1550, 1625};  // nominal wavelengths, nm
  // Every parameter file written, in order; the last one is in force.
  std::vector<TOTDRParameters> ParameterFiles;
};
