/*
 * Reads a trace's time base into the fields and rejects it before dx and npw are derived if a
 * needed value is not positive.
 */
#include "ThermoGeometry.h"

#include "ThermoTrace.h"

bool ThermoGeometry::Read(const TSorData& trace)
{
  const TSorBlockFixedParameters& fp = *trace.FixedParameters;
  const TSorBlockDataPoints1SF* g = trace.DataPoints->FirstGroup();
  n = g != nullptr ? g->Count() : 0;
  v = SpeedFactor(trace);
  uo = trace.GeneralParameters->UO;
  dt = fp.DS.empty() ? 0 : fp.DS[0] * 0.0001;
  pw0 = fp.GetPulseWidthAtTime(0);
  if (n <= 0 || v <= 0 || dt <= 0 || pw0 <= 0)
    return false;
  dx = v * (fp.PointToTime(1) - uo) - v * (fp.PointToTime(0) - uo);
  // Half of pw0 ns is 5 * pw0 units of 100 ps: a 100 ns pulse with dt 10 gives 50 points.
  npw = static_cast<float>(5 * pw0 / dt);
  return true;
}
