#include "analysis/EventParameters.h"

#include <algorithm>
#include <cmath>

#include "analysis/DetectorFormulas.h"
#include "analysis/EdgeSearch.h"
#include "analysis/EventCode.h"
#include "analysis/LineFitMemo.h"
#include "analysis/LineFits.h"
#include "analysis/LinkTotals.h"
#include "analysis/ResponseRate.h"
#include "analysis/TraceAccess.h"
#include "analysis/TransitionModel.h"

namespace {

double Bc(const TSorData& trace) { return -trace.FixedParameters->BC * 0.1; }

double Level(const TSorData& trace, double t) { return trace.LevelAtTime(t, true); }

// The level of the peak marker: the point nearest it. The marker holds a
// whole time unit, a point's time need not, and interpolating would mix in
// the point before the peak, which on a steep edge lies many dB lower.
double PeakLevel(const TSorData& trace, double t)
{
  return LevelAtPointF(trace, TruncHeld(std::floor(trace.TimeToPoint(t) + 0.5)));
}

double PulseWidthAt(const TSorData& trace, double t) { return trace.FixedParameters->GetPulseWidthAtTime(t); }

// Whether the receiver clipped the peak at time t: a converter stores a
// clipped input as one code, so the peak is a run of points of exactly
// the trace's highest level, whatever level this instrument clips at. A
// flat top below it is a clean peak, not a clipped one.
bool ClippedPeak(const TSorData& trace, double t)
{
  constexpr int32_t LeastRun = 5;
  const int32_t n = GetPointCount(trace);
  const int32_t i = TruncHeld(std::floor(trace.TimeToPoint(t) + 0.5));
  if (i < 0 || i >= n)
    return false;
  const double spacing = GetPointSpacingOfGroup(*trace.FixedParameters, 0);
  const int32_t reach =
      spacing > 0 ? std::clamp(TruncHeld(PulseWidthAt(trace, t) / spacing) + LeastRun, LeastRun, 4096) : LeastRun;
  const float top = LevelAtPointF(trace, i);
  int32_t a = i, b = i;
  while (a > 0 && i - a < reach && LevelAtPointF(trace, a - 1) == top)
    --a;
  while (b + 1 < n && b - i < reach && LevelAtPointF(trace, b + 1) == top)
    ++b;
  if (b - a + 1 < LeastRun)
    return false;
  int32_t highestAt = 0;
  return trace.DataPoints->FindHighest(0, n, highestAt) == top;
}

// First spacing in time units per point; 0 without groups.
double Spacing(const TSorData& trace) { return GetPointSpacingOfGroup(*trace.FixedParameters, 0); }

double LevelAtPointD(const TSorData& trace, int32_t i) { return LevelAtPointF(trace, i); }

bool IsTcTrace(const TSorData& trace) { return trace.ZRVParameters && IsTemperatureTrace(*trace.ZRVParameters); }

}  // namespace

double ReflectanceFromHeight(double h, double pw, double bc)
{
  if (h <= 0)
    h = 0.001;
  const double x = (std::pow(10.0, 0.2 * h) - 1) * pw;
  // Without a pulse width there is no reflectance above the backscatter.
  if (x <= 0)
    return bc;
  return 10 * std::log10(x) + bc;
}

double HeightFromReflectance(double r, double pw, double bc)
{
  if (pw <= 0)
    return 0;
  return 5 * std::log10(std::pow(10.0, (r - bc) * 0.1) / pw + 1);
}

double ReflectionHeightThreshold(const TSorData& trace, double a)
{
  const double f = GetNoiseFloor(*trace.FixedParameters);
  const double p = TSorBlockZRVParameters::DbToPower(a - f);
  return (2.2 / (p + 0.5) + 0.01) * 2 + 0.05;
}

double HeightFromReflectanceAt(const TSorData& trace, double t, double r)
{
  return HeightFromReflectance(r, PulseWidthAt(trace, t), Bc(trace));
}

double PeakHeightWithAttenuation(const TSorData& trace, double t, double r, double attenuation)
{
  const double d = TimeToDistance(*trace.FixedParameters, GetPulseDurationAt(*trace.FixedParameters, 0));
  return HeightFromReflectanceAt(trace, t, r) + 0.5 * d * attenuation;
}

double PulseResponseFactor(TSorData& trace, double t)
{
  const TSorBlockFixedParameters& fp = *trace.FixedParameters;
  const double pw = fp.GetPulseWidthAtTime(t);
  const double x = 5 * EstimateReflectionResponseRate(trace);
  const int32_t g = fp.GetGroupOfPoint(TruncHeld(fp.TimeToPoint(t)));
  const double s = GetPointSpacingOfGroup(fp, g) * 0.2;
  return PulseResponse(pw, x, s);
}

