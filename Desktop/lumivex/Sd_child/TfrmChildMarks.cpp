// The trace window's event selection, its event marks inserted and deleted
// at the markers, and the binding of the event table.
#include <cmath>

#include "EventEditing.h"
#include "Opentraces/TEventFilter.h"
#include "Opentraces/TRef.h"
#include "Opentraces/TRefList.h"
#include "Opentraces/TTraceWindowHost.h"
#include "TEventMarkersPageHandler.h"
#include "TfrmChild.h"
#include "analysis/EventEnd.h"
#include "analysis/EventTable.h"
#include "sor/SorDistance.h"
#include "sor/TSorBlockFixedParameters.h"
#include "sor/TSorBlockGeneralParameters.h"
#include "sor/TSorBlockKeyEvents.h"
#include "sor/TSorBlockZRVEvents.h"
#include "sor/TSorData.h"

namespace {

// Light speed per group index times the time unit: km per 100 ps.
double KmPerTime(const TSorData& d) { return SorDistance::KmPerTime(SorDistance::GroupIndex(d.FixedParameters->GI)); }

// Time (100 ps) of a marker position, truncated toward zero.
int32_t MarkerTime(const TSorData& d, long position)
{
  // Positions count in 1e-5 km, so 100000 is one kilometre. The distance is divided by the km per
  // time unit and then moved by UO, the time of position 0. The lambda pos in SelectEvent is the
  // reverse and has to change together with this line.
  return static_cast<int32_t>(std::trunc(position * 1e-5 / KmPerTime(d) + d.GeneralParameters->UO));
}

// Only the second character of the code decides. "1E9999" counts as an end code and "0A9999" does
// not. DeleteMarks asks this so that it keeps such events even when they lie between the markers.
bool IsEndCode(const TSorBlockKeyEvents1E& e)
{
  // A code shorter than two characters gives '\0' here, which matches none of the three letters.
  const char second = e.EC.Length() > 1 ? e.EC.c_str()[1] : '\0';
  return second == 'E' || second == 'D' || second == 'O';
}

}  // namespace

// Selects the zero-based key event in three steps: its mark in the event bar is made active, the
// five markers are moved onto it if asked, and a zoomed view is centred on it. A negative index
// goes straight to the bar and leaves markers and view alone.
void TfrmChild::SelectEvent(int index, bool moveMarkers)
{
  TRefEventBar& bar = RefBox->EventBar;
  if (index < 0) {
    bar.SetActiveMark(index);
    return;
  }
  if (FEventMarkersPage != nullptr)
    FEventMarkersPage->SetCurrentEvent(index);
  bool move = moveMarkers;
  // A visible page that follows events moves the markers even when the caller did not ask for it.
  if (FEventMarkersPage != nullptr && FEventMarkersPage->IsFollowingEvents() && FEventMarkersPage->IsShown())
    move = true;
  int mark = -1;
  for (int i = 0; i < bar.GetMarksCount(); ++i) {
    const TRefEventMark* m = bar.GetMark(i);
    // Marks with a partner are section ends and may carry the same number, so only an unlinked
    // mark stands for a key event.
    if (m->EventNumber == index && m->LinkedMark == -1) {
      mark = i;
      break;
    }
  }
  // An event without a mark leaves the markers where they are. Event 0 is the exception and may
  // move them without one.
  if (mark < 0 && index != 0)
    move = false;
  // While this flag is set RefBoxEventMarkSelected returns at once, so a selection made here does
  // not come back as a new request to the event table.
  FSelectingEvent = true;
  bar.SetActiveMark(mark);
  FSelectingEvent = false;

  TMarkersBox* box = RefBox->MarkersBox;
  const bool zoomed = box->GetXBorderMax() != box->GetXValueMax() || box->GetYBorderMin() != box->GetYValueMin() ||
                      (box->GetXBorderMin() != box->GetXValueMin() && box->GetYBorderMax() != box->GetYValueMax());
  TRef* trace = CurrentRef();
  if (trace == nullptr || !trace->Data->KeyEvents || trace->Data->KeyEvents->Events.Count() == 0)
    return;
  const TSorData& d = *trace->Data;
  const TSorBlockKeyEvents1E& e = *d.KeyEvents->Events.At(index);
  const double k = KmPerTime(d);
  // Reverse of MarkerTime: the time from UO on becomes km and then steps of 1e-5 km, truncated
  // toward zero.
  const auto pos = [&](double t) { return static_cast<long>(std::trunc((t - d.GeneralParameters->UO) * k * 100000)); };
  const double sign = FTemperatureMode == 1 ? -1 : 1;
  // Event 0 is centred on its ML2, each later event on its EPT.
  const double target = index == 0 ? e.ML2 : e.EPT;
  const long m = pos(target);
  const long l = static_cast<long>(std::trunc(d.LevelAtTime(target, true) * sign * 1000));
  if (move) {
    RefBox->SetRegime(rgDamping);
    // Markers 0 to 3 are first parked at the far left and then placed from the right, 4 down to 0.
    // With ascending event times no marker has to pass its right neighbour on the way. InsertMark
    // reads the same five markers back in the rgDamping regime, so both mappings must agree.
    for (int i = 0; i < 4; ++i)
      box->GetMarker(i)->SetPosition(i);
    box->GetMarker(4)->SetPosition(pos(e.ML3));
    box->GetMarker(3)->SetPosition(pos(e.ML2));
    box->GetMarker(2)->SetPosition(pos(e.EPT));
    box->GetMarker(1)->SetPosition(pos(e.ML1));
    box->GetMarker(0)->SetPosition(pos(e.ML0));
    RefreshView(true);
  }
  if (!zoomed)
    return;
  // Both half sizes are taken before a border moves, which keeps the zoom while the view is
  // centred. Borders 2000 and 6000 give 2000, so an event at 9000 is shown from 7000 to 11000.
  const long halfX = (box->GetXBorderMax() - box->GetXBorderMin()) / 2;
  const long halfY = std::labs(box->GetYBorderMax() - box->GetYBorderMin()) / 2;
  box->SetXBorderMin(m - halfX);
  box->SetXBorderMax(m + halfX);
  RefBox->AdjustBordersX();
  // The vertical axis is mirrored within its value range. With values from 0 to 40000 a level of
  // 15000 lies at 25000.
  const long yc = box->GetYValueMax() + box->GetYValueMin() - l;
  box->SetYBorderMin(yc - halfY);
  box->SetYBorderMax(yc + halfY);
  RefBox->AdjustBordersY();
  RefBoxViewAreaChanged(box->GetXBorderMin(), box->GetXBorderMax(), box->GetXValueMin(), box->GetXValueMax(),
                        box->GetYBorderMin(), box->GetYBorderMax(), box->GetYValueMin(), box->GetYValueMax());
  RefBox->Invalidate();
}

