// The steps of the full monitoring comparison that fit the copied base
// events to the trace as measured now: its end, new events in sections
// whose attenuation changed, and the events beyond its end.
#include "analysis/MonitoringEndCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "analysis/EventParameters.h"
#include "analysis/EventTable.h"
#include "analysis/LineFits.h"
#include "analysis/TAutoAnalyzer.h"
#include "analysis/TraceAccess.h"
#include "sor/TSorData.h"

namespace {

// FailBit goes into the table-wide RFTSEvents->Flags, BaseBit and BreakBit into the Flags of one
// entry; each is ORed in, so bits already set survive.
constexpr uint16_t FailBit = 4;
constexpr uint16_t BaseBit = 2;
constexpr uint16_t BreakBit = 8;

double GroupIndexOf(const TSorData& d) { return d.FixedParameters->GI * 0.00001; }

bool IsEndCode(const TSorBlockKeyEvents1E& e)
{
  // The first character is tested before c[1] is read, so an empty code is not read past its
  // terminator.
  const char* c = e.EC.c_str();
  return c[0] != '\0' && (c[1] == 'E' || c[1] == 'D' || c[1] == 'O');
}

char SecondCode(const TSorBlockKeyEvents1E& e)
{
  const char* c = e.EC.c_str();
  return c[0] != '\0' ? c[1] : '\0';
}

void SetSecondCode(TSorBlockKeyEvents1E& e, char code)
{
  std::string s = e.EC.c_str();
  if (s.size() < 2)
    s.resize(2, ' ');
  s[1] = code;
  e.EC = s.c_str();
}

// Compares addresses, not contents: an event that is only a copy of one in the table gives -1.
int32_t IndexOf(const TSorData& trace, const TSorBlockKeyEvents1E* e)
{
  const auto& ev = trace.KeyEvents->Events;
  for (int32_t i = 0; i < ev.Count(); ++i)
    if (ev.At(i) == e)
      return i;
  return -1;
}

// A copy of the trace analysed with the re-analysis thresholds; a separate
// analyzer keeps this request's state out of it.
std::unique_ptr<TSorData> Reanalysed(const TAutoAnalyzer& settings, const TSorData& trace)
{
  auto copy = std::make_unique<TSorData>();
  copy->Assign(&trace);
  settings.StoreAutoThresholds(*copy);
  TAutoAnalyzer analyzer;
  analyzer.AnalyseWithTraceThresholds(copy.get());
  return copy;
}

}  // namespace

// The fitted drop over the section divided by its length, sign reversed so that a falling trace
// gives a positive value: a fall of 2 dB over 10 km gives 0.2. An empty or reversed section gives
// 0.
double SectionAttenuation(const TSorData& trace, double t1, double t2)
{
  const double km = TimeToKm(t2 - t1, GroupIndexOf(trace));
  if (!(t2 > t1) || km <= 0)
    return 0;
  double slope = 0;
  double intercept = 0;
  FitLine(trace, t1, t2, slope, intercept);
  return -slope * (t2 - t1) / km;
}

bool IsSignificantEvent(const TSorData& trace, const TSorBlockKeyEvents1E* event)
{
  // InsertEvent returns null when it could not insert; counting that as not significant lets
  // FindNewEvents restore the trace by the same path.
  if (event == nullptr)
    return false;
  // RT holds the reflectance threshold without its minus sign: 40000 means -40, which an ER of
  // -35000 exceeds.
  const TSorBlockFixedParameters& f = *trace.FixedParameters;
  // A loss above the loss threshold or a reflection above the reflectance
  // threshold: a new splice reflects nothing and still counts.
  return event->ReadLoss * 0.001 > f.LT * 0.001 || event->ER * 0.001 > -(f.RT * 0.001);
}