double ReflectanceAt(TSorData& trace, double t, double h)
{
  const double pw = PulseWidthAt(trace, t);
  if (h <= 0)
    h = 0.001;
  const TSorBlockZRVParameters& z = *trace.ZRVParameters;
  double f = 1.0;
  if (!z.Modes.empty() && z.Modes[0].BWU1 != 0)
    f = PulseResponseFactor(trace, t);
  double h2;
  if (h > 0.2 && f < 1.0) {
    const double arg = (std::pow(10.0, 0.2 * h) - 1) / f + 1;
    h2 = arg > 0 ? 5 * std::log10(arg) : 0;
  } else {
    // A factor of 0 would make the height infinite; it stays as measured.
    h2 = f > 0 ? h / f : h;
  }
  return ReflectanceFromHeight(h2, pw, Bc(trace));
}

double ReflectanceBetween(TSorData& trace, double tRef, double tPeak)
{
  return ReflectanceAt(trace, tPeak, Level(trace, tPeak) - Level(trace, tRef));
}

double CalcPeakReflectance(TSorData& trace, double t1, double t2)
{
  const double a = std::min(t1, t2);
  const double b = std::max(t1, t2);
  const int32_t pa = TruncHeld(trace.TimeToPoint(a));
  const int32_t pb = TruncHeld(trace.TimeToPoint(b));
  double best = LevelAtPointD(trace, pa);
  bool found = false;
  for (int32_t i = pa + 1; i < pb; ++i) {
    const double l = LevelAtPointD(trace, i);
    if (l > best) {
      best = l;
      found = true;
    }
  }
  if (!found)
    return Bc(trace);
  return ReflectanceAt(trace, a, best - Level(trace, a));
}

double ReflectanceOfPulseStep(TSorData& trace, int32_t p, double l0, int32_t q, double la, double ld)
{
  const double spacing = Spacing(trace);
  if (spacing <= 0)
    return 0;
  const int32_t n = TruncHeld(GetPulseDurationAt(*trace.FixedParameters, 0) / spacing + 0.5);
  if (n < 2 || q <= p)
    return 0;
  const double y = (l0 - la - ld) / (q - p) + ld / n;
  double sum = 0;
  for (int32_t k = 1; k <= n - 1; ++k)
    sum += LevelAtPointD(trace, p + k) - l0 + k * y;
  return ReflectanceAt(trace, trace.PointToTime(p), sum / (n - 1));
}

double ReflectanceFromPulseExcess(TSorData& trace, int32_t p, double h, double a1, double a2, double g)
{
  const double s = Spacing(trace);
  if (s <= 0)
    return 0;
  const double r = EstimateResponseRate(trace) * s;
  const int32_t k0 = r > 0 ? TruncHeld(1.5 / r + 1) : 0;
  const double np = GetPulseDurationAt(*trace.FixedParameters, 0) / s;
  if (np <= k0 + 1 || GetPointCount(trace) <= p + k0 + np + 1)
    return 0;
  const double dx = trace.TimeToDistance(trace.PointToTime(p + 1)) - trace.TimeToDistance(trace.PointToTime(p));
  const float s1 = static_cast<float>(dx * a1);
  const float s2 = static_cast<float>(dx * a2);
  int32_t j = k0;
  while (j < 0.5 * np && LevelAtPointF(trace, p + j) < LevelAtPointF(trace, p + j + 1))
    ++j;
  double sum = 0;
  int32_t count = 0;
  for (int32_t x = j; x <= np; ++x) {
    const float m = CalcTransitionModel(static_cast<float>(g), s1, s2, TruncHeld(np), x);
    const double l = m > 0 ? 5 * std::log10(m) : 0;
    sum += std::pow(10.0, 0.2 * LevelAtPointD(trace, p + x)) - std::pow(10.0, 0.2 * (h + l));
    ++count;
  }
  const double avg = count > 0 ? sum / count : 0;
  // No excess power: no reflectance above the backscatter.
  if (avg <= 0)
    return Bc(trace);
  return 10 * std::log10(PulseWidthAt(trace, 0) / std::pow(10.0, 0.2 * h) * avg) + Bc(trace);
}

namespace {

void SetPeakMarker(TSorData& trace, TSorBlockKeyEvents1E& e, double t1, double t2)
{
  double t = 0;
  trace.FindMaxLevel(t1, t2, t);
  e.ML4 = TruncHeld(t);
}

}  // namespace

double CalcEventReflectanceMin(TSorData& trace, TSorBlockKeyEvents1E& e, double hMin)
{
  if (e.ML4 == 0)
    SetPeakMarker(trace, e, e.ML1, e.ML2);
  double h = PeakLevel(trace, e.ML4) - Level(trace, e.ML1);
  if (h < hMin)
    h = hMin;
  return ReflectanceAt(trace, e.ML4, h);
}

