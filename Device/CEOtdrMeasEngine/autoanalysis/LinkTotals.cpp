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

// The pulse duration's divisor of the power of the group that holds
// point p; none without a pulse width.
std::optional<double> PulseDivisor(const TSorBlockFixedParameters& fp, int32_t p)
{
  const int32_t g = fp.GetGroupOfPoint(p);
  if (g < 0 || static_cast<size_t>(g) >= fp.PWU.size() || fp.PWU[static_cast<size_t>(g)] == 0)
    return std::nullopt;
  return 5 * fp.PWU[static_cast<size_t>(g)];
}

// The terms of the backscatter between two times in their order: the time
// each level holds and its point. Points far outside the data read one
// level: such a stretch is one term of its whole time span.
template <typename Term>
void ForEachPowerTerm(const TSorData& trace, int32_t p1, int32_t p2, double t2, Term&& term)
{
  SorPointTimes times(*trace.FixedParameters);
  double tp = times.At(p1);
  double tq = tp + 1.0;
  const auto stretch = [&](int64_t a, int64_t b) {
    tq = times.At(static_cast<int32_t>(b));
    term(tq - tp, a);
    tp = tq;
  };
  const WalkedPoints walked = PointsWalked(trace, p1, p2);
  if (p1 < walked.first)
    stretch(p1, walked.first);
  for (int64_t i = walked.first; i < walked.end; ++i) {
    tq = times.At(static_cast<int32_t>(i + 1));
    term(tq - tp, i);
    tp = tq;
  }
  if (walked.end < p2)
    stretch(walked.end, p2);
  if (t2 > tq)
    term(t2 - tq, p2);
}

// The backscattered power between two times per pulse duration, on the
// trace's linear scale; none without a pulse width.
std::optional<double> IntegratedPower(const TSorData& trace, double t1, double t2)
{
  if (t1 >= t2)
    return 0.0;
  const int32_t p1 = PointOfTime(trace, t1);
  const int32_t p2 = PointOfTime(trace, t2);
  // The samples' own levels take their linear values from the shared table.
  const TSorBlockZRVParameters& z = *trace.ZRVParameters;
  const SorPointLinearValues linearValues(*trace.DataPoints, z.GetFloor(), z.GetBelowFloorFactor());
  double s = 0;
  ForEachPowerTerm(trace, p1, p2, t2, [&](double span, int64_t i) {
    const int32_t point = static_cast<int32_t>(i);
    s += span * linearValues.At(point, LevelAtPoint(trace, point));
  });
  // Without a pulse width there is no power per pulse to give.
  const std::optional<double> divisor = PulseDivisor(*trace.FixedParameters, p1);
  if (!divisor)
    return std::nullopt;
  return s / *divisor;
}

