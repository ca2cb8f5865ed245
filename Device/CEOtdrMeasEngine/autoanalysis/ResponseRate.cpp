#include "analysis/ResponseRate.h"

#include <algorithm>
#include <cmath>

#include "analysis/FloorLevel.h"
#include "analysis/LevelSearches.h"
#include "analysis/LevelSteps.h"
#include "analysis/TraceAccess.h"
#include "sor/SorDistance.h"

namespace {

using SorDistance::KmPerTimeUnit;

// Rate (dB/km) measured on the falling edge of the launch pulse.
double MeasureLaunchEdge(TSorData& d)
{
  const TSorBlockFixedParameters& fp = *d.FixedParameters;
  const TSorBlockZRVParameters& z = *d.ZRVParameters;
  const double pw = GetPulseDurationAt(fp, 0);
  const double p = fp.GetPulseWidthAtTime(0);
  // The swing that the pulse can show, dB.
  const double sw = -z.LevelFromLinear(10000.0 / (p + 100));
  if (d.PointToTime(0) > pw || sw < 3.0)
    return 1000.0;

  const int32_t q = TruncHeld(d.TimeToPoint(pw + DistanceToTime(fp, 0.0075)));
  const int32_t q0 = TruncHeld(d.TimeToPoint(pw)) + 1;
  // Highest level over [0, q + 2), first occurrence.
  int32_t ph = 0;
  const float hi = d.DataPoints->FindHighest(0, static_cast<int64_t>(q) + 2, ph);
  int32_t pa = FindLevelBelowForward(d, ph, hi - 0.5f);
  const float y = hi - 1.0 < sw ? hi - 3.0f : static_cast<float>(sw);
  int32_t pc = FindLevelBelowForward(d, pa, y);
  const double floor = EstimateFloorLevel(d);

  double r = 1000.0;
  if (pc - pa > 2) {
    const int32_t pd = FindLevelBelowForward(d, pa, y - 1.5f);
    const int32_t lag = std::min(q0 / 3, pd - pc > 2 ? (pd - pc - 1) / 2 : (pc - pa - 2) / 3);
    int32_t x = 0;
    r = FindLargestDropPerKm(d, q0, pd, lag + 1, x);
    if (pc - pa > q0) {
      if (x - pa < q0)
        pc = x + 1;
      if (pc > x && pc - x < q0)
        pa = x - 1;
    }
    if (r < 200.0) {
      const double km = PointToDistanceNoOffset(d, pc) - PointToDistanceNoOffset(d, pa);
      // Points at one distance give no rate of their own.
      if (km > 0)
        r = (LevelAtPointF(d, pa) - LevelAtPointF(d, pc)) / km;
      r = std::max(r, 10.0);
    }
  } else {
    const int32_t k = TruncHeld(d.TimeToPoint(pw)) + 1;
    const int32_t g = FindLevelBelowForward(d, k, static_cast<float>(floor + 5.0));
    int32_t x = 0;
    r = g - k > 2 ? FindLargestDropPerKm(d, k, g, 1, x) : 1000.0;
  }
  return r;
}

}  // namespace

double EstimateResponseRate(TSorData& d)
{
  TSorBlockZRVParameters& z = *d.ZRVParameters;
  double b1 = z.Modes.empty() ? 0 : z.Modes[0].BWU1;
  const double b2 = z.Modes.empty() ? 0 : z.Modes[0].BWU2;
  // Two bandwidth limits in series; without a first one there is none.
  if (b2 > 0 && b1 != 0)
    b1 = 1 / (1 / b2 + 1 / b1);
  double r = b1;
  if (!(b1 > 0)) {
    r = MeasureLaunchEdge(d);
    if (!z.Modes.empty()) {
      // dB/km in a signed 16-bit field: held to its range.
      const double held = std::clamp(r, -32768.0, 32767.0);
      z.Modes[0].BWU1 = static_cast<int16_t>(std::isnan(held) ? 0 : held);
    }
  }
  const double gi = d.FixedParameters->GetGroupIndex();
  return gi > 0 ? r * (KmPerTimeUnit / gi) : r * KmPerTimeUnit;
}

double GetRiseTime(TSorData& d)
{
  const double rate = EstimateResponseRate(d);
  return rate > 0 ? 1.5 / rate : 0;
}
