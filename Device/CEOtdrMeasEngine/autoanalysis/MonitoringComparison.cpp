// The monitoring comparison of a trace with its base trace: settings, set-up,
// event matching and the judging of every base event.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "analysis/EventParameters.h"
#include "analysis/EventTable.h"
#include "analysis/TAutoAnalyzer.h"
#include "analysis/TSorFilter.h"
#include "analysis/TraceAccess.h"
#include "sor/TSorData.h"

namespace {

// CompareWithBase returns one of these codes, and once a level is found it also stores the code in
// MonitorResult, where a later re-evaluation reads it back. An exceeded threshold does not change
// the code: it shows only as FailBit in the flags, so ResultPass together with a set FailBit is a
// valid outcome.
constexpr int32_t ResultPass = 1;
constexpr int32_t ResultNoLink = 10002;
constexpr int32_t ResultNoLevel = 10003;
constexpr int32_t ResultBreak = 10004;
// The same bit is used in the flags of a deviation, of its monitored event and of the whole trace;
// SetEventPassFail carries it upwards through the three.
constexpr uint16_t FailBit = 4;

// One row per setting: the member pointer lets a single loop fill the analyzer's fields, so a new
// setting needs only a new row.
struct Setting {
  const char* name;
  double TAutoAnalyzer::*member;
  double fallback;
  bool fromBase;  // default from the base's default universal parameter
};

const Setting Settings[] = {
    {"EvtDetectDeltaCT", &TAutoAnalyzer::EvtDetectDeltaCT, 0.01, false},
    {"EvtSearchStep", &TAutoAnalyzer::EvtSearchStep, 8.0, false},
    {"EvtDetectDeltaLen", &TAutoAnalyzer::EvtDetectDeltaLen, 0, true},
    {"EvtRDetectDeltaLen", &TAutoAnalyzer::EvtRDetectDeltaLen, 0, true},
    {"AutoLT", &TAutoAnalyzer::AutoLT, 0.1, false},
    {"AutoRT", &TAutoAnalyzer::AutoRT, -65, false},
    {"AutoCT", &TAutoAnalyzer::AutoCT, 0.25, false},
    {"AutoET", &TAutoAnalyzer::AutoET, 6.0, false},
    {"NoLinkDistance", &TAutoAnalyzer::NoLinkDistance, 0, true},
    {"NoLinkDeltaDB", &TAutoAnalyzer::NoLinkDeltaDB, 1.0, false},
    {"EventRT", &TAutoAnalyzer::EventRT, 1.0, false},
    {"EvtChangeLT", &TAutoAnalyzer::EvtChangeLT, 1.0, false},
    {"EvtChangeCT", &TAutoAnalyzer::EvtChangeCT, 0.5, false},
    {"EvtChangeET", &TAutoAnalyzer::EvtChangeET, 1.0, false},
};

// Value / Scale of a named parameter of the base; false when absent. A
// parameter with Scale 0 has no value and counts as absent.
bool NamedValue(const TSorData& base, const char* name, double& out)
{
  // On each false return out keeps its old value. LoadMonitoringSettings relies on this by putting
  // the default into it beforehand.
  if (!base.RFTSParameters)
    return false;
  const TRFTSUniversalParameter* p = base.RFTSParameters->GetUniversalParameter(name);
  if (p == nullptr || p->Scale == 0)
    return false;
  out = static_cast<double>(p->Value) / static_cast<double>(p->Scale);
  return true;
}

// GI holds the index in steps of 0.00001: 146800 gives 1.468.
double GroupIndexOf(const TSorData& d) { return d.FixedParameters->GI * 0.00001; }

TSorBlockKeyEvents1E* KeyEventAt(const TSorData& d, int32_t i)
{
  // Out-of-range indexes give null, so callers may pass a computed index unchecked; an empty table
  // makes LastKeyEvent ask for -1 and get null.
  if (!d.KeyEvents || i < 0 || i >= d.KeyEvents->Events.Count())
    return nullptr;
  return d.KeyEvents->Events.At(i);
}

TSorBlockKeyEvents1E* LastKeyEvent(const TSorData& d)
{
  return d.KeyEvents ? KeyEventAt(d, d.KeyEvents->Events.Count() - 1) : nullptr;
}

}  // namespace

