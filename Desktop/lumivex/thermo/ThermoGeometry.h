// The time base of a trace as the temperature computations read it.
#pragma once

#include <cstdint>

#include "sor/TSorData.h"

struct ThermoGeometry {
  int32_t n = 0;   // points of the first group
  double v = 0;    // km per time unit
  double uo = 0;   // user offset, 100 ps
  double dx = 0;   // point spacing, km
  double dt = 0;   // duration of one point, 100 ps
  double pw0 = 0;  // pulse width at time 0, ns
  double npw = 0;  // half the pulse length in points

  // False when the trace cannot be computed: no points, GI, DS[0] or the
  // pulse width not positive.
  bool Read(const TSorData& trace);

  double X(const TSorData&, double t) const { return v * (t - uo); }
  double T(const TSorData& trace, int32_t i) const { return trace.FixedParameters->PointToTime(i); }
  double P(const TSorData& trace, double t) const { return trace.FixedParameters->TimeToPoint(t); }
  // Nearest point of a time.
  int32_t Rp(const TSorData& trace, double t) const { return static_cast<int32_t>(P(trace, t) + 0.5); }
};