// Bounds of IntegratedPower(t1, t2).value_or(0) as it is worked out, from
// the levels' near linear values: the sum of the near terms differs from
// the sum of the exact ones by their error, and each sum from the terms'
// real sum by its rounding, at most n x 2^-53 of the sum of the terms'
// magnitudes (n terms) each. None where the bounds are not finite.
std::optional<std::pair<double, double>> IntegratedPowerBounds(const TSorData& trace, double t1, double t2)
{
  if (t1 >= t2)
    return std::pair{0.0, 0.0};
  const int32_t p1 = PointOfTime(trace, t1);
  const int32_t p2 = PointOfTime(trace, t2);
  const std::optional<double> divisor = PulseDivisor(*trace.FixedParameters, p1);
  if (!divisor)
    return std::pair{0.0, 0.0};
  const TSorBlockZRVParameters& z = *trace.ZRVParameters;
  const SorPointLinearValues linearValues(*trace.DataPoints, z.GetFloor(), z.GetBelowFloorFactor());
  const SorLinearTable::Scale& scale = linearValues.GetScale();
  double s = 0;
  double magnitudes = 0;
  double terms = 0;
  ForEachPowerTerm(trace, p1, p2, t2, [&](double span, int64_t i) {
    const int32_t point = static_cast<int32_t>(i);
    const double level = LevelAtPoint(trace, point);
    double value;
    if (!linearValues.FromSample(point, level, value))
      value = TSorBlockZRVParameters::LinearValueOnScaleNear(level, scale.floor, scale.belowFloorFactor);
    const double term = span * value;
    s += term;
    magnitudes += std::fabs(term);
    terms += 1;
  });
  constexpr double Unit = 0x1p-53;
  const double rounding = (terms + 1) * Unit;
  if (!(rounding < 1e-6))
    return std::nullopt;
  // Doubled: the bound's own sums and the two ends' rounding.
  const double bound = 2 * (TSorBlockZRVParameters::LinearValueNearError + 2 * rounding / (1 - rounding)) * magnitudes;
  const double a = (s - bound) / *divisor;
  const double b = (s + bound) / *divisor;
  if (!std::isfinite(a) || !std::isfinite(b))
    return std::nullopt;
  return std::pair{std::min(a, b), std::max(a, b)};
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

namespace {

// What the return loss takes beside the light between its times: the
// level at the start, a front reflection's peak power, and the span whose
// backscatter is summed (none for a table of one event).
struct OrlTerms {
  double ls = 0;
  double pf = 0;
  bool integrated = false;
  double from = 0, to = 0;
};

OrlTerms TermsOfOrl(const TSorData& trace, double t1, double t2)
{
  const TSorBlockKeyEvents& k = *trace.KeyEvents;
  const int32_t count = k.Events.Count();
  const TSorBlockFixedParameters& fp = *trace.FixedParameters;
  const TSorBlockZRVParameters& z = *trace.ZRVParameters;
  const TSorBlockKeyEvents1E& e1 = *k.Events.At(0);
  const TSorBlockKeyEvents1E& eN = *k.Events.At(count - 1);
  const double d1 = GetPulseDurationAt(fp, t1);
  const double d2 = GetPulseDurationAt(fp, t2);

  OrlTerms terms;
  if (e1.EPT == 0 && t1 < d1) {
    // A front reflection at the start: its peak power counts, the
    // backscatter starts behind it.
    double tMax = 0;
    terms.pf = z.LinearValue(trace.FindMaxLevel(0, e1.ML2, tMax));
    t1 = e1.ML2;
    terms.ls = trace.LevelAtTime(e1.ML2, false);
  } else {
    const int32_t p = PointOfTime(trace, t1);
    const int32_t n = TruncHeld(fp.DurationToPoints(p, 0.5 * d1)) + 1;
    terms.ls = MeanLevelOfPoints(trace, p, n, 0);
  }
  if (count > 1) {
    double end = t2;
    if (t2 >= eN.EPT) {
      t2 = eN.EPT;
      end = t2 + d2;
    }
    terms.integrated = true;
    terms.from = t1;
    terms.to = end;
    terms.ls += k.Events.At(1)->ACI * 0.001 * DistanceFromOffset(trace, e1.ML2);
  }
  return terms;
}

// The return loss of the terms with the light summed between their times
// as power (without the front's peak).
double OrlOfPower(const TSorData& trace, const OrlTerms& terms, double summed)
{
  const TSorBlockFixedParameters& fp = *trace.FixedParameters;
  const TSorBlockZRVParameters& z = *trace.ZRVParameters;
  // Summed as powers: a level held at the trace's top would cap the light
  // of every long link and read its return loss far too high.
  const double power = terms.integrated ? summed + terms.pf : terms.pf;
  const double lp = LevelOfPower(z, power);
  const double lw = z.RelativeLevelFromLinear(trace.GetPulseWidthAtTime(0));
  const double bc = -fp.BC * 0.1;
  return 2 * (terms.ls - (0.5 * bc + lw) - lp);
}

uint16_t OrlField(double orl) { return TruncClamp<uint16_t>(orl * 1000); }

// The stored return loss from the bounds of the summed light, where both
// ends (and any value between, which the level's logarithm moves by far
// less than the margin) store the same; none where they may not.
std::optional<uint16_t> OrlFieldFromBounds(const TSorData& trace, const OrlTerms& terms)
{
  const std::optional<std::pair<double, double>> bounds = IntegratedPowerBounds(trace, terms.from, terms.to);
  if (!bounds)
    return std::nullopt;
  const double a = OrlOfPower(trace, terms, bounds->first) * 1000;
  const double b = OrlOfPower(trace, terms, bounds->second) * 1000;
  if (std::isnan(a) || std::isnan(b))
    return std::nullopt;
  constexpr double Margin = 1e-6;
  const uint16_t low = TruncClamp<uint16_t>(std::min(a, b) - Margin);
  const uint16_t high = TruncClamp<uint16_t>(std::max(a, b) + Margin);
  if (low != high)
    return std::nullopt;
  return low;
}

}  // namespace

double CalcOrl(const TSorData& trace, double t1, double t2)
{
  if (trace.KeyEvents->Events.Count() == 0)
    return 0;
  const OrlTerms terms = TermsOfOrl(trace, t1, t2);
  const double summed = terms.integrated ? IntegratedPower(trace, terms.from, terms.to).value_or(0.0) : 0.0;
  return OrlOfPower(trace, terms, summed);
}

int32_t UpdateLinkOrl(TSorData& trace)
{
  if (IsTc(trace))
    return 2;
  TSorBlockKeyEvents& k = *trace.KeyEvents;
  // The light summed from near linear values settles the stored field
  // wherever its bounds do; elsewhere it is summed exactly.
  if (k.Events.Count() > 1) {
    const OrlTerms terms = TermsOfOrl(trace, k.ELMP1, k.ELMP2);
    const std::optional<uint16_t> orl = OrlFieldFromBounds(trace, terms);
    k.ORL = orl ? *orl : OrlField(OrlOfPower(trace, terms, IntegratedPower(trace, terms.from, terms.to).value_or(0.0)));
  } else {
    k.ORL = OrlField(CalcOrl(trace, k.ELMP1, k.ELMP2));
  }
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
