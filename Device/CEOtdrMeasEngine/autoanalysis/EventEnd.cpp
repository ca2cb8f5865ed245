/*
 * Walks the smoothed trace from an event's start and returns the time where a reflection's fall
 * levels off or a fifth flat step is counted, whichever comes first, or else the search limit.
 */
#include "analysis/EventEnd.h"

#include "analysis/TraceAccess.h"
#include "sor/SorDistance.h"

int32_t FindEventEnd(const TSorData& d, int32_t t1, int32_t t2)
{
  const int32_t n = GetPointCount(d);
  if (n <= 0)
    return 0;
  const TSorBlockFixedParameters& fp = *d.FixedParameters;
  const auto timeOf = [&](int32_t p) { return TruncHeld(d.PointToTime(p)); };
  int32_t e = n;
  if (t2 > 0) {
    const int32_t p = TruncHeld(d.TimeToPoint(t2));
    if (p > 0 && p <= n)
      e = p;
  }
  int32_t i = TruncHeld(d.TimeToPoint(t1));
  const int32_t h = TruncHeld(d.TimeToPoint(t1 + GetPulseDurationAt(fp, t1) / 2));
  if (i + 5 >= e)
    return timeOf(e);
  if (i < 0)
    i = 0;
  // Limits in dB per point from limits in dB per km.
  const double k = (d.PointToTime(1) - d.PointToTime(0)) * SorDistance::KmPerTimeUnit / (fp.GI * 1e-5);
  // At 1 m per point k is 0.001, so the flat band runs from -0.0002 to 0.0001 dB per point.
  const double up = 1.0 * k;
  const double flatHigh = 0.1 * k;
  const double flatLow = -0.2 * k;
  const double steep = -10 * k;
  const double first = d.GetSmoothedLevel(i);
  bool risenOnce = false;
  bool rise = false;
  bool fall = false;
  int32_t flat = 0;
  while (i + 6 < e) {
    const double m = d.GetSmoothedLevel(i);
    const double dm = d.GetSmoothedLevel(i + 1) - m;
    if (rise) {
      if (fall) {
        if (dm > flatLow)
          return timeOf(i);
      } else if (dm < steep || m < first) {
        fall = true;
      }
    }
    if (dm <= up) {
      if (risenOnce) {
        flat = 0;
        risenOnce = false;
      }
      // Flat steps count only from half a pulse after t1, so a level stretch inside the pulse does
      // not end the event.
      if (i < h) {
        flat = 0;
      } else if (dm > flatLow && dm < flatHigh) {
        if (++flat == 5)
          return timeOf(i);
      }
    } else if (risenOnce) {
      // Two rising steps in a row make a reflection; a lone one, such as a noise spike, only
      // restarts the flat count.
      rise = true;
    } else {
      risenOnce = true;
      flat = 1;
    }
    ++i;
  }
  return timeOf(e);
}