// The regime of the box decides what is built: a ZRV event from markers 1 and 3 in rgLength and
// rgApprox, a key event in rgDamping and rgReflection. Other regimes insert nothing.
void TfrmChild::InsertMark()
{
  TRef* trace = CurrentRef();
  if (trace == nullptr || PointCount(trace) <= 0)
    return;
  TSorData& d = *trace->Data;
  TMarkersBox* box = RefBox->MarkersBox;
  const auto t = [&](int marker) { return MarkerTime(d, box->GetMarker(marker)->GetPosition()); };
  const TRefRegime regime = RefBox->GetRegime();
  if (regime == rgLength || regime == rgApprox) {
    auto maker = std::make_unique<TSorBlockZRVEvents1E>();
    maker->EC = regime == rgLength ? "GU9999" : "DU9999";
    maker->LMT = regime == rgLength ? "2P" : "LS";
    maker->ML0 = t(1);
    maker->ML1 = t(3);
    maker->ML2 = 0;
    maker->CMT = " ";
    // The ZRV block is made on first use. A key event, in contrast, is built only when the trace
    // already has its block.
    if (!d.ZRVEvents)
      d.ZRVEvents = std::make_unique<TSorBlockZRVEvents>();
    // Zero means the event was taken over, so the pointer is given up. On any other result the
    // unique_ptr frees it.
    if (InsertMakerEvent(d, maker.get()) == 0)
      maker.release();
  } else if ((regime == rgDamping || regime == rgReflection) && d.KeyEvents) {
    auto event = std::make_unique<TSorBlockKeyEvents1E>();
    const TQdArray<TSorBlockKeyEvents1E>& events = d.KeyEvents->Events;
    if (regime == rgDamping) {
      event->EPT = t(2);
      event->EC = "0A9999";
      event->ML0 = t(0);
      event->ML1 = t(1);
      event->ML2 = t(3);
      event->ML3 = t(4);
      event->ML4 = 0;
    } else {
      // Time that corresponds to 4 km of fibre. ML0 starts this far ahead of the event unless an
      // earlier event cuts it short.
      const double s4 = 4.0 / KmPerTime(d);
      const int32_t uo = d.GeneralParameters->UO;
      event->EC = "1A9999";
      event->EPT = t(1);
      event->ML1 = t(1);
      event->ML0 = static_cast<int32_t>(std::trunc(event->ML1 - s4));
      // The start may not reach into an earlier event. If ML0 came out as 100000 and an event
      // before this one has its ML2 at 130000, ML0 becomes 130000.
      if (events.Count() >= 2)
        for (int i = 0; i < events.Count(); ++i)
          if (events.At(i)->EPT < event->EPT && events.At(i)->ML2 > event->ML0)
            event->ML0 = events.At(i)->ML2;
      const double w = d.GetPulseWidthAtTime(0);
      // The search for the event's end stops 50 pulse widths after EPT, or 75 when the first PWU
      // entry is below 50. A width of 10 gives 500 or 750.
      double limit = event->EPT + 50 * w;
      if (!d.FixedParameters->PWU.empty() && d.FixedParameters->PWU[0] < 50)
        limit += 25 * w;
      event->ML2 = FindEventEnd(d, event->EPT, static_cast<int32_t>(std::trunc(limit)));
      event->ML3 = static_cast<int32_t>(std::trunc(event->ML2 + s4 + uo));
      // ML3 is pulled back to the EPT of the nearest later event, so the right-hand part does not
      // run across it.
      if (events.Count() >= 2)
        for (int i = 0; i < events.Count(); ++i)
          if (events.At(i)->EPT > event->EPT && events.At(i)->EPT < event->ML3)
            event->ML3 = events.At(i)->EPT;
      event->ML4 = t(3);
    }
    event->ACI = static_cast<int16_t>(0xC1A8);
    event->LMT = "??";
    event->CMT = " ";
    // The plain pointer is still needed after release() has emptied the unique_ptr, because EN is
    // read below.
    TSorBlockKeyEvents1E* raw = event.get();
    // A refused event stays ours: it is freed and nothing is selected.
    if (InsertKeyEvent(d, raw) >= 0) {
      event.release();
      trace->EventFilter->Update();
      // EN counts from 1 and the table from 0, so an event with EN 3 is requested as 2.
      if (FHost != nullptr)
        FHost->OpenTraces().RequestEvent(raw->EN - 1);
      SelectEvent(raw->EN - 1, false);
    }
  }
  RebuildEventMarks(true);
  if (FEventMarkersPage != nullptr)
    FEventMarkersPage->SetCurrentEvent(SelectedTableEvent());
  RefBoxMarkerPositionChanged(nullptr, 0);
  FModified = true;
}

