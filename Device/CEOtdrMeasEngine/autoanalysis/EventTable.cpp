/*
 * Keeps the ordered table of key events in step with the optional blocks that hold one entry per
 * event index. A single insertion or removal changes the list, sets TNKE, renumbers, and then
 * inserts or deletes the linked entry at the same index. Marker events live in a separate list,
 * sorted by ML0 when they enter through InsertMakerEvent, and take their loss from the trace
 * levels. CopyEvents carries both lists to another trace, converting times through distance so
 * that differing GI and UO values do not shift the events.
 */
#include "analysis/EventTable.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "analysis/EventParameters.h"
#include "analysis/LineFits.h"
#include "analysis/LinkTotals.h"
#include "analysis/TraceAccess.h"
#include "sor/SorDistance.h"

namespace {

// TNKE mirrors the list count in a 16-bit field, so it stops at 32767 however long the list grows.
void SetCount(TSorBlockKeyEvents& k) { k.TNKE = static_cast<int16_t>(std::min<int32_t>(k.Events.Count(), INT16_MAX)); }

void InsertLinks(TSorData& trace, int32_t i)
{
  if (trace.RFTSParameters)
    trace.RFTSParameters->InsertEvent(i);
  if (trace.RFTSEvents)
    trace.RFTSEvents->InsertEvent(i);
  if (trace.LinkParameters)
    trace.LinkParameters->InsertEvent(i);
}

void DeleteLinks(TSorData& trace, int32_t i)
{
  if (trace.RFTSParameters)
    trace.RFTSParameters->DeleteEvent(i);
  if (trace.RFTSEvents)
    trace.RFTSEvents->DeleteEvent(i);
  if (trace.LinkParameters)
    trace.LinkParameters->DeleteEvent(i);
}

void ClearLinks(TSorData& trace)
{
  if (trace.RFTSParameters)
    trace.RFTSParameters->ClearEvents();
  if (trace.RFTSEvents)
    trace.RFTSEvents->ClearEvents();
  if (trace.LinkParameters)
    trace.LinkParameters->ClearEvents();
}

// The two limits take separate times so that a caller can allow slack on one side. InsertKeyEvent
// passes EPT + 1 against the start and plain EPT against the end.
bool OutsideTrace(const TSorData& trace, double tBefore, double tAfter)
{
  return trace.TimeToDistance(tBefore) < trace.PointToDistance(0) ||
         trace.TimeToDistance(tAfter) > trace.TimeToDistance(trace.GetEndTime());
}

// Removes event i with its index-keyed entries.
void RemoveEvent(TSorData& trace, int32_t i)
{
  TSorBlockKeyEvents& k = *trace.KeyEvents;
  k.Events.Delete(i);
  SetCount(k);
  k.Renumber();
  DeleteLinks(trace, i);
}

}  // namespace

void RenumberKeyEvents(TSorData* trace)
{
  if (trace != nullptr && trace->KeyEvents)
    trace->KeyEvents->Renumber();
}

// Entries are created anew in ascending index order, so whatever the linked blocks held per event
// before is lost.
void RebuildEventLinks(TSorData& trace)
{
  ClearLinks(trace);
  TSorBlockKeyEvents& k = *trace.KeyEvents;
  for (int32_t i = 0; i < k.TNKE; ++i) {
    k.Renumber();
    InsertLinks(trace, i);
  }
}

// Returns the index of the new event, or -1 when it is null or outside the trace. On -1 the table
// has not taken the pointer, so it stays with the caller.
int32_t InsertKeyEvent(TSorData& trace, TSorBlockKeyEvents1E* event)
{
  if (event == nullptr || OutsideTrace(trace, event->EPT + 1.0, event->EPT))
    return -1;
  TSorBlockKeyEvents& k = *trace.KeyEvents;
  int32_t i = 0;
  // An event with an equal EPT goes behind those already there: 200 put into 100, 200, 200, 300
  // lands at index 3.
  while (i < k.Events.Count() && k.Events.At(i)->EPT <= event->EPT)
    ++i;
  k.Events.Insert(i, event);
  SetCount(k);
  k.Renumber();
  InsertLinks(trace, i);
  RecalcEvent(trace, *event, 0);
  return i;
}

// The first event and an end event are never removed here. An index past the end means the last
// event, so 9 in a table of five becomes 4.
void DeleteKeyEvent(TSorData& trace, int32_t i)
{
  TSorBlockKeyEvents& k = *trace.KeyEvents;
  if (i <= 0 || k.Events.Count() == 0)
    return;
  i = std::min(i, k.Events.Count() - 1);
  if (IsEndEvent(*k.Events.At(i)))
    return;
  RemoveEvent(trace, i);
  // The event that followed now sits at i and its section reaches further back, so its slope must
  // be computed again. If the last event went, i equals TNKE and nothing is left to update.
  if (i > 0 && i < k.TNKE)
    CalcEventSlope(trace, *k.Events.At(i));
}

