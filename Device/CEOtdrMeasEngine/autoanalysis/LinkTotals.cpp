#include "analysis/LinkTotals.h"

#include <cmath>
#include <limits>
#include <optional>

#include "analysis/LevelStatistics.h"
#include "analysis/LineFits.h"
#include "analysis/TraceAccess.h"
#include "sor/SorDistance.h"
#include "sor/SorLinearTable.h"
#include "sor/SorPointTimes.h"
#include "sor/TSorData.h"

namespace {

using SorDistance::KmPerTimeUnit;

// Truncation toward zero held to the field's range: a stored value must
// not wrap; a value that is not a number stores 0.
template <typename T>
T TruncClamp(double v)
{
  if (std::isnan(v))
    return 0;
  if (v >= static_cast<double>(std::numeric_limits<T>::max()))
    return std::numeric_limits<T>::max();
  if (v <= static_cast<double>(std::numeric_limits<T>::min()))
    return std::numeric_limits<T>::min();
  return static_cast<T>(v);
}

// Distance of a time span; a group index of 0 gives no distance.
double SpanKm(const TSorBlockFixedParameters& fp, double dt)
{
  if (fp.GI == 0)
    return 0;
  return dt / (fp.GI * 1e-5) * KmPerTimeUnit;
}

// Distance of a time from the user offset; 0 for a group index of 0.
double DistanceFromOffset(const TSorData& trace, double t)
{
  if (trace.FixedParameters->GI == 0)
    return 0;
  return trace.TimeToDistance(t);
}

int32_t PointOfTime(const TSorData& trace, double t) { return TruncHeld(trace.TimeToPoint(t)); }

bool IsTc(const TSorData& trace) { return IsTemperatureTrace(*trace.ZRVParameters); }

}  // namespace

void CalcEndToEndLoss(TSorData& trace)
{
  if (IsTc(trace))
    return;
  TSorBlockKeyEvents& k = *trace.KeyEvents;
  const int32_t count = k.Events.Count();
  if (count < 2)
    return;
  const TSorBlockFixedParameters& fp = *trace.FixedParameters;
  const TSorBlockKeyEvents1E& e1 = *k.Events.At(0);
  const TSorBlockKeyEvents1E& e2 = *k.Events.At(1);
  const TSorBlockKeyEvents1E& eN = *k.Events.At(count - 1);

  const double t3 = trace.PointToTime(3);
  const double t0 = trace.PointToTime(0);
  double f = 2 * (e1.ML2 - t0);
  if (f + t3 > e1.ML3)
    f = e1.ML3 - t3;

  double ls =
      MeanLevelOfPoints(trace, PointOfTime(trace, f), 4, 0) + e2.ACI * 0.001 * SpanKm(fp, t3 * 0.5 + f - k.ELMP1);
  const int32_t p = TruncHeld(trace.TimeToPoint(eN.EPT) - 3.0);
  double le = MeanLevelOfPoints(trace, p, 4, 0) - eN.ACI * 0.001 * SpanKm(fp, t3 * 0.5);
  // Four points are as noisy as the trace and may lie in the front's dead
  // zone: where the fibre's sections are marked, their fitted lines give
  // the level at the front connector and just before the end.
  double slope = 0, intercept = 0;
  if (e1.ML3 > e1.ML2) {
    FitLine(trace, e1.ML2, e1.ML3, slope, intercept);
    ls = slope * e1.EPT + intercept;
  }
  if (eN.ML1 > eN.ML0) {
    FitLine(trace, eN.ML0, eN.ML1, slope, intercept);
    le = slope * eN.EPT + intercept;
  }
  k.EEL = TruncClamp<int32_t>((ls - le) * 1000);
}

namespace {

// The backscattered power between two times per pulse duration, on the
// trace's linear scale; none without a pulse width.
std::optional<double> IntegratedPower(const TSorData& trace, double t1, double t2)
{
  if (t1 >= t2)
    return 0.0;
  const TSorBlockFixedParameters& fp = *trace.FixedParameters;
  const int32_t p1 = PointOfTime(trace, t1);
  const int32_t p2 = PointOfTime(trace, t2);
  // The samples' own levels take their linear values from the shared table.
  const TSorBlockZRVParameters& z = *trace.ZRVParameters;
  const SorPointLinearValues linearValues(*trace.DataPoints, z.GetFloor(), z.GetBelowFloorFactor());
  const auto linear = [&](int64_t i) {
    const int32_t point = static_cast<int32_t>(i);
    return linearValues.At(point, LevelAtPoint(trace, point));
  };
  SorPointTimes times(fp);
  double s = 0;
  double tp = times.At(p1);
  double tq = tp + 1.0;
  // Points far outside the data read one level: such a stretch adds its
  // time span at that level.
  const auto stretch = [&](int64_t a, int64_t b) {
    tq = times.At(static_cast<int32_t>(b));
    s += (tq - tp) * linear(a);
    tp = tq;
  };
  const WalkedPoints walked = PointsWalked(trace, p1, p2);
  if (p1 < walked.first)
    stretch(p1, walked.first);
  for (int64_t i = walked.first; i < walked.end; ++i) {
    tq = times.At(static_cast<int32_t>(i + 1));
    s += (tq - tp) * linear(i);
    tp = tq;
  }
  if (walked.end < p2)
    stretch(walked.end, p2);
  if (t2 > tq)
    s += (t2 - tq) * linear(p2);

  // Without a pulse width there is no power per pulse to give.
  const int32_t g = fp.GetGroupOfPoint(p1);
  if (g < 0 || static_cast<size_t>(g) >= fp.PWU.size() || fp.PWU[static_cast<size_t>(g)] == 0)
    return std::nullopt;
  return s / (5 * fp.PWU[static_cast<size_t>(g)]);
}

// The level of a power on the trace's scale, above its top as well: the
// light a whole link returns may exceed what one point of it can show.
double LevelOfPower(const TSorBlockZRVParameters& z, double power)
{
  double d = z.LinearToRelativeLevel(power);
  if (d < 0 && z.GetBelowFloorFactor() > 1)
    d /= z.GetBelowFloorFactor();
  return z.GetFloor() + d;
}

}  // namespace

