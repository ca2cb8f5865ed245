// An anti-Stokes trace turned, in place, into a temperature trace ("TC"):
// flattened event by event, then each level converted by the anti-Stokes
// intensity law calibrated on a reference section at the instrument's own
// temperature.
#pragma once

class TSorData;

// eventSource supplies the key events when not null; refStart (km) places
// the reference section when neither a calibration nor events do; degDb is
// the level change in dB per kelvin at 298 K. A trace without points, group
// index, point spacing or pulse width is left unchanged.
void CalcThermoSensorTrace(TSorData* trace, TSorData* eventSource, double refStart, double degDb);

// Temperature T (deg C) of a flattened level difference d (dB, reference
// minus point, clipped to -2 .. 2) for the law of degDb at t0 (deg C).
double AntiStokesTemperature(double d, double degDb, double t0);
// The level difference d that AntiStokesTemperature turns into t.
double AntiStokesLevelDifference(double t, double degDb, double t0);