void TAutoAnalyzer::StoreAutoThresholds(TSorData& trace) const
{
  TSorBlockFixedParameters& f = *trace.FixedParameters;
  // Thresholds are kept as whole thousandths, with 0.5 added to round them. AutoRT is subtracted
  // to drop its minus sign: -40 is stored as 40000.
  f.LT = static_cast<uint16_t>(TruncHeld(AutoLT * 1000 + 0.5));
  f.RT = static_cast<uint16_t>(TruncHeld(0.5 - AutoRT * 1000));
  f.ET = static_cast<uint16_t>(TruncHeld(AutoET * 1000 + 0.5));
  if (trace.ZRVParameters)
    trace.ZRVParameters->CT = static_cast<uint16_t>(TruncHeld(AutoCT * 1000 + 0.5));
}

// Whatever cannot be compared, an index outside the table or an event without a counterpart,
// counts as changed, so FindTraceEnd keeps walking back past it.
bool TAutoAnalyzer::EventChanged(TSorData& base, TSorData& trace, int32_t k) const
{
  const auto& bev = base.KeyEvents->Events;
  if (k < 0 || k >= bev.Count())
    return true;
  TSorBlockKeyEvents1E& b = *bev.At(k);
  const TSorBlockKeyEvents1E* t = FindCounterpart(base, trace, b);
  if (t == nullptr)
    return true;
  const double ab = b.ACI * 0.001;
  const double at = t->ACI * 0.001;
  // A present attenuation below 0.05 counts as changed even where the base shows the same value.
  if (std::fabs(ab - at) > EvtChangeCT || at < 0.05)
    return true;
  const double dLoss = std::fabs(static_cast<double>(b.ReadLoss - t->ReadLoss)) * 0.001;
  // An end has its own loss threshold and returns here, so the stretch after it is not compared.
  if (IsEndCode(b))
    return dLoss > EvtChangeET;
  if (dLoss > EvtChangeLT)
    return true;
  const double sb = b.ML3 > b.ML2 ? SectionAttenuation(base, b.ML2, b.ML3) : 0;
  // Without a stretch between ML2 and ML3 st stays 0, which the last test reports as changed.
  const double st = t->ML3 > t->ML2 ? SectionAttenuation(trace, t->ML2, t->ML3) : 0;
  return std::fabs(sb - st) > EvtChangeCT || st < 0.05;
}

// Compares base and trace window by window, each overlapping the one before by a tenth. The last
// window is moved back to finish exactly at end: for 0 to 250 with w = 100 they are 0-100, 90-190
// and 150-250.
bool TAutoAnalyzer::SectionSlopeChanged(TSorData& base, TSorData& trace, double start, double end) const
{
  const double step = KmToTime(EvtSearchStep, GroupIndexOf(trace));
  const int64_t w = static_cast<int64_t>(std::fmin(step, end - start));
  // A window below one time unit would advance x1 by 0 and the loop would not finish.
  if (w < 1 || !(start < end))
    return false;
  const int64_t back = w / 10;
  const auto attenuation = [](const TSorData& d, double x1, double x2) {
    double slope = 0;
    double intercept = 0;
    FitLine(d, x1, x2, slope, intercept);
    const double km = d.TimeToDistance(x2) - d.TimeToDistance(x1);
    return km != 0 ? -slope * (x2 - x1) / km : 0.0;
  };
  double x1 = start;
  for (;;) {
    double x2 = x1 + static_cast<double>(w);
    const bool atEnd = x2 >= end;
    if (atEnd) {
      x2 = end;
      x1 = end - static_cast<double>(w);
    }
    if (std::fabs(attenuation(base, x1, x2) - attenuation(trace, x1, x2)) > EvtDetectDeltaCT)
      return true;
    if (atEnd)
      return false;
    x1 += static_cast<double>(w - back);
  }
}

