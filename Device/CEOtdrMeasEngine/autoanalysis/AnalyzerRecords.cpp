// Record and list operations of the detection on TAutoEvent and the
// analyzer's event list: peaks, lead-in refits, the loss pass, the tail
// merge and the doubled-reflection pass.
#include <algorithm>
#include <cmath>

#include "analysis/EventCode.h"
#include "analysis/LineFits.h"
#include "analysis/TAutoAnalyzer.h"
#include "analysis/TAutoEventLine.h"
#include "analysis/TraceAccess.h"

// Before the new event is added, a given earlier record of undecided kind '_' is settled by the
// sign of its loss: 'P' above zero, otherwise 'N', also for exactly zero.
TAutoEvent* TAutoAnalyzer::AppendEvent(TAutoEvent* event, TAutoEvent* record)
{
  if (record != nullptr && record->Kind == '_')
    record->Kind = record->Loss > 0 ? 'P' : 'N';
  Events.Add(event);
  return event;
}

void TAutoAnalyzer::SetPeak(int32_t i, int32_t w, TAutoEvent& event) const
{
  int32_t index = i;
  // HighestIn also reports where the highest point lies, and that place becomes EndDist.
  event.PeakLevel = HighestIn(i, w, index);
  event.EndDist = PointToDistanceNoOffset(*Trace, index);
}

void TAutoAnalyzer::RefitLeadIn(const TSorData& trace, TAutoEvent& event)
{
  const double t1 = TruncHeld(DistanceToTimeNoOffset(trace, event.StartDist));
  // Both ends are cut to whole time units, and the old levels stay unless they are more than one
  // unit apart: 100 and 101 change nothing, 100 and 102 are fitted.
  const double t2 = TruncHeld(DistanceToTimeNoOffset(trace, event.LeadEndDist));
  if (t1 + 1 < t2)
    FitLineLevels(trace, t1, t2, event.StartLevel, event.LeadEndLevel);
}

void TAutoAnalyzer::FitLeadInPoints(const TSorData& trace, TAutoEvent& event)
{
  const int32_t p1 = TruncHeld(trace.TimeToPoint(DistanceToTimeNoOffset(trace, event.StartDist)));
  const int32_t p2 = TruncHeld(trace.TimeToPoint(DistanceToTimeNoOffset(trace, event.LeadEndDist)));
  if (p2 <= p1 + 1)
    return;
  float s = 0, e = 0;
  FitSection(trace, p1, p2, s, e);
  // The fit gives the drop per point and the level at the far end, so the start level is counted
  // back: 100 points at 0.001 with an end level of 20 give 20.1.
  event.StartLevel = static_cast<double>(p2 - p1) * s + e;
  event.LeadEndLevel = e;
}

void TAutoAnalyzer::RefitLeadInWindow(TAutoEvent& event, int32_t w) const
{
  const int32_t p1 = TruncHeld(DistanceToPointNoOffset(*Trace, event.StartDist));
  const int32_t p2 = TruncHeld(DistanceToPointNoOffset(*Trace, event.LeadEndDist));
  if (p2 <= p1)
    return;
  FitWindowedLine(*Trace, p1, p2, event.StartLevel, event.LeadEndLevel, w);
}

bool TAutoAnalyzer::IsPlausibleAttenuation(double x) const { return IsPlausibleFibreAttenuation(Trace, x); }

void TAutoAnalyzer::LowerEdgeSlope(double x)
{
  // The slope can only go down to ten times x, and not below 1. From 5, an x of 0.3 gives 3 and an
  // x of 0.05 gives 1.
  if (10 * x < FirstEdgeSlope)
    FirstEdgeSlope = 10 * x;
  if (FirstEdgeSlope < 1.0)
    FirstEdgeSlope = 1.0;
}

void TAutoAnalyzer::BlendSectionLevels()
{
  for (int32_t i = 0; i + 1 < Events.Count(); ++i) {
    TAutoEvent& a = *Events.At(i);
    TAutoEvent& b = *Events.At(i + 1);
    const double lb = b.LeadEndDist - b.StartDist;
    const double la = a.LeadEndDist - a.StartDist;
    const double sa = LeadInSlope(a);
    // The shorter section before a long gap borrows the previous slope.
    if (lb < b.StartDist - a.EventDist &&
        std::fabs(sa - FibreAttenuation) < std::fabs(LeadInSlope(b) - FibreAttenuation) && lb + la != 0) {
      double s = static_cast<float>(sa);
      if (s <= 0)
        s = FibreAttenuation;
      // Mixes the start level that the borrowed slope gives with the section's own, weighted by la
      // and lb. With la 3, lb 1, slope 0.2, end level 10 and own start 10.6 the result is (10.2 *
      // 3 + 10.6) / 4 = 10.3.
      b.StartLevel = ((s * lb + b.LeadEndLevel) * la + b.StartLevel * lb) / (lb + la);
    }
    const double sb = lb != 0 ? LeadInSlope(b) : 0.0;
    // The loss is taken at the end of a's lead-in, with b's line extended back to it. It must
    // follow the blending, which changes b's start level and slope. The last event keeps its loss.
    a.Loss = a.LeadEndLevel - (b.StartLevel + (b.StartDist - a.LeadEndDist) * sb);
  }
}

