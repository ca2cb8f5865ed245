// Height of a reflection peak above the backscatter for a reflectance, at
// the pulse width a trace has at a time.
#pragma once

class TSorData;

// H (dB) with R = 10 x log10((10^(H/5) - 1) x PW) + B, PW the pulse width
// (ns) at time t, B = -BC x 0.1; 0 without a pulse width.
double ReflectionHeightFromReflectance(const TSorData& trace, double t, double reflectance);