bool IsReflectionHigherThan(TSorData& trace, TSorBlockKeyEvents1E& e, double x)
{
  if (e.ML4 == 0)
    SetPeakMarker(trace, e, e.ML1, e.ML2);
  return PeakLevel(trace, e.ML4) - Level(trace, e.ML1) > x;
}

namespace {

// The lead-in line's fall per km, held to the 16-bit field, from its slope
// s between markers delta apart.
void SetLeadInSlope(TSorData& trace, TSorBlockKeyEvents1E& e, int64_t delta, double s)
{
  SetAci(e, -s * static_cast<double>(delta) / TimeToDistance(*trace.FixedParameters, static_cast<double>(delta)));
}

}  // namespace

double CalcEventSlope(TSorData& trace, TSorBlockKeyEvents1E& e)
{
  // Markers are the file's own: their difference can pass int's range.
  const int64_t delta = static_cast<int64_t>(e.ML1) - e.ML0;
  if (delta <= 0) {
    e.ACI = 0;
    return 0;
  }
  double s = 0, b = 0;
  FitLine(trace, e.ML0, e.ML1, s, b);
  SetLeadInSlope(trace, e, delta, s);
  return e.ACI;
}

namespace {

// Highest minus lowest level over the points from the first marker (or the
// event) to ML3, and the level of a horizontal lead-out line when there is one.
double CoveredLevelRange(const TSorData& trace, const TSorBlockKeyEvents1E& e, const double* leadOut)
{
  const int32_t n = GetPointCount(trace);
  const double t0 = std::min<double>(std::min(e.ML0, e.EPT), e.ML2);
  const int32_t a = std::clamp(TruncHeld(trace.TimeToPoint(t0)), 0, std::max(n - 1, 0));
  const int32_t b = std::clamp(TruncHeld(trace.TimeToPoint(e.ML3)), 0, std::max(n - 1, 0));
  double lo = leadOut != nullptr ? *leadOut : LevelAtPointF(trace, a);
  double hi = lo;
  // The end event's stretch is most of the trace: its levels are read as
  // held where they all are.
  const int32_t end = std::max(a, std::min(b + 1, n));
  ReadLevels(trace, a, end, [&](const auto& level) {
    for (int32_t i = a; i < end; ++i) {
      const double v = level(i);
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
  });
  return hi - lo;
}

}  // namespace

void CalcEventLoss(TSorData& trace, TSorBlockKeyEvents1E& e)
{
  e.ReadLoss = 0;
  e.EL = 0;
  if (e.ML3 == 0)
    return;
  // Without fibre before the event (the front of the trace) there is no
  // level to measure a loss against.
  if (e.ML1 <= e.ML0) {
    e.LMT = "LS";
    CalcEventSlope(trace, e);
    return;
  }
  double sa = 0, ba = 0, sb = 0, bb = 0;
  FitLine(trace, e.ML0, e.ML1, sa, ba);
  const double tEnd = HeldEndTime(trace);
  const bool toFloor = IsEndEvent(e) && e.ML2 > tEnd - 10 && e.ML3 > tEnd - 10;
  if (toFloor) {
    sb = 0;
    bb = GetLowestLevel(trace);
  } else {
    FitLine(trace, e.ML2, e.ML3, sb, bb);
  }
  // Drop between the two lines at the event.
  double l = (sa - sb) * e.EPT + ba - bb;
  // A drop beyond the level range of the points that the lines and the event
  // cover is no step of the trace: a line fitted inside an event's own
  // response and carried far out to the event. Such a loss is not measured.
  // A gainer's two lines meet that range's bottom and top at the event, so
  // its drop passes the range by what the lines fall over the gap to the
  // event; that much is allowed while it stays within the range itself.
  const double range = CoveredLevelRange(trace, e, toFloor ? &bb : nullptr);
  const double carried =
      std::fabs(sa * (e.EPT - static_cast<double>(e.ML1)) - sb * (e.EPT - static_cast<double>(e.ML2)));
  if (!(std::fabs(l) <= range || (carried <= range && std::fabs(l) <= range + carried)))
    l = 0;
  SetLoss(e, l);
  if (e.ReadLoss >= 32767)
    e.EL = 32767;
  e.LMT = "LS";
  // The slope of the lead-in line just fitted.
  SetLeadInSlope(trace, e, static_cast<int64_t>(e.ML1) - e.ML0, sa);
}

namespace {

int32_t Reflectance(TSorData& trace, TSorBlockKeyEvents1E& e, bool withLoss, double loss)
{
  e.ER = 0;
  double a;
  if (e.ML4 != 0) {
    a = PeakLevel(trace, e.ML4);
  } else {
    double t = 0;
    a = trace.FindMaxLevel(e.EPT, e.ML2, t);
    e.ML4 = TruncHeld(t);
  }
  double s = 0, b = 0;
  // The reflection stands above the fibre's backscatter at the event: the
  // lead-in line, or the lead-out line where there is no fibre before it.
  if (e.ML1 <= e.ML0 && e.ML3 > e.ML2)
    FitLine(trace, e.ML2, e.ML3, s, b);
  else
    FitLine(trace, e.ML0, e.ML1, s, b);
  double base = s * e.EPT + b;
  if (!withLoss && base < GetLowestLevel(trace))
    base = GetLowestLevel(trace);
  const double h = PeakLevel(trace, e.ML4) - base + (withLoss ? loss : 0.0);
  const double raised = withLoss ? base - loss : base;
  char c = '0';
  if (a >= -0.2)
    c = '2';
  else if (a - raised > ReflectionHeightThreshold(trace, a))
    c = ClippedPeak(trace, e.ML4) ? '2' : '1';
  // A saturated peak's height is a bound. The receiver's bandwidth lowers a
  // whole peak, not the clip level: raised as a whole peak is, the bound
  // lay above the true reflectance.
  const double r =
      c == '2' ? ReflectanceFromHeight(h, PulseWidthAt(trace, e.ML4), Bc(trace)) : ReflectanceAt(trace, e.ML4, h);
  SetEventCodeChar(e, 0, c);
  SetReflectance(e, r);
  return e.ER;
}

}  // namespace

int32_t CalcEventReflectance(TSorData& trace, TSorBlockKeyEvents1E& e) { return Reflectance(trace, e, false, 0); }

int32_t CalcEventReflectanceWithLoss(TSorData& trace, TSorBlockKeyEvents1E& e, double loss)
{
  return Reflectance(trace, e, true, loss);
}

void MoveReflectionMarkers(TSorData& trace, TSorBlockKeyEvents1E& e)
{
  const int32_t p1 = TruncHeld(trace.TimeToPoint(e.ML1));
  const int32_t p4 = TruncHeld(trace.TimeToPoint(e.ML4) + 0.5);
  const int32_t q = FindReflectionStart(trace, p1, p4);
  e.EPT = TruncHeld(trace.PointToTime(q));
  e.ML2 = TruncHeld(e.ML4 + 1.5 * GetPulseDurationAt(*trace.FixedParameters, e.ML4) + 3 * Spacing(trace));
}

namespace {

void RecalcEnd(TSorData& trace, TSorBlockKeyEvents1E& e)
{
  e.ML4 = 0;
  e.ML3 = e.ML2 = TruncHeld(HeldEndTime(trace));
  CalcEventReflectance(trace, e);
  CalcEventLoss(trace, e);
  trace.KeyEvents->ELMP2 = e.EPT;
  CalcEndToEndLoss(trace);
}

void RecalcInner(TSorData& trace, TSorBlockKeyEvents1E& e, int32_t mode)
{
  // After an analysis every event's peak is looked for: a reflection the
  // detection took for a plain step is still measured and coded as one.
  if (EventCodeChar(e, 0) != '0' || mode == 0) {
    SetPeakMarker(trace, e, e.ML1, e.ML2);
    if (mode == 1 && Level(trace, e.ML1) < PeakLevel(trace, e.ML4))
      MoveReflectionMarkers(trace, e);
  }
  CalcEventReflectance(trace, e);
  CalcEventLoss(trace, e);
  if (e.ReadLoss * 0.001 < 0)
    CalcEventReflectanceWithLoss(trace, e, e.ReadLoss * 0.001);
}

}  // namespace

void RecalcEndEvent(TSorData& trace, TSorBlockKeyEvents1E& e)
{
  RecalcEnd(trace, e);
  if (!IsTcTrace(trace))
    UpdateLinkOrl(trace);
}

int32_t RecalcEvent(TSorData& trace, TSorBlockKeyEvents1E& e, int32_t mode)
{
  if (IsEndEvent(e))
    RecalcEndEvent(trace, e);
  else
    RecalcInner(trace, e, mode);
  return 0;
}

int32_t CalcAllEvents(TSorData& trace, TSorBlockKeyEvents& events)
{
  // Only the events' records change here, never the levels or the time base.
  const LineFitMemo lines(trace);
  for (int32_t i = 0; i < events.Events.Count(); ++i) {
    TSorBlockKeyEvents1E& e = *events.Events.At(i);
    if (IsEndEvent(e))
      RecalcEndEvent(trace, e);
    else
      RecalcInner(trace, e, 0);
  }
  return 0;
}
