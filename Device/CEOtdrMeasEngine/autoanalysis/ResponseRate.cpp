#include "analysis/ResponseRate.h"

#include <algorithm>
#include <cmath>

#include "analysis/FloorLevel.h"
#include "analysis/LevelSearches.h"
#include "analysis/LevelSteps.h"
#include "analysis/TraceAccess.h"
#include "analysis/WorkingDataPoints.h"
#include "sor/SorDistance.h"

namespace {

using SorDistance::KmPerTimeUnit;

// The rate (dB/km) given when the launch edge cannot be measured.
constexpr double UnmeasuredRate = 1000.0;

// Rate (dB/km) measured on the falling edge of the launch pulse. Where the
// backscatter lies within 5 dB of the floor, the edge is not measured
// unless overFirstPoints: then it is walked over its first points.
double MeasureLaunchEdge(TSorData& d, bool overFirstPoints)
{
  const TSorBlockFixedParameters& fp = *d.FixedParameters;
  const TSorBlockZRVParameters& z = *d.ZRVParameters;
  const double pw = GetPulseDurationAt(fp, 0);
  const double p = fp.GetPulseWidthAtTime(0);
  // The swing that the pulse can show, dB.
  const double sw = -z.LevelFromLinear(10000.0 / (p + 100));
  if (d.PointToTime(0) > pw || sw < 3.0)
    return UnmeasuredRate;

  const int32_t q = TruncHeld(d.TimeToPoint(pw + DistanceToTime(fp, 0.0075)));
  const int32_t q0 = TruncHeld(d.TimeToPoint(pw)) + 1;
  // Highest level over [0, q + 2), first occurrence.
  int32_t ph = 0;
  const float hi = d.DataPoints->FindHighest(0, static_cast<int64_t>(q) + 2, ph);
  int32_t pa = FindLevelBelowForward(d, ph, hi - 0.5f);
  const float y = hi - 1.0 < sw ? hi - 3.0f : static_cast<float>(sw);
  int32_t pc = FindLevelBelowForward(d, pa, y);
  const double floor = EstimateFloorLevel(d);

  double r = UnmeasuredRate;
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
    int32_t g = FindLevelBelowForward(d, k, static_cast<float>(floor + 5.0));
    if (overFirstPoints)
      g = std::max(g, std::min(k + 3, GetPointCount(d) - 1));
    int32_t x = 0;
    r = g - k > 2 ? FindLargestDropPerKm(d, k, g, 1, x) : UnmeasuredRate;
  }
  return r;
}

// Two bandwidth limits in series (dB/km); without a first one there is none.
double InSeries(double b1, double b2) { return b2 > 0 && b1 != 0 ? 1 / (1 / b2 + 1 / b1) : b1; }

double PerTimeUnit(const TSorData& d, double perKm)
{
  const double gi = d.FixedParameters->GetGroupIndex();
  return gi > 0 ? perKm * (KmPerTimeUnit / gi) : perKm * KmPerTimeUnit;
}

}  // namespace

double EstimateResponseRate(TSorData& d)
{
  TSorBlockZRVParameters& z = *d.ZRVParameters;
  const double b1 = z.Modes.empty() ? 0 : z.Modes[0].BWU1;
  const double b2 = z.Modes.empty() ? 0 : z.Modes[0].BWU2;
  double r = InSeries(b1, b2);
  if (!(r > 0)) {
    r = MeasureLaunchEdge(d, false);
    if (!z.Modes.empty()) {
      // dB/km in a signed 16-bit field: held to its range.
      const double held = std::clamp(r, -32768.0, 32767.0);
      z.Modes[0].BWU1 = static_cast<int16_t>(std::isnan(held) ? 0 : held);
    }
  }
  return PerTimeUnit(d, r);
}

double EstimateReflectionResponseRate(TSorData& d)
{
  const double rate = EstimateResponseRate(d);
  const TSorBlockZRVParameters& z = *d.ZRVParameters;
  if (!z.Modes.empty() && z.Modes[0].BWU1 != UnmeasuredRate)
    return rate;
  // A launch edge in the noise left the slow fallback, with which every
  // reflection read some 4.5 dB too strong. Its first points give the rate
  // here; the event windows keep the fallback they were tuned on. They are
  // the measured points: the detection's smoothing, left in the trace's
  // points, spreads the edge over several points and reads as a receiver
  // far slower than the fallback's.
  WorkingDataPoints measured(d);
  measured.Use(true);
  if (MeasureLaunchEdge(d, false) != UnmeasuredRate)
    return rate;
  const double edge = MeasureLaunchEdge(d, true);
  if (edge == UnmeasuredRate)
    return rate;
  return PerTimeUnit(d, InSeries(edge, z.Modes.empty() ? 0 : z.Modes[0].BWU2));
}

double GetRiseTime(TSorData& d)
{
  const double rate = EstimateResponseRate(d);
  return rate > 0 ? 1.5 / rate : 0;
}
