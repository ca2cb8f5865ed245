/*
 * Converts the first end event's time plus 3 km of fibre into a point index and shortens the first
 * group to that many points. If there is nothing to cut, it returns before any change. Otherwise
 * the levels, NPPW[0] and AR are brought into line with the new length.
 */
#include "TruncateAfterFibreEnd.h"

#include <cmath>

#include "ThermoTrace.h"
#include "sor/TSorData.h"

namespace {
constexpr double LengthBeyondEndKm = 3.0;

bool IsEndCode(const TSorBlockKeyEvents1E& e)
{
  // The second character is read only if the first is not the terminator: "1E9999" gives E, an
  // empty code gives no match.
  const char c = e.EC.c_str()[0] != '\0' ? e.EC.c_str()[1] : '\0';
  return c == 'D' || c == 'E' || c == 'O';
}
}  // namespace

void TruncateAfterFibreEnd(TSorData* trace)
{
  if (trace == nullptr)
    return;
  const double v = SpeedFactor(*trace);
  TSorBlockDataPoints1SF* g = trace->DataPoints->FirstGroup();
  if (v <= 0 || g == nullptr)
    return;
  double tEnd0 = 0;
  const TSorBlockKeyEvents& k = *trace->KeyEvents;
  for (int32_t i = 0; i < k.Events.Count(); ++i)
    if (IsEndCode(*k.Events.At(i))) {
      tEnd0 = k.Events.At(i)->EPT;
      break;
    }
  const double tEnd = LengthBeyondEndKm / v + trace->GeneralParameters->UO + tEnd0;
  // The check that follows is written as !(p > 0) rather than p <= 0 so that a NaN also returns
  // before the cast to an integer.
  const double p = std::trunc(trace->FixedParameters->TimeToPoint(tEnd));
  // Added points would read as 0 deg C; a cut to nothing loses the trace.
  if (!(p > 0) || p >= g->Count())
    return;
  const int32_t n = static_cast<int32_t>(p);
  g->Points.resize(static_cast<size_t>(n));
  ComputeThermoLevels(*trace);
  TSorBlockFixedParameters& fp = *trace->FixedParameters;
  if (!fp.NPPW.empty())
    fp.NPPW[0] = n;
  fp.AR = static_cast<int32_t>(std::trunc(tEnd));
}
