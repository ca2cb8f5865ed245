/*
 * Replaces the two ends of a trace that already holds temperatures, where the conversion gives no
 * usable values. It must therefore run after the temperature scale is set and the points are
 * written, as CalcThermoSensorTrace does.
 */
#include "FillThermoTraceEnds.h"

#include <cmath>

#include "PrepareThermoTraces.h"
#include "TAtpCalibration.h"
#include "ThermoTrace.h"
#include "analysis/LineFits.h"
#include "sor/TSorData.h"

void FillThermoTraceEnds(TSorData* trace)
{
  if (trace == nullptr || trace->KeyEvents->Events.Count() < 3)
    return;
  const TSorBlockDataPoints1SF* group = trace->DataPoints->FirstGroup();
  if (group == nullptr)
    return;
  const int32_t n = group->Count();
  TAtpCalibration cal = NeutralAtpCalibration();
  // Without a calibration the neutral values stay in cal and still decide the first event.
  LoadTraceCalibration(*trace, cal);
  const double t0 = InstrumentTemperature(*trace);
  const TSorBlockKeyEvents& k = *trace->KeyEvents;
  const TSorBlockKeyEvents1E& e = *EventAt(k, FirstThermoEvent(*trace, cal));
  double slope = 0, intercept = 0;
  // The line through the temperatures, the negated levels.
  FitLine(*trace, e.ML0, e.ML1, slope, intercept, -1.0);
  const TSorBlockFixedParameters& fp = *trace->FixedParameters;
  const double headEnd = std::floor(fp.TimeToPoint(e.ML0));
  for (int32_t i = 0; i < n && i <= headEnd; ++i)
    WriteTemperature(*trace, i, fp.PointToTime(i) * slope + intercept, t0);
  const double tailStart = std::floor(fp.TimeToPoint(EventAt(k, k.Events.Count() - 1)->EPT));
  // A last event before the first point would give a negative index, so the fill then starts at 0.
  for (int32_t i = tailStart < 0 ? 0 : static_cast<int32_t>(tailStart); i < n; ++i)
    WriteTemperature(*trace, i, t0, t0);
}