int32_t ReduceToLinkEvents(TSorData& trace)
{
  TSorBlockKeyEvents& k = *trace.KeyEvents;
  // Removing always at index 1 pulls the next event forward. First, A, B, End, X becomes First,
  // End, X; without an end event only the first and the last remain.
  while (k.Events.Count() > 2 && !IsEndEvent(*k.Events.At(1))) {
    RemoveEvent(trace, 1);
    if (k.Events.Count() > 1)
      CalcEventSlope(trace, *k.Events.At(1));
  }
  return 1;
}

// Empties the key events only; the index-keyed blocks keep their entries.
void ClearKeyEvents(TSorData& trace)
{
  TSorBlockKeyEvents& k = *trace.KeyEvents;
  for (int32_t n = k.TNKE; n > 0 && k.Events.Count() > 0; --n)
    k.Events.Delete(0);
  k.TNKE = 0;
}

// Compares addresses, not contents, so an equal copy of an event is not found and gives -1.
int32_t FindKeyEvent(const TSorData& trace, const TSorBlockKeyEvents1E* event)
{
  const TSorBlockKeyEvents& k = *trace.KeyEvents;
  for (int32_t i = 0; i < k.Events.Count(); ++i)
    if (k.Events.At(i) == event)
      return i;
  return -1;
}

int32_t HasMeasuredSections(const TSorData& trace)
{
  const TSorBlockKeyEvents& k = *trace.KeyEvents;
  const int32_t n = k.Events.Count();
  if (n < 2)
    return 0;
  if (n > 2)
    return 1;
  // With just two events there is a section only if their facing markers differ. ML2 = ML3 = 500
  // on the first and ML0 = ML1 = 500 on the second give 0.
  const TSorBlockKeyEvents1E& a = *k.Events.At(0);
  const TSorBlockKeyEvents1E& b = *k.Events.At(1);
  const bool same = a.ML2 == a.ML3 && a.ML3 == b.ML0 && b.ML0 == b.ML1;
  return same ? 0 : 1;
}

int32_t CalcMakerEventLoss(const TSorData& trace, TSorBlockZRVEvents1E& event)
{
  double loss;
  if (!event.LMT.Equals("LS")) {
    loss = trace.LevelAtTime(event.ML0, true) - trace.LevelAtTime(event.ML1, true);
  } else {
    // The loss is the fall of the fitted line over the span. A slope of -0.0001 per time unit over
    // 5000 units gives (0 - 5000) * -0.0001 = 0.5, stored as 500.
    double s = 0, b = 0;
    FitLine(trace, event.ML0, event.ML1, s, b);
    loss = (static_cast<double>(event.ML0) - event.ML1) * s;
  }
  const double v = loss * 1000;
  // Held to the 16-bit field.
  event.EL = static_cast<int16_t>(v >= INT16_MAX ? INT16_MAX : v <= INT16_MIN ? INT16_MIN : v);
  return 0;
}

// A nonzero result means the event was not taken and the caller must free it, as
// BuildSectionEvents does. An ML0 of zero skips the range test.
int32_t InsertMakerEvent(TSorData& trace, TSorBlockZRVEvents1E* event)
{
  if (event == nullptr)
    return 1;
  if (event->ML0 != 0 && OutsideTrace(trace, event->ML0, event->ML0))
    return 1;
  TSorBlockZRVEvents& z = *trace.ZRVEvents;
  int32_t i = 0;
  while (i < z.Events.Count() && z.Events.At(i)->ML0 <= event->ML0)
    ++i;
  CalcMakerEventLoss(trace, *event);
  z.Events.Insert(i, event);
  z.TNE = static_cast<uint16_t>(z.Events.Count());
  return 0;
}

// Replaces all marker events with one per key event after the first. The type LS must be set
// before insertion, because the loss calculation there picks the line fit by it.
void BuildSectionEvents(TSorData& trace)
{
  TSorBlockZRVEvents& z = *trace.ZRVEvents;
  z.Events.Clear();
  z.TNE = 0;
  const TSorBlockKeyEvents& k = *trace.KeyEvents;
  for (int32_t i = 1; i < k.Events.Count(); ++i) {
    auto* s = new TSorBlockZRVEvents1E();
    s->ML0 = k.Events.At(i)->ML0;
    s->ML1 = k.Events.At(i)->ML1;
    s->LMT = "LS";
    s->EC = "DU9999";
    if (InsertMakerEvent(trace, s) != 0)
      delete s;
  }
}

