#include "analysis/KeyEventTable.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "analysis/EventCode.h"
#include "analysis/EventParameters.h"
#include "analysis/EventTable.h"
#include "analysis/LineFits.h"
#include "analysis/LinkTotals.h"
#include "analysis/LossThreshold.h"
#include "analysis/SectionSettle.h"
#include "analysis/SmallerStep.h"
#include "analysis/TAutoAnalyzer.h"
#include "analysis/TAutoEventLine.h"
#include "analysis/TraceAccess.h"
#include "sor/SorDistance.h"

namespace {

// km to a time, truncated toward zero.
int32_t TimeOf(const TSorData& d, double km)
{
  const double k = SorDistance::KmPerTimeUnit / (d.FixedParameters->GI * 1e-5);
  const double t = km / k;
  // A distance the trace cannot place (no group index, or none found) is
  // no time: the origin, not an undefined conversion.
  if (std::isnan(t))
    return 0;
  if (t >= INT32_MAX)
    return INT32_MAX;
  if (t <= INT32_MIN)
    return INT32_MIN;
  return static_cast<int32_t>(t);
}

double PulseAt(const TSorData& d, double t) { return GetPulseDurationAt(*d.FixedParameters, t); }

// First character as classified, then the position letter and "9999".
void SetCode(TSorBlockKeyEvents1E& e, char second)
{
  const char first = EventCodeChar(e, 0);
  e.EC = "09999";
  SetEventCodeChar(e, 0, first != 0 ? first : '0');
  SetEventCodeChar(e, 1, second);
  SetEventCodeChar(e, 2, '9');
  SetEventCodeChar(e, 3, '9');
  SetEventCodeChar(e, 4, '9');
  SetEventCodeChar(e, 5, '9');
}

void SetLossLimited(TSorBlockKeyEvents1E& e, double loss)
{
  SetLoss(e, loss);
  if (e.ReadLoss >= 32767)
    e.EL = 32767;
}

// Points of fibre a section needs to fit its line.
constexpr int32_t SectionPoints = 8;

// The pulse in points, 0 without a point spacing.
int32_t PulsePointsOf(const TSorData& d)
{
  const double spacing = GetPointSpacingOfGroup(*d.FixedParameters, 0);
  return spacing > 0 ? TruncHeld(std::ceil(PulseAt(d, 0) / spacing)) : 0;
}

// The step found in a tail at the key event on point xp, or none.
const TAutoAnalyzer::TailStep* TailStepAt(const TSorData& d, const std::vector<TAutoAnalyzer::TailStep>& tailSteps,
                                          int32_t xp, int32_t pulse)
{
  const auto at = std::find_if(tailSteps.begin(), tailSteps.end(), [&](const TAutoAnalyzer::TailStep& step) {
    const int32_t p = TruncHeld(d.TimeToPoint(DistanceToTimeNoOffset(d, step.Dist)));
    return std::abs(std::clamp(p, 0, std::max(GetPointCount(d) - 1, 0)) - xp) <= 2 * pulse + 1;
  });
  return at != tailSteps.end() ? &*at : nullptr;
}

// The section between two key events, which is the lead-out of the first
// and the lead-in of the second: it starts where the first event's
// response (its step, its reflection and any recovery of the receiver)
// has settled onto the fibre, and ends before the next event's leading
// edge, so that neither line crosses an event.
void HoldSectionMarkers(TSorData& d, TSorBlockKeyEvents& k, const std::vector<TAutoAnalyzer::TailStep>& tailSteps,
                        const std::vector<double>& prunedSteps)
{
  const TSorBlockFixedParameters& fp = *d.FixedParameters;
  const double spacing = GetPointSpacingOfGroup(fp, 0);
  const int32_t points = GetPointCount(d);
  if (spacing <= 0 || points < 2)
    return;
  const int32_t pulse = PulsePointsOf(d);
  const auto point = [&](double t) { return std::clamp(TruncHeld(d.TimeToPoint(t)), 0, points - 1); };
  const auto time = [&](int32_t i) { return TruncHeld(d.PointToTime(i)); };
  for (int32_t i = 0; i + 1 < k.Events.Count(); ++i) {
    TSorBlockKeyEvents1E& e = *k.Events.At(i);
    TSorBlockKeyEvents1E& x = *k.Events.At(i + 1);
    const int32_t a = point(e.EPT) + pulse + 2;
    const int32_t b = point(x.EPT) - 2;
    if (b - a < 2 * SectionPoints) {
      // Too close to measure apart: the detection's lines, kept off the
      // next event.
      e.ML3 = std::min(e.ML3, time(std::max(point(x.EPT) - 1, 0)));
      e.ML2 = std::min(e.ML2, e.ML3);
      continue;
    }
    const int32_t settled = SettledSectionStart(d, a, b, pulse);
    e.ML2 = time(settled);
    e.ML3 = time(b);
    x.ML0 = e.ML2;
    x.ML1 = e.ML3;
    // Steps under the threshold between two inner events: each line stops
    // short of them, as the section search read both losses. The front's
    // line gives the launch level and the front's reflection, and a line
    // to the end runs where a noisy trace nears its floor and shows steps
    // that are none: those run whole.
    if (i > 0 && i + 2 < k.Events.Count()) {
      int32_t from = settled, to = b;
      CleanSectionBetween(d, from, to);
      e.ML3 = time(to);
      x.ML0 = time(from);
    }
    // The section before the end runs whole, but the event before it is
    // read on the fibre up to the first loss the end search dropped behind
    // its line's first third: a step at a fraction f of a line moves the
    // line's start by (1 - f)(3f - 1) of the step, so one beyond the third
    // reads the event low (a quarter of the step at half way). One nearer
    // would leave a line too short to read it better.
    if (i > 0 && i + 2 == k.Events.Count()) {
      int32_t to = b;
      for (const double km : prunedSteps) {
        const int32_t p = PointOfKm(d, km) - 2;
        if (3 * static_cast<int64_t>(p - settled) >= b - settled && p - settled >= 2 * SectionPoints && p < to)
          to = p;
      }
      e.ML3 = time(to);
    }
    // A step found inside the first event's recovery tail: the trace
    // settles onto the fibre only behind it. The first event's line after
    // it is the fibre's behind the step (the two measure together), the
    // step's line before it the stretch of tail just in front of it.
    const int32_t xp = point(x.EPT);
    const bool inTail = TailStepAt(d, tailSteps, xp, pulse) != nullptr;
    if (inTail && i + 2 < k.Events.Count()) {
      const int32_t a2 = xp + pulse + 2;
      const int32_t b2 = point(k.Events.At(i + 2)->EPT) - 2;
      if (b2 - a2 >= 2 * SectionPoints) {
        e.ML2 = time(SettledSectionStart(d, a2, b2, pulse));
        e.ML3 = time(b2);
        x.ML0 = time(std::max(a, xp - std::max(4 * pulse, 64)));
        x.ML1 = time(b);
      }
    }
  }
}

}  // namespace

