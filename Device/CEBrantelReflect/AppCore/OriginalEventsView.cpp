#include "appcore/OriginalEventsView.h"

#include <algorithm>
#include <memory>

#include "analysis/EventParameters.h"
#include "analysis/EventTable.h"
#include "analysis/LinkTotals.h"
#include "appcore/EventRecalculate.h"
#include "devui/FatalAssertion.h"
#include "sor/TSorData.h"

namespace {

constexpr const char* kAssertSource = "EventsView";
constexpr int32_t kKeepMarkers = 0;

// Where the backscatter fits beside an event begin and end; an event
// without such a window gives its own place.
int32_t LeadOutStart(const TSorBlockKeyEvents1E& event) { return std::max(event.ML2, event.EPT); }
int32_t LeadInEnd(const TSorBlockKeyEvents1E& event)
{
  return event.ML1 > event.ML0 ? std::min(event.ML1, event.EPT) : event.EPT;
}

// The link's end-to-end and return losses of the events as they are now:
// an edit that does not reach the end event would otherwise leave the
// totals of the events before it in the file.
void UpdateLinkTotals(TSorData& data)
{
  CalcEndToEndLoss(data);
  UpdateLinkOrl(data);
}

}  // namespace

bool IsTerminalEventCode(const char* code)
{
  return code != nullptr && code[0] != '\0' && (code[1] == 'E' || code[1] == 'D' || code[1] == 'O');
}

int COriginalEventsView::GetEventsNum() const
{
  FATAL_ASSERT(data_.KeyEvents);
  FATAL_ASSERT(data_.KeyEvents->TNKE >= 0);
  return data_.KeyEvents->TNKE;
}

KeyEventRecord COriginalEventsView::GetEvent(int viewIndex) const
{
  FATAL_ASSERT_TEXT(IsValidEventIndex(viewIndex), "IsValidEventIndex( eventIndex )");
  const TSorBlockKeyEvents1E* event = data_.KeyEvents->Events.At(viewIndex);
  FATAL_ASSERT_TEXT(event->EC.c_str(), "code");
  FATAL_ASSERT_TEXT(event->LMT.c_str(), "technique");
  FATAL_ASSERT_TEXT(event->CMT.c_str(), "comment");
  return ReadKeyEventRecord(data_, *event);
}

void COriginalEventsView::DeleteEvent(int viewIndex)
{
  FATAL_ASSERT_TEXT(IsValidEventIndex(viewIndex), "IsValidEventIndex( eventIndex )");
  if (viewIndex == 0 || IsTerminalEvent(viewIndex))
    return;
  TSorBlockKeyEvents& events = *data_.KeyEvents;
  TSorBlockKeyEvents1E& prev = *events.Events.At(viewIndex - 1);
  const TSorBlockKeyEvents1E& gone = *events.Events.At(viewIndex);
  TSorBlockKeyEvents1E* next = viewIndex + 1 < events.TNKE ? events.Events.At(viewIndex + 1) : nullptr;
  // The two sections beside the event become one again: the neighbours'
  // windows grow back over it, so that the next event's attenuation, both
  // losses and with them the totals come from the whole section, not from
  // the piece the event had cut off.
  prev.ML3 = std::max(prev.ML3, next != nullptr ? LeadInEnd(*next) : gone.ML3);
  if (next != nullptr)
    next->ML0 = std::min(next->ML0, LeadOutStart(prev));
  DeleteKeyEvent(data_, viewIndex);
  RecalcEvent(data_, *events.Events.At(viewIndex - 1), kKeepMarkers);
  if (viewIndex < events.TNKE)
    RecalcEvent(data_, *events.Events.At(viewIndex), kKeepMarkers);
  UpdateLinkTotals(data_);
}

void COriginalEventsView::ModifyEvent(int viewIndex, const KeyEventRecord& record)
{
  FATAL_ASSERT_TEXT(IsValidEventIndex(viewIndex), "IsValidEventIndex( eventIndex )");
  TSorBlockKeyEvents1E& event = *data_.KeyEvents->Events.At(viewIndex);
  KeyEventRecord merged = ReadKeyEventRecord(data_, event);
  merged.position = record.position;
  // The move dialog's code (0M, or 0D for an end) says the event was placed
  // by hand; kept, a moved event would be saved with its old kind.
  merged.code = record.code;
  std::copy(std::begin(record.ML), std::end(record.ML), std::begin(merged.ML));
  const int16_t aci = event.ACI;
  const int32_t er = event.ER;
  const int16_t el = event.EL;
  const int32_t loss = event.ReadLoss;
  WriteKeyEventRecord(data_, merged, event);
  // The values stay as stored until the event is recomputed.
  event.ACI = aci;
  event.ER = er;
  event.EL = el;
  event.ReadLoss = loss;
  RecalcEvent(data_, event, kKeepMarkers);
  UpdateLinkTotals(data_);
}