double IntegrateBackscatter(const TSorData& trace, double t1, double t2)
{
  if (t1 >= t2)
    return 0;
  const std::optional<double> power = IntegratedPower(trace, t1, t2);
  return power ? trace.ZRVParameters->LevelFromLinear(*power) : 0;
}

double CalcOrl(const TSorData& trace, double t1, double t2)
{
  const TSorBlockKeyEvents& k = *trace.KeyEvents;
  const int32_t count = k.Events.Count();
  if (count == 0)
    return 0;
  const TSorBlockFixedParameters& fp = *trace.FixedParameters;
  const TSorBlockZRVParameters& z = *trace.ZRVParameters;
  const TSorBlockKeyEvents1E& e1 = *k.Events.At(0);
  const TSorBlockKeyEvents1E& eN = *k.Events.At(count - 1);
  const double d1 = GetPulseDurationAt(fp, t1);
  const double d2 = GetPulseDurationAt(fp, t2);

  double pf = 0;
  double ls = 0;
  if (e1.EPT == 0 && t1 < d1) {
    // A front reflection at the start: its peak power counts, the
    // backscatter starts behind it.
    double tMax = 0;
    pf = z.LinearValue(trace.FindMaxLevel(0, e1.ML2, tMax));
    t1 = e1.ML2;
    ls = trace.LevelAtTime(e1.ML2, false);
  } else {
    const int32_t p = PointOfTime(trace, t1);
    const int32_t n = TruncHeld(fp.DurationToPoints(p, 0.5 * d1)) + 1;
    ls = MeanLevelOfPoints(trace, p, n, 0);
  }

  double power = pf;
  if (count > 1) {
    double end = t2;
    if (t2 >= eN.EPT) {
      t2 = eN.EPT;
      end = t2 + d2;
    }
    // Summed as powers: a level held at the trace's top would cap the
    // light of every long link and read its return loss far too high.
    power = IntegratedPower(trace, t1, end).value_or(0.0) + pf;
    ls += k.Events.At(1)->ACI * 0.001 * DistanceFromOffset(trace, e1.ML2);
  }

  const double lp = LevelOfPower(z, power);
  const double lw = z.RelativeLevelFromLinear(trace.GetPulseWidthAtTime(0));
  const double bc = -fp.BC * 0.1;
  return 2 * (ls - (0.5 * bc + lw) - lp);
}

int32_t UpdateLinkOrl(TSorData& trace)
{
  if (IsTc(trace))
    return 2;
  TSorBlockKeyEvents& k = *trace.KeyEvents;
  k.ORL = TruncClamp<uint16_t>(CalcOrl(trace, k.ELMP1, k.ELMP2) * 1000);
  k.RLMP1 = k.ELMP1;
  k.RLMP2 = k.ELMP2;
  return k.ORL;
}

void SetGroupIndex(TSorData& trace, double n)
{
  TSorBlockFixedParameters& fp = *trace.FixedParameters;
  TSorBlockKeyEvents& k = *trace.KeyEvents;
  // Without an old index there is nothing to rescale from.
  if (fp.GI != 0) {
    for (int32_t i = 0; i < k.Events.Count(); ++i) {
      TSorBlockKeyEvents1E& e = *k.Events.At(i);
      e.ACI = TruncClamp<int16_t>(e.ACI / (fp.GI * 1e-5) * n);
    }
  }
  fp.GI = TruncClamp<int32_t>(n * 99999.99999999999 + 0.5);
  if (!IsTc(trace))
    UpdateLinkOrl(trace);
}

void SetBackscatterCoefficient(TSorData& trace, double bc)
{
  if (IsTc(trace))
    return;
  TSorBlockFixedParameters& fp = *trace.FixedParameters;
  TSorBlockKeyEvents& k = *trace.KeyEvents;
  for (int32_t i = 0; i < k.Events.Count(); ++i) {
    TSorBlockKeyEvents1E& e = *k.Events.At(i);
    if (e.ER != 0)
      e.ER = TruncClamp<int32_t>((e.ER * 0.001 - (-fp.BC * 0.1) + bc) * 1000);
  }
  fp.BC = TruncClamp<int16_t>(0.5 - bc * 10.0);
  UpdateLinkOrl(trace);
}