// Inserts a copy, so the caller keeps its own event. The table holds the copy once InsertKeyEvent
// accepts it; a negative index means it was refused, and the copy is deleted here.
TSorBlockKeyEvents1E* TAutoAnalyzer::InsertEvent(TSorData& trace, TSorBlockKeyEvents1E& event, bool markFail)
{
  auto* copy = new TSorBlockKeyEvents1E();
  copy->Assign(&event);
  const int32_t at = InsertKeyEvent(trace, copy);
  if (at < 0) {
    delete copy;
    return nullptr;
  }
  auto& ev = trace.KeyEvents->Events;
  if (CorrectMarkers) {
    for (int32_t i = 0; i < at; ++i) {
      TSorBlockKeyEvents1E& e = *ev.At(i);
      // An earlier event may not reach past the new one. With EPT 900, ML2 1050, ML3 1200 and a
      // new event at 1000, ML3 becomes 1000 and ML2 falls back to 900.
      if (e.ML3 > copy->EPT) {
        e.ML3 = copy->EPT;
        if (e.ML3 <= e.ML2)
          e.ML2 = std::min(e.EPT, e.ML3 - 1);
        RecalcEvent(trace, e, 0);
      }
    }
    for (int32_t i = at + 1; i < ev.Count(); ++i) {
      TSorBlockKeyEvents1E& e = *ev.At(i);
      if (e.ML0 < copy->ML2) {
        e.ML0 = copy->ML2;
        if (e.ML1 <= e.ML0)
          e.ML1 = e.ML0 + 1;
        RecalcEvent(trace, e, 0);
      }
    }
  }
  // The new event's own markers are clipped to its neighbours whether or not CorrectMarkers is
  // set; its values are recalculated only if a marker moved.
  bool moved = false;
  if (at > 0 && copy->ML0 < ev.At(at - 1)->ML2) {
    copy->ML0 = ev.At(at - 1)->ML2;
    moved = true;
  }
  if (at + 1 < ev.Count() && copy->ML3 > ev.At(at + 1)->EPT) {
    copy->ML3 = ev.At(at + 1)->EPT;
    if (copy->ML2 > copy->ML3)
      copy->ML2 = copy->EPT;
    moved = true;
  }
  if (moved)
    RecalcEvent(trace, *copy, 0);
  if (trace.RFTSEvents) {
    // The same index is used in both tables, so a shorter RFTSEvents table has to be guarded
    // against.
    if (at < trace.RFTSEvents->Events.Count())
      trace.RFTSEvents->Events.At(at)->Flags |= BaseBit;
    if (markFail)
      trace.RFTSEvents->Flags |= FailBit;
  }
  return copy;
}

// Walks back from the last base event to the nearest unchanged one; event 0 is not tested. If the
// last event itself is unchanged, the trace's own last event is the end, otherwise that of a fresh
// analysis. The caller owns the returned copy, which keeps its default values when there are no
// events.
std::unique_ptr<TSorBlockKeyEvents1E> TAutoAnalyzer::FindTraceEnd(TSorData& base, TSorData& trace)
{
  const int32_t last = base.KeyEvents->Events.Count() - 1;
  int32_t k = last;
  while (k >= 1 && EventChanged(base, trace, k))
    --k;
  auto end = std::make_unique<TSorBlockKeyEvents1E>();
  const auto copyLast = [&end](const TSorData& d) {
    if (d.KeyEvents->Events.Count() > 0)
      end->Assign(d.KeyEvents->Events.At(d.KeyEvents->Events.Count() - 1));
  };
  if (k == last || last <= 0) {
    copyLast(trace);
    return end;
  }
  // The temporary analysis lives until this statement ends, long enough for its last event to be
  // copied.
  copyLast(*Reanalysed(*this, trace));
  return end;
}

