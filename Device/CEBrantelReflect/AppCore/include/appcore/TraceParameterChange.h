// Editing the backscatter coefficient and the refractive index of one open
// trace with the value entry; a change below the tolerance changes nothing.
#pragma once

class TSorData;

struct ParameterChange {
  bool changed = false;
  double value = 0.0;
};

// "BC = ", dB, -90.0 to -40.0.
ParameterChange ChangeBackscatterCoefficient(TSorData& data);
// "n = ", 1.0 to 2.0.
ParameterChange ChangeRefractiveIndex(TSorData& data);