namespace {

// A time of the base trace in the trace's time scale.
double ConvertTime(const TSorData& base, const TSorData& trace, double x)
{
  // GI is stored times 100000, so 146800 stands for 1.468. The base offset comes off before the
  // conversion to distance and the trace's own offset goes on after it.
  const double gb = base.FixedParameters->GI * 1e-5;
  const double gt = trace.FixedParameters->GI * 1e-5;
  const double km = SorDistance::KmOfTimeFolded(x - base.GeneralParameters->UO, gb);
  return SorDistance::TimeOfKm(km, gt) + trace.GeneralParameters->UO;
}

// Whole centimetres, cut off rather than rounded, so that two distances within the same centimetre
// compare as equal.
int64_t Dist5(double km) { return static_cast<int64_t>(km * 100000); }

}  // namespace

void CopyEvents(TSorData& trace, const TSorData& base)
{
  TSorBlockKeyEvents& k = *trace.KeyEvents;
  k.Events.Clear();
  k.TNKE = 0;
  if (trace.RFTSParameters && base.RFTSParameters)
    trace.RFTSParameters->Assign(base.RFTSParameters.get());
  // Must follow the assignment above, so that InsertLinks starts from empty per-event entries in
  // the loop.
  ClearLinks(trace);
  const double t0 = trace.PointToTime(0);
  const double tEnd = trace.GetEndTime();
  const int64_t first = Dist5(trace.PointToDistance(0));
  const int64_t last = Dist5(trace.TimeToDistance(tEnd));
  const TSorBlockKeyEvents& bk = *base.KeyEvents;
  for (int32_t b = 0; b < bk.Events.Count(); ++b) {
    const TSorBlockKeyEvents1E& src = *bk.Events.At(b);
    const int64_t d = Dist5(base.TimeToDistance(src.EPT));
    // The first event is kept even outside the range; its times are then held to the trace by the
    // limits below.
    if (b > 0 && (d < first || d > last))
      continue;
    auto* e = new TSorBlockKeyEvents1E();
    e->Assign(&src);
    // Adds one half before cutting, so 1234.6 becomes 1235, then holds the marker between the
    // first point and the end time.
    const auto marker = [&](int32_t x) {
      const double v = static_cast<double>(static_cast<int64_t>(ConvertTime(base, trace, x) + 0.5));
      return static_cast<int32_t>(std::clamp(v, t0, tEnd));
    };
    e->ML0 = marker(src.ML0);
    e->ML1 = marker(src.ML1);
    e->ML2 = marker(src.ML2);
    e->ML3 = marker(src.ML3);
    e->ML4 = 0;
    e->EPT = static_cast<int32_t>(
        std::max(static_cast<double>(static_cast<int64_t>(ConvertTime(base, trace, src.EPT) + 0.5)), t0));
    e->EN = static_cast<int16_t>(k.TNKE + 1);
    k.Events.Add(e);
    // The count must be right before InsertLinks, which takes TNKE - 1 as the index of the event
    // just added. Reflectance and loss are computed from this trace's levels.
    SetCount(k);
    CalcEventReflectance(trace, *e);
    CalcEventLoss(trace, *e);
    if (IsEndEvent(*e))
      RecalcEndEvent(trace, *e);
    k.Renumber();
    InsertLinks(trace, k.TNKE - 1);
  }
  if (trace.RFTSParameters && base.RFTSParameters)
    trace.RFTSParameters->Assign(base.RFTSParameters.get());
  if (trace.ZRVEvents) {
    TSorBlockZRVEvents& z = *trace.ZRVEvents;
    z.Events.Clear();
    z.TNE = 0;
    if (base.ZRVEvents) {
      for (int32_t i = 0; i < base.ZRVEvents->Events.Count(); ++i) {
        const TSorBlockZRVEvents1E& src = *base.ZRVEvents->Events.At(i);
        bool outside = false;
        // One marker outside the range drops the whole event; a marker of zero is not tested.
        for (int32_t m : {src.ML0, src.ML1, src.ML2})
          if (m != 0) {
            const int64_t d = Dist5(base.TimeToDistance(m));
            outside = outside || d < first || d > last;
          }
        if (outside)
          continue;
        auto* s = new TSorBlockZRVEvents1E();
        s->Assign(&src);
        // Pads the code to six characters, sets the second to T and cuts the rest: "DU9999"
        // becomes "DT9999".
        char code[8] = {};
        std::snprintf(code, sizeof code, "%-6s", s->EC.c_str());
        code[1] = 'T';
        code[6] = 0;
        s->EC = code;
        s->ML0 = TruncHeld(ConvertTime(base, trace, src.ML0));
        s->ML1 = TruncHeld(ConvertTime(base, trace, src.ML1));
        s->ML2 = TruncHeld(ConvertTime(base, trace, src.ML2));
        CalcMakerEventLoss(trace, *s);
        z.Events.Add(s);
        z.TNE = static_cast<uint16_t>(z.Events.Count());
      }
    }
  }
  if (trace.LinkParameters && base.LinkParameters)
    trace.LinkParameters->Assign(base.LinkParameters.get());
}