// result is written only when a break is found, so the caller must set it beforehand. endTime
// moves only to an end earlier than the base's last event.
void TAutoAnalyzer::CheckFibreEnd(TSorData& base, TSorData& trace, double& endTime, double& endLimit, int32_t& result)
{
  endLimit = static_cast<double>(static_cast<int64_t>(GetMonitoredEnd(base)));
  const auto& bev = base.KeyEvents->Events;
  endTime = bev.Count() > 0 ? bev.At(bev.Count() - 1)->EPT : 0;
  std::unique_ptr<TSorBlockKeyEvents1E> e = FindTraceEnd(base, trace);
  if (e->EPT < endTime) {
    // The end may come from a separate analysis, so it is matched by FindCounterpart within the
    // trace itself. If there is no match it is inserted and looked up again; if that fails too,
    // endTime stays at the base's end.
    TSorBlockKeyEvents1E* f = FindCounterpart(trace, trace, *e);
    if (f == nullptr) {
      InsertEvent(trace, *e, false);
      f = FindCounterpart(trace, trace, *e);
    }
    if (f != nullptr) {
      endTime = f->EPT;
      const bool beyond = f->EPT >= endLimit && !IsNearPosition(endLimit, trace, *e);
      const int32_t count = trace.KeyEvents->Events.Count();
      // An end that is already the trace's last event, or lies clearly past the monitored end, is
      // not reported as a break.
      if (!beyond && IndexOf(trace, f) != count - 1) {
        result = 10004;
        const int32_t j = FindEventAt(trace, f->EPT);
        if (trace.RFTSEvents) {
          if (j >= 0 && j < trace.RFTSEvents->Events.Count())
            trace.RFTSEvents->Events.At(j)->Flags |= BreakBit;
          trace.RFTSEvents->Flags |= FailBit;
        }
      }
    }
  }
  endLimit = std::fmin(endLimit, endTime);
}

void TAutoAnalyzer::FindNewEvents(TSorData& base, TSorData& trace, double endLimit)
{
  if (!base.ZRVEvents)
    return;
  const auto& sections = base.ZRVEvents->Events;
  // The analysis reads the trace's points and settings only, which adding
  // events leaves as they are: one analysis serves every changed section.
  std::unique_ptr<TSorData> temp;
  for (int32_t s = 0; s < sections.Count(); ++s) {
    const double start = sections.At(s)->ML0;
    const double end = sections.At(s)->ML1;
    // Leaving at the first section past the limit relies on the sections being in rising order;
    // the break on EPT below relies on the same for events.
    if (start > endLimit)
      return;
    if (!SectionSlopeChanged(base, trace, start, end))
      continue;
    if (!temp)
      temp = Reanalysed(*this, trace);
    const auto& tev = temp->KeyEvents->Events;
    for (int32_t i = 0; i < tev.Count(); ++i) {
      TSorBlockKeyEvents1E& e = *tev.At(i);
      if (e.EPT > endLimit)
        break;
      if (e.EPT <= start || IsNearPosition(start, *temp, e) || FindCounterpart(*temp, trace, e) != nullptr)
        continue;
      if (e.EPT >= end || IsNearPosition(end, *temp, e))
        break;
      // InsertEvent can also move neighbours' markers and set flags, so an insignificant event is
      // undone by restoring the whole trace, not by deleting the event alone.
      TSorData before;
      before.Assign(&trace);
      TSorBlockKeyEvents1E* added = InsertEvent(trace, e, true);
      if (!IsSignificantEvent(trace, added))
        trace.Assign(&before);
    }
  }
}

// Folds each event past endTime into the one before it, which inherits its second code and reaches
// to the trace end. With events at 100, 500 and 900 coded A, A, E and endTime 300, E passes to 500
// and then to 100, the only one left. Event 0 is kept in any case.
void TAutoAnalyzer::TrimEventsBeyond(TSorData& trace, double endTime)
{
  auto& ev = trace.KeyEvents->Events;
  const double traceEnd = trace.PointToTime(GetPointCount(trace));
  for (int32_t i = ev.Count() - 1; i >= 1; --i) {
    TSorBlockKeyEvents1E& e = *ev.At(i);
    if (e.EPT <= endTime)
      continue;
    // Read before e is overwritten, or the predecessor would inherit 'A'.
    const char code = SecondCode(e);
    SetSecondCode(e, 'A');
    TSorBlockKeyEvents1E& before = *ev.At(i - 1);
    SetSecondCode(before, code);
    before.ML2 = TruncHeld(traceEnd);
    before.ML3 = TruncHeld(traceEnd);
    DeleteKeyEvent(trace, i);
    RecalcEvent(trace, before, 0);
  }
}