// Each setting is resolved in rising priority: the fixed fallback, then for fromBase rows the
// base's default parameter, then a parameter of that name stored in the base. It must run before
// the steps that use the tolerances and thresholds, as it overwrites those members for each base.
void TAutoAnalyzer::LoadMonitoringSettings(TSorData& base)
{
  for (const Setting& s : Settings) {
    double v = s.fallback;
    // The failed call was handed v to fill, so the fallback is put back before the named value is
    // tried.
    if (s.fromBase && !GetDefaultUniversalParameter(v, s.name, &base))
      v = s.fallback;
    NamedValue(base, s.name, v);
    this->*s.member = v;
  }
  double markers = 1.0;
  NamedValue(base, "CorrectMarkers", markers);
  CorrectMarkers = markers != 0;
}

// On success level points into the base's own level list, so it is valid only as long as that list
// is unchanged; on failure it is null and the trace records ResultNoLevel.
int32_t TAutoAnalyzer::SetUpComparison(TSorData& base, TSorData& trace, TRFTSLevel*& level)
{
  level = nullptr;
  const TSorBlockRFTSParameters* p = base.RFTSParameters.get();
  if (p != nullptr && p->ActiveLevel >= 0 && p->ActiveLevel < p->Levels.Count())
    level = p->Levels.At(p->ActiveLevel);
  if (level == nullptr) {
    if (trace.RFTSEvents)
      trace.RFTSEvents->MonitorResult = ResultNoLevel;
    return ResultNoLevel;
  }
  if (trace.RFTSEvents)
    trace.RFTSEvents->LevelName = level->LevelName;
  return ResultPass;
}

// LT and ET come from the loaded settings in thousandths, rounded by adding 0.5 before truncation:
// 0.1 becomes 100.5 and is stored as 100. RT and CT are copied from the base instead, so AutoRT
// and AutoCT have no effect here.
void TAutoAnalyzer::StoreMonitoringThresholds(TSorData& trace, TSorData& base) const
{
  TSorBlockFixedParameters& f = *trace.FixedParameters;
  f.LT = static_cast<uint16_t>(TruncHeld(AutoLT * 1000 + 0.5));
  f.ET = static_cast<uint16_t>(TruncHeld(AutoET * 1000 + 0.5));
  f.RT = base.FixedParameters->RT;
  if (trace.ZRVParameters && base.ZRVParameters)
    trace.ZRVParameters->CT = base.ZRVParameters->CT;
}

// Each trace converts the distance to a time by itself before its level is read. A difference of
// exactly NoLinkDeltaDB still counts as comparable, while a level that is not a number makes the
// test false.
bool TAutoAnalyzer::IsComparable(TSorData& base, TSorData& trace) const
{
  const double lb = base.LevelAtTime(base.DistanceToTime(NoLinkDistance), true);
  const double lt = trace.LevelAtTime(trace.DistanceToTime(NoLinkDistance), true);
  return std::fabs(lb - lt) <= NoLinkDeltaDB;
}

// The end is the base's last event unless EOFLMN names a landmark; -1 means that none is chosen.
// The loop does not stop at a match, so with duplicate numbers the last usable landmark decides.
double TAutoAnalyzer::GetMonitoredEnd(TSorData& base) const
{
  const TSorBlockKeyEvents1E* last = LastKeyEvent(base);
  double end = last ? last->EPT : 0;
  double v = 0;
  if (!NamedValue(base, "EOFLMN", v))
    return end;
  const int32_t number = TruncHeld(v);
  if (number == -1 || !base.LinkParameters)
    return end;
  const auto& marks = base.LinkParameters->Landmarks;
  for (int32_t i = 0; i < marks.Count(); ++i) {
    const TSorBlockLinkParamLandmark& m = *marks.At(i);
    if (m.LMN != number)
      continue;
    // REN counts events from 1, with 0 for a landmark tied to no event, whose own position LML is
    // then used. REN 3 therefore reads the event at index 2.
    if (m.REN == 0) {
      end = m.LML;
    } else if (const TSorBlockKeyEvents1E* e = KeyEventAt(base, m.REN - 1)) {
      // A landmark naming an event the base does not have counts for nothing.
      end = e->EPT;
    }
  }
  return end;
}