void COriginalEventsView::ReplaceEvent(int viewIndex, const KeyEventRecord& record)
{
  FATAL_ASSERT_TEXT(IsValidEventIndex(viewIndex), "IsValidEventIndex( eventIndex )");
  TSorBlockKeyEvents1E& event = *data_.KeyEvents->Events.At(viewIndex);
  WriteKeyEventRecord(data_, record, event);
  RecalcEvent(data_, event, kKeepMarkers);
  UpdateLinkTotals(data_);
}

int COriginalEventsView::AddEvent(const KeyEventRecord& record)
{
  auto event = std::make_unique<TSorBlockKeyEvents1E>();
  WriteKeyEventRecord(data_, record, *event);
  const int32_t index = InsertKeyEvent(data_, event.get());
  if (index >= 0)
    event.release();  // the trace took it over
  return index;
}

int COriginalEventsView::FindEventBefore(double position) const
{
  FATAL_ASSERT_TEXT(data_.KeyEvents, "events");
  for (int i = data_.KeyEvents->TNKE - 1; i >= 0; --i)
    if (data_.TimeToDistance(data_.KeyEvents->Events.At(i)->EPT) < position)
      return i;
  return -1;
}

int COriginalEventsView::AddCalculatedEvent(const KeyEventRecord& record, double leftLimit, double rightLimit)
{
  const double p = record.position;
  const int before = FindEventBefore(p);
  TSorBlockKeyEvents& events = *data_.KeyEvents;
  TSorBlockKeyEvents1E* prev = before >= 0 ? events.Events.At(before) : nullptr;
  TSorBlockKeyEvents1E* next = before + 1 < events.TNKE ? events.Events.At(before + 1) : nullptr;
  // The new event's fits stay on the backscatter between its neighbours:
  // from where the previous event's lead-out fit starts, to where the next
  // one's lead-in fit ends. Taken from the events' own places, the fits
  // would run over their reflections and cut the previous event's lead-out
  // down to nothing.
  const double l1 = prev != nullptr ? std::max(leftLimit, data_.TimeToDistance(LeadOutStart(*prev))) : leftLimit;
  const double ml0 = std::min(l1, p);
  const double pulse = data_.FixedParameters->GetPulseWidthAtTime(0);
  const double r0 = p + data_.TimeToDistance(5 * pulse);
  const double r1 = next != nullptr ? std::min(rightLimit, data_.TimeToDistance(LeadInEnd(*next))) : rightLimit;
  const double ml3 = std::max(r0, r1);
  const double ml2 = r0;
  const auto time = [&](double km) { return static_cast<int32_t>(data_.DistanceToTime(km)); };
  if (prev != nullptr) {
    prev->ML2 = std::min(prev->ML2, time(ml0));
    prev->ML3 = std::min(prev->ML3, time(p));
  }
  if (next != nullptr) {
    next->ML0 = std::max(next->ML0, time(ml2));
    next->ML1 = std::max(next->ML1, time(ml3));
  }
  KeyEventRecord calculated = record;
  calculated.ML[0] = ml0;
  calculated.ML[1] = p;
  calculated.ML[2] = ml2;
  calculated.ML[3] = ml3;
  calculated.ML[4] = 0;
  const int index = AddEvent(calculated);
  FATAL_ASSERT_TEXT(RefEventRecalculate(&data_, data_.KeyEvents.get()) == 0,
                    "RefEventRecalculate( &data, data.KeyEvents ) == 0");
  UpdateLinkTotals(data_);
  return index;
}

int COriginalEventsView::ViewToDataIndex(int viewIndex) const
{
  FATAL_ASSERT_TEXT(IsValidEventIndex(viewIndex), "IsValidEventIndex( viewIndex )");
  return viewIndex;
}

bool COriginalEventsView::IsDataIndexInView(int dataIndex) const
{
  FATAL_ASSERT_TEXT(IsValidEventIndex(dataIndex), "IsValidEventIndex( sorBlockIndex )");
  return true;
}

int COriginalEventsView::DataToViewIndex(int dataIndex) const
{
  FATAL_ASSERT_TEXT(IsValidEventIndex(dataIndex), "IsValidEventIndex( sorBlockIndex )");
  return dataIndex;
}

bool COriginalEventsView::IsTerminalEvent(int viewIndex) const
{
  FATAL_ASSERT_TEXT(IsValidEventIndex(viewIndex), "IsValidEventIndex( viewIndex )");
  return IsTerminalEventCode(data_.KeyEvents->Events.At(viewIndex)->EC.c_str());
}