void TAutoAnalyzer::ClassifyEvent(TSorBlockKeyEvents1E& keyEvent, double p, double b, char kind)
{
  if (Trace == nullptr)
    return;
  const double h = p - b;
  SetReflectance(keyEvent, ReflectanceAt(*Trace, keyEvent.EPT, h));
  const double sat = Thresholds.RefSat;
  switch (kind) {
  case 'S':
    SetEventCodeChar(keyEvent, 0, '0');
    keyEvent.CMT = "Splice value is not accurate";
    break;
  case 'V':
    SetEventCodeChar(keyEvent, 0, p < sat ? 'd' : 'D');
    keyEvent.CMT = "Possibly doubled reflection";
    break;
  case 'R':
    SetEventCodeChar(keyEvent, 0, p < sat ? '1' : '2');
    break;
  case 'N':
  case 'P':
    SetEventCodeChar(keyEvent, 0, '0');
    break;
  case '=':
    break;
  default:
    SetEventCodeChar(keyEvent, 0, h < ReflectionHeightThreshold(*Trace, p) ? '0' : p < sat ? '1' : '2');
    break;
  }
}

void TAutoAnalyzer::FillKeyEvents(bool orlFromEnd)
{
  if (Trace == nullptr)
    return;
  const int32_t n = Events.Count();
  if (n == 0)
    return;
  TSorData& d = *Trace;
  TSorBlockFixedParameters& fp = *d.FixedParameters;
  TSorBlockKeyEvents& k = *d.KeyEvents;
  const double tail = PulseAt(d, 0) + 250.0;
  k.TNKE = 0;
  k.Events.Clear();
  UnreportedEvents.clear();

  // A file counted from the user's origin holds nothing before it: other
  // readers take a time as unsigned. Its table starts at the origin, the
  // event there standing as its front; the end is always kept.
  const int32_t origin = std::max(d.GeneralParameters->UO, 0);
  const double spacingTime = GetPointSpacingOfGroup(fp, 0);
  const double atOrigin = origin + PulseAt(d, origin) + 2 * std::max(spacingTime, 0.0);
  int32_t from = 0;
  const TAutoEvent* originRecord = nullptr;
  while (origin > 0 && from < n - 1 && TimeOf(d, Events.At(from)->EventDist) < atOrigin) {
    originRecord = Events.At(from);
    ++from;
  }
  if (originRecord != nullptr && TimeOf(d, originRecord->EventDist) < origin - PulseAt(d, origin))
    originRecord = nullptr;
  const auto timeOf = [&](double km) { return std::max(TimeOf(d, km), origin); };

  const TAutoEvent& first = *Events.At(from);
  auto* start = new TSorBlockKeyEvents1E();
  start->EN = 1;
  if (origin > 0) {
    start->EPT = origin;
    start->ML0 = origin;
  } else if (fp.AO >= 0) {
    start->EPT = fp.AO;
    start->ML0 = fp.AO;
  } else {
    start->EPT = 0;
    const int32_t intFiber = d.ZRVParameters->IntFiber;
    const double t = intFiber != 0 ? -static_cast<double>(intFiber)
                                   : DistanceToTimeNoOffset(d, FrontDistance) + d.GeneralParameters->UO;
    const int32_t ml0 = TruncHeld(TruncHeld(t) + tail);
    start->ML0 = ml0 > 0 ? 0 : ml0;
  }
  start->ML1 = start->EPT;
  start->ML2 = timeOf(first.StartDist);
  start->ML3 = timeOf(first.LeadEndDist);
  start->ML4 = origin > 0 ? start->EPT : TruncHeld(FrontEndTime);
  if (originRecord != nullptr) {
    ClassifyEvent(*start, originRecord->PeakLevel, originRecord->StartLevel, originRecord->Kind);
  } else if (origin > 0) {
    const double level = LeadInLineAt(first, TimeToDistance(fp, origin));
    ClassifyEvent(*start, level, level, 'N');
  } else {
    const double pulseKm = TimeToDistance(fp, PulseAt(d, 0));
    const double corr = first.StartDist < pulseKm ? LeadInSlope(first) * pulseKm : 0.0;
    ClassifyEvent(*start, FrontPeakLevel, LaunchLevel - corr, FrontPeakLevel - LaunchLevel - corr > 0.1 ? 'R' : 'S');
  }
  SetCode(*start, 'F');
  start->LMT = "LS";
  k.Events.Add(start);
  k.TNKE = 1;

  for (int32_t i = from; i < n; ++i) {
    const TAutoEvent& r = *Events.At(i);
    auto* e = new TSorBlockKeyEvents1E();
    e->EN = static_cast<int16_t>(std::min(k.Events.Count() + 1, static_cast<int32_t>(INT16_MAX)));
    e->ML0 = timeOf(r.StartDist);
    e->ML1 = timeOf(r.LeadEndDist);
    e->ML4 = timeOf(r.EndDist);
    e->EPT = timeOf(r.EventDist);
    SetAci(*e, LeadInSlope(r));
    SetLossLimited(*e, r.Loss);
    double base;
    const bool last = i == n - 1;
    if (!last) {
      const TAutoEvent& next = *Events.At(i + 1);
      e->ML2 = timeOf(next.StartDist);
      e->ML3 = timeOf(next.LeadEndDist);
      const double dd = r.StartLevel - r.LeadEndLevel;
      const double limit = dd > 0.2 ? std::min(2 * dd, 2.0) : 0.5;
      const double ee = next.StartLevel - next.LeadEndLevel;
      // A steep lead-out line is cut to the part that fits the fibre.
      if (ee > limit) {
        e->ML3 = TruncHeld(e->ML3 - (1 - limit / ee) * (static_cast<double>(e->ML3) - e->ML2));
        CalcEventLoss(d, *e);
      }
      base = r.LeadEndLevel;
    } else {
      e->ML2 = TruncHeld(e->EPT + PulseAt(d, e->EPT));
      e->ML3 = TruncHeld(e->ML2 + PulseAt(d, e->EPT));
      base = LeadInLineAt(r, r.EventDist);
    }
    e->LMT = "LS";
    ClassifyEvent(*e, r.PeakLevel, base, r.Kind);
    SetCode(*e, !last ? 'F' : r.Loss >= Thresholds.THEnd ? 'E' : 'O');
    if (!last && std::find(UnreportedDists.begin(), UnreportedDists.end(), r.EventDist) != UnreportedDists.end())
      UnreportedEvents.push_back(e);
    k.Events.Add(e);
    k.TNKE = static_cast<int16_t>(std::min(k.Events.Count(), static_cast<int32_t>(INT16_MAX)));
  }

  HoldSectionMarkers(d, k, TailSteps, PrunedStepDists);
  BridgeDoubledReflections();
  SetEndToEndLoss(k, TotalLoss);
  k.ELMP1 = std::max(TruncHeld(fp.PointToTime(0)), origin);
  k.ELMP2 = TimeOf(d, EndDistance);
  // The ORL integrates the backscatter over the whole link: a tenth of the
  // analysis, not to be done twice.
  const bool endWorksOutOrl = orlFromEnd && k.Events.Count() > 0 && IsEndEvent(*k.Events.At(k.Events.Count() - 1));
  if (!IsTemperatureTrace(*d.ZRVParameters) && !endWorksOutOrl)
    UpdateLinkOrl(d);
  SetLossThreshold(fp, Thresholds.THLoss);
  SetReflectanceThreshold(fp, Thresholds.THRef);
  SetEndThreshold(fp, Thresholds.THEnd);
  SetCtThreshold(*d.ZRVParameters, Thresholds.dBkm);
}