// Returns the first event less than 10 time units away, or -1; a distance of exactly 10 is no
// match.
int32_t TAutoAnalyzer::FindEventAt(TSorData& trace, double time)
{
  if (!trace.KeyEvents)
    return -1;
  const auto& ev = trace.KeyEvents->Events;
  for (int32_t i = 0; i < ev.Count(); ++i)
    if (std::fabs(ev.At(i)->EPT - time) < 10)
      return i;
  return -1;
}

bool TAutoAnalyzer::IsNearPosition(double time, TSorData& rangeTrace, TSorBlockKeyEvents1E& event) const
{
  // The tolerance depends on the kind of event: one that reflects above EventRT uses the
  // reflective length, others the general one. It is a length in km, turned into time with the
  // group index of rangeTrace, so event should belong to that trace's scale.
  const double km = IsReflectionHigherThan(rangeTrace, event, EventRT) ? EvtRDetectDeltaLen : EvtDetectDeltaLen;
  return std::fabs(static_cast<double>(event.EPT) - time) <= KmToTime(km, GroupIndexOf(rangeTrace));
}

TSorBlockKeyEvents1E* TAutoAnalyzer::FindCounterpart(TSorData& rangeTrace, TSorData& trace,
                                                     TSorBlockKeyEvents1E& event) const
{
  if (!trace.KeyEvents)
    return nullptr;
  // The close match is tried over the whole table first, so that an earlier event within the wide
  // tolerance cannot displace a nearly exact one. For an event at 5000 with a tolerance of 200,
  // candidates at 4850 and 5003 give 5003; with 4850 and 5100 the second pass takes 4850, the
  // first in the table and not the nearest.
  const auto& ev = trace.KeyEvents->Events;
  for (int32_t i = 0; i < ev.Count(); ++i)
    if (std::abs(ev.At(i)->EPT - event.EPT) < 10)
      return ev.At(i);
  for (int32_t i = 0; i < ev.Count(); ++i)
    if (IsNearPosition(ev.At(i)->EPT, rangeTrace, event))
      return ev.At(i);
  return nullptr;
}

bool TAutoAnalyzer::MatchEvent(int32_t i, TSorData& base, TSorData& trace, const TRFTSLevel& level,
                               TSorBlockKeyEvents1E*& baseEvent, TSorBlockKeyEvents1E*& traceEvent,
                               TSorBlockRFTSEvents1E*& monitoredEvent, TThresholdsRFTSSet*& thresholds) const
{
  // The outputs are reset first, so that nothing from the previous event survives an early return.
  // True promises only the two key events; monitoredEvent and thresholds may still be null and
  // must be tested by the caller.
  baseEvent = KeyEventAt(base, i);
  traceEvent = nullptr;
  monitoredEvent = nullptr;
  thresholds = nullptr;
  if (baseEvent == nullptr)
    return false;
  // Two indexes are in play: j addresses the trace's events and monitored records, i the base
  // event and its threshold set. They differ as soon as the trace has an additional event.
  const int32_t j = FindEventAt(trace, baseEvent->EPT);
  if (j < 0)
    return false;
  traceEvent = KeyEventAt(trace, j);
  // One monitored record per event: a missing record leaves the event
  // unjudged instead of writing over the last record.
  if (trace.RFTSEvents && j < trace.RFTSEvents->Events.Count())
    monitoredEvent = trace.RFTSEvents->Events.At(j);
  // A level with fewer sets than events judges the later ones by its last.
  thresholds = level.EventThresholds.At(i);
  return true;
}