// Looks at no more than the last three events from the given index and returns how many were
// removed. The keep flag matters only when a single event is left.
int32_t TAutoAnalyzer::MergeTrailingEvents(int32_t from, float lossHigh, float lossLow, bool keep)
{
  if (from < 0)
    from = 0;
  const int32_t n = Events.Count() - from;
  if (n <= 0)
    return 0;
  const auto scale = [&](float step) { return step > 0 ? lossHigh : lossLow; };
  const auto length = [](const TAutoEvent& e) { return e.LeadEndDist - e.StartDist; };
  if (n == 1) {
    const TAutoEvent& r = *Events.At(from);
    if (length(r) < 0.08 && r.StartLevel < r.LeadEndLevel && r.Kind != 'S' && r.Kind != 'R' && !keep) {
      RemoveAt(Events, from);
      return 1;
    }
    return 0;
  }
  if (n == 2) {
    TAutoEvent& r1 = *Events.At(from);
    TAutoEvent& r2 = *Events.At(from + 1);
    // The first lead-in line is carried on to the middle of the second section and compared with
    // the mean level there. A step of 0.02 against a lossHigh of 0.05 over a gap of 0.2 gives
    // 0.08, below 0.12, so the two are merged.
    const float step = static_cast<float>(r1.LeadEndLevel - (r2.StartLevel + r2.LeadEndLevel) / 2 -
                                          ((r2.StartDist + r2.EventDist) / 2 - r1.EventDist) * LeadInSlope(r1));
    const float gap = static_cast<float>(r2.EventDist - r1.EventDist);
    if (step / scale(step) * gap < 0.12f) {
      r2.StartDist = r1.StartDist;
      RefitLeadIn(*Trace, r2);
      RemoveAt(Events, from);
      return 1;
    }
    return 0;
  }
  const int32_t last = Events.Count() - 1;
  TAutoEvent& r1 = *Events.At(last - 2);
  TAutoEvent& r2 = *Events.At(last - 1);
  TAutoEvent& r3 = *Events.At(last);
  const double l1 = length(r1);
  const double l3 = length(r3);
  const double m = l1 + l3 != 0 ? (LeadInSlope(r3) * l3 + LeadInSlope(r1) * l1) / (l1 + l3) : 0.0;
  const float step = static_cast<float>(r1.LeadEndLevel - r3.StartLevel - (r3.StartDist - r1.LeadEndDist) * m);
  const float q = step / scale(step);
  if (q * static_cast<float>(r2.EventDist - r1.EventDist) < 0.12f ||
      q * static_cast<float>(r3.EventDist - r1.EventDist) < 0.2f) {
    r3.StartDist = r1.StartDist;
    RefitLeadIn(*Trace, r3);
    // The higher index goes first, so that the lower one still names the right event.
    RemoveAt(Events, last - 1);
    RemoveAt(Events, last - 2);
    return 2;
  }
  if (r3.EventDist - r1.EventDist < 0.4) {
    // A first section shorter than 2.0 is a weak guide, so its slope is drawn towards the fibre
    // attenuation: length 1, slope 0.4 and attenuation 0.2 give 0.3. The middle event goes only if
    // the joined section comes closer to this reference than its own slope does.
    const double ref = l1 < 2.0 ? (m * l1 + FibreAttenuation) / (l1 + 1) : m;
    const double span = r3.LeadEndDist - r2.StartDist;
    const double joined = span != 0 ? (r2.StartLevel - r3.LeadEndLevel) / span : 0.0;
    if (std::fabs(joined - ref) < std::fabs(LeadInSlope(r2) - ref)) {
      r3.StartDist = r2.StartDist;
      RefitLeadIn(*Trace, r3);
      RemoveAt(Events, last - 1);
      return 1;
    }
  }
  return 0;
}

namespace {

bool IsDoubled(const TSorBlockKeyEvents1E& e)
{
  const char c = EventCodeChar(e, 0);
  return c == 'd' || c == 'D';
}

}  // namespace

void TAutoAnalyzer::BridgeDoubledReflections()
{
  if (Trace == nullptr)
    return;
  TSorBlockKeyEvents& k = *Trace->KeyEvents;
  const int32_t n = k.Events.Count();
  if (n < 2)
    return;
  const int32_t end = TruncHeld(Trace->GetEndTime());
  for (int32_t i = 0; i < n; ++i) {
    TSorBlockKeyEvents1E& e = *k.Events.At(i);
    if (IsDoubled(e)) {
      // An echo keeps its own lead-in: the one of the event before it made
      // the echo lose what that event loses, counted twice.
      SetEventCodeChar(e, 0, '1');
    }
    // Codes after i are still unchanged, since the loop rewrites each one only on reaching it. In
    // the order A, d, d, B both A and the first d therefore take their end marks from B.
    if (i + 1 < n && IsDoubled(*k.Events.At(i + 1))) {
      TSorBlockKeyEvents1E* later = nullptr;
      for (int32_t j = i + 2; j < n && later == nullptr; ++j)
        if (!IsDoubled(*k.Events.At(j)))
          later = k.Events.At(j);
      // When only doubled events follow, both marks fall back to the trace's end time.
      e.ML2 = later != nullptr ? later->ML0 : end;
      e.ML3 = later != nullptr ? later->ML1 : end;
    }
  }
}