void TfrmChild::DeleteMarks()
{
  TRef* trace = CurrentRef();
  if (trace == nullptr || PointCount(trace) <= 0)
    return;
  TSorData& d = *trace->Data;
  TMarkersBox* box = RefBox->MarkersBox;
  const int32_t a = MarkerTime(d, box->GetMarker(1)->GetPosition());
  const int32_t b = MarkerTime(d, box->GetMarker(3)->GetPosition());
  if (d.KeyEvents) {
    // The loop starts at 1, so the first event is never deleted. After a deletion the next event
    // has moved into slot i, and the index advances only past events that stay. The loop relies on
    // DeleteEvent really shortening the list.
    for (int i = 1; i < d.KeyEvents->Events.Count();) {
      const TSorBlockKeyEvents1E& e = *d.KeyEvents->Events.At(i);
      if (a <= e.EPT && e.EPT <= b && !IsEndCode(e))
        DeleteEvent(&d, i, true);
      else
        ++i;
    }
  }
  if (d.ZRVEvents) {
    for (int j = 0; j < d.ZRVEvents->Events.Count();) {
      const TSorBlockZRVEvents1E& e = *d.ZRVEvents->Events.At(j);
      // A section goes only when it lies wholly between the markers. With a = 100 and b = 500 one
      // from 200 to 450 is deleted, while one from 50 to 300 stays.
      if (e.ML0 >= a && e.ML1 <= b)
        DeleteEvent(&d, j, false);
      else
        ++j;
    }
  }
  trace->EventFilter->Update();
  RebuildEventMarks(true);
  RefBoxMarkerPositionChanged(nullptr, 0);
  FModified = true;
}

// Brings table, marks, ranges and trace list in line with changed events. The analysis page calls
// it through its OnChange.
void TfrmChild::RefreshEvents()
{
  ShowInEventTable(CurrentRef());
  RebuildEventMarks(true);
  ApplyRefListRanges();
  UpdateRefListView(false);
}

void TfrmChild::RefBoxMouseDown(TObject*, TMouseButton, TShiftState, int, int)
{
  if (FHost != nullptr)
    FHost->ResetActiveControl();
  RefBox->Activate(true);
}