void TAutoAnalyzer::SetEventPassFail(TSorBlockRFTSEvents1E& monitoredEvent, const TThresholdsRFTSSet& thresholds,
                                     TSorData& trace)
{
  monitoredEvent.Flags |= 1;
  // Bit 2 marks a deviation as judged. The old FailBit is removed first, so judging again with
  // looser limits can turn a failure into a pass.
  const auto judge = [](TShortDeviation& d, bool exceeded) {
    d.Flags = static_cast<uint16_t>((d.Flags | 2) & ~FailBit);
    if (exceeded)
      d.Flags |= FailBit;
  };
  // Attenuation: absolute against the unsigned value, relative against |signed|.
  {
    // Deviation is an unsigned field that holds negative differences in two's complement: 65436 is
    // -100, which fails a relative limit of 50. Absolute values may exceed 32767 and so must be
    // compared unsigned.
    TShortDeviation& d = monitoredEvent.Deviations[2];
    const TShortThreshold& t = thresholds.Thresholds[2];
    const bool x = t.Absolute ? d.Deviation > t.AbsoluteThreshold
                              : std::abs(static_cast<int16_t>(d.Deviation)) > t.RelativeThreshold;
    judge(d, x);
  }
  // Loss, signed both ways so that a decrease never fails; not for the last event.
  const bool last = trace.RFTSEvents && trace.RFTSEvents->Events.Count() > 0 &&
                    trace.RFTSEvents->Events.At(trace.RFTSEvents->Events.Count() - 1) == &monitoredEvent;
  if (!last) {
    TShortDeviation& d = monitoredEvent.Deviations[0];
    const TShortThreshold& t = thresholds.Thresholds[0];
    const int32_t v = static_cast<int16_t>(d.Deviation);
    const int32_t limit = static_cast<int16_t>(t.Absolute ? t.AbsoluteThreshold : t.RelativeThreshold);
    judge(d, v > limit);
  }
  // Reflectance held as a magnitude: absolute fails below the limit.
  {
    TShortDeviation& d = monitoredEvent.Deviations[1];
    const TShortThreshold& t = thresholds.Thresholds[1];
    // A smaller magnitude is a stronger reflection: with an absolute limit of 45000, a stored
    // 40000 fails. A relative change fails in either direction.
    const bool x = t.Absolute ? d.Deviation < t.AbsoluteThreshold
                              : std::abs(static_cast<int16_t>(d.Deviation)) > t.RelativeThreshold;
    judge(d, x);
  }
  for (int32_t k = 0; k < 3; ++k)
    if (monitoredEvent.Deviations[static_cast<size_t>(k)].Flags & FailBit) {
      monitoredEvent.Flags |= FailBit;
      if (trace.RFTSEvents)
        trace.RFTSEvents->Flags |= FailBit;
    }
}

void TAutoAnalyzer::ClearMonitoringResult(TSorData& trace)
{
  if (!trace.RFTSEvents)
    return;
  // Only FailBit is taken out, other flags stay; TNRFTSE is zeroed along with the records so that
  // the count matches the emptied list.
  trace.RFTSEvents->Flags &= static_cast<uint16_t>(~FailBit);
  trace.RFTSEvents->Events.Clear();
  trace.RFTSEvents->TNRFTSE = 0;
}