void TAutoAnalyzer::CodeEndOnFinalLoss()
{
  TSorBlockKeyEvents& k = *Trace->KeyEvents;
  if (k.Events.Count() < 2)
    return;
  TSorBlockKeyEvents1E& end = *k.Events.At(k.Events.Count() - 1);
  const char second = EventCodeChar(end, 1);
  if (second != 'E' && second != 'O')
    return;
  SetEventCodeChar(end, 1, end.ReadLoss >= std::lround(Thresholds.THEnd * 1000.0) ? 'E' : 'O');
}

void TAutoAnalyzer::ShareTailStepLosses()
{
  if (Trace == nullptr || TailSteps.empty())
    return;
  const TSorData& d = *Trace;
  TSorBlockKeyEvents& k = *Trace->KeyEvents;
  const int32_t pulse = PulsePointsOf(d);
  const int32_t points = GetPointCount(d);
  for (int32_t i = 0; i + 2 < k.Events.Count(); ++i) {
    TSorBlockKeyEvents1E& e = *k.Events.At(i);
    TSorBlockKeyEvents1E& x = *k.Events.At(i + 1);
    const int32_t xp = std::clamp(TruncHeld(d.TimeToPoint(x.EPT)), 0, std::max(points - 1, 0));
    const TailStep* step = TailStepAt(d, TailSteps, xp, pulse);
    // Only where the event before was measured behind the step.
    if (step == nullptr || e.ML2 <= x.EPT)
      continue;
    SetLoss(e, GetLoss(e) - step->Loss);
    SetLoss(x, step->Loss);
  }
}

void TAutoAnalyzer::DropUnreportedEvents()
{
  if (Trace == nullptr)
    return;
  TSorBlockKeyEvents& k = *Trace->KeyEvents;
  for (const TSorBlockKeyEvents1E* e : UnreportedEvents) {
    const int32_t i = FindKeyEvent(*Trace, e);
    // The table's own reading of the step counts as well: a step it shows
    // at the threshold is reported.
    if (i > 0 && i + 1 < k.Events.Count() && EventCodeChar(*e, 0) == '0' &&
        LossUnderThreshold(GetLoss(*e), Thresholds.THLoss))
      DeleteKeyEvent(*Trace, i);
  }
  UnreportedEvents.clear();
}

void RecalcKeyEventLoss(TSorData& trace, TSorBlockKeyEvents1E& event)
{
  if (IsEndEvent(event)) {
    RecalcEndEvent(trace, event);
  } else {
    CalcEventReflectance(trace, event);
    CalcEventLoss(trace, event);
  }
  CalcEventSlope(trace, event);
}
