// Temperature of multimode fibre from the level difference between an
// anti-Stokes trace and a second trace of the same fibre.
#pragma once

class TSorData;

// k (dB per kelvin) corrected for temperature t (deg C): k x 300^2 / (t + 273.15)^2.
double TemperatureScaledFactor(double k, double t);

// A against R (or against A's embedded "SOR" trace), with a linear
// attenuation correction (slope dB/km) about the centre of the window
// start .. start + windowLen (km). 1 when A became a temperature trace; 0
// (A unchanged) without a second trace, without points or with a factor 0.
int CalcTemperatureTrace(TSorData* A, TSorData* R, double start, double slope, double windowLen, double factor0,
                         double degDb, int shift);

// A against its embedded trace E, corrected by the model trace M
// (BuildEventModelTrace). 1 done, 0 (A unchanged) without E or points.
int CalcTemperatureTraceWithReference(TSorData* A, TSorData* M, double k0, double lo, double hi);