int32_t TAutoAnalyzer::CompareWithBase(TSorData* basePtr, TSorData* tracePtr, bool reevaluate)
{
  if (basePtr == nullptr || tracePtr == nullptr || !basePtr->KeyEvents || !tracePtr->KeyEvents ||
      !tracePtr->RFTSEvents || !basePtr->FixedParameters || !tracePtr->FixedParameters)
    return ResultNoLevel;
  TSorData& base = *basePtr;
  TSorData& trace = *tracePtr;
  int32_t result = ResultPass;
  if (!reevaluate) {
    // Filtering comes before anything else, because the link check and the event comparison read
    // levels from both traces.
    for (TSorData* d : {&trace, &base})
      if (d->ZRVParameters && (d->ZRVParameters->Flags & 2) != 0) {
        TSorFilter filter(d);
        filter.Analyse(5);
      }
    LoadMonitoringSettings(base);
    StoreMonitoringThresholds(trace, base);
    ClearMonitoringResult(trace);
  } else {
    // A re-evaluation keeps the monitored records, since the branch that copies events is not run
    // again; only the trace-wide failure is reset, to be set anew by the judging below.
    trace.RFTSEvents->Flags &= static_cast<uint16_t>(~FailBit);
    LoadMonitoringSettings(base);
  }
  TRFTSLevel* level = nullptr;
  if (SetUpComparison(base, trace, level) != ResultPass)
    return ResultNoLevel;

  double endTime = 0;
  double endLimit = 0;
  if (reevaluate) {
    if (trace.RFTSEvents->MonitorResult == ResultNoLink)
      return ResultNoLink;
    // The level is located by name in the base and the trace is switched to the same position. If
    // the trace has no level there, the function leaves by throwing a const char*, not by a result
    // code.
    int32_t position = -1;
    const auto& levels = base.RFTSParameters->Levels;
    for (int32_t i = 0; i < levels.Count() && position < 0; ++i)
      if (levels.At(i)->LevelName.Equals(level->LevelName))
        position = i;
    if (!trace.RFTSParameters || position < 0 || position >= trace.RFTSParameters->Levels.Count())
      throw "Index out of bounds";
    trace.RFTSParameters->ActiveLevel = static_cast<int16_t>(position);
    const TSorBlockKeyEvents1E* last = LastKeyEvent(trace);
    // The limit is cut to whole time units and then lowered to the trace's last event if that lies
    // earlier.
    endLimit = static_cast<double>(static_cast<int64_t>(GetMonitoredEnd(base)));
    if (last != nullptr && last->EPT < endLimit)
      endLimit = last->EPT;
    // A break found by the first comparison is not searched for again, so its stored result has to
    // restore the FailBit cleared above.
    if (trace.RFTSEvents->MonitorResult == ResultBreak) {
      trace.RFTSEvents->Flags |= FailBit;
      result = ResultBreak;
    }
  } else {
    // The order matters: the link is checked before any base event is copied in, and CheckFibreEnd
    // must come before the two calls that take endTime and endLimit.
    RebuildEventLinks(trace);
    if (!IsComparable(base, trace)) {
      trace.RFTSEvents->MonitorResult = ResultNoLink;
      return ResultNoLink;
    }
    CopyEvents(trace, base);
    CheckFibreEnd(base, trace, endTime, endLimit, result);
    FindNewEvents(base, trace, endLimit);
    TrimEventsBeyond(trace, endTime);
  }

  // Event 0 is left out of the judging.
  for (int32_t i = 1; i < base.KeyEvents->Events.Count(); ++i) {
    TSorBlockKeyEvents1E* baseEvent = nullptr;
    TSorBlockKeyEvents1E* traceEvent = nullptr;
    TSorBlockRFTSEvents1E* monitored = nullptr;
    TThresholdsRFTSSet* thresholds = nullptr;
    // An event slightly behind the limit still counts as in range if it lies within its own
    // position tolerance.
    const bool inRange = [&] {
      TSorBlockKeyEvents1E* b = KeyEventAt(base, i);
      return b != nullptr && (b->EPT < endLimit || IsNearPosition(endLimit, base, *b));
    }();
    if (!MatchEvent(i, base, trace, *level, baseEvent, traceEvent, monitored, thresholds)) {
      // A monitored event that can no longer be found is a failure, never a
      // pass; the events behind it are still judged.
      if (inRange)
        trace.RFTSEvents->Flags |= FailBit;
      continue;
    }
    if (monitored == nullptr)
      continue;
    // Without a set the deviations are differences to the base.
    static const TThresholdsRFTSSet differences;
    // Deviations are worked out for every event with a monitored record, even beyond the limit or
    // with a disabled set; only the pass or fail decision needs both conditions.
    CompareEventLevels(base, trace, *monitored, thresholds ? *thresholds : differences, *baseEvent, *traceEvent);
    if (thresholds != nullptr && thresholds->Enabled != 0 && inRange)
      SetEventPassFail(*monitored, *thresholds, trace);
  }
  trace.RFTSEvents->MonitorResult = result;
  return result;
}
