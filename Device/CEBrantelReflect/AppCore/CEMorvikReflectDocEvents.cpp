// The document's changes to the events of the active trace: each is made
// on the trace's events view and told to the observers.
#include "appcore/CEMorvikReflectDoc.h"
#include "appcore/EventsView.h"
#include "devui/FatalAssertion.h"

namespace {

constexpr const char* kAssertSource = "CEMorvikReflectDoc";

CEventsView& ActiveEventsView(CRefList& list)
{
  CRef& ref = list.GetActiveRef();
  FATAL_ASSERT_TEXT(ref.eventsViewFactory.get(), "eventsViewFactory.get()");
  return ref.eventsViewFactory->GetEventsView();
}

}  // namespace

int CCEMorvikReflectDoc::AddEvent(const KeyEventRecord& record)
{
  if (!refsList.HasVisibleRefs())
    return -1;
  const int index = ActiveEventsView(refsList).AddEvent(record);
  NotifyObservers(DocChangeEvents);
  return index;
}

int CCEMorvikReflectDoc::AddCalculatedEvent(const KeyEventRecord& record, double fromKm, double toKm)
{
  if (!refsList.HasVisibleRefs())
    return -1;
  const int index = ActiveEventsView(refsList).AddCalculatedEvent(record, fromKm, toKm);
  NotifyObservers(DocChangeEvents);
  return index;
}

bool CCEMorvikReflectDoc::DeleteEvent(int index)
{
  if (!refsList.HasVisibleRefs())
    return false;
  CEventsView& events = ActiveEventsView(refsList);
  FATAL_ASSERT_TEXT(index < events.GetEventsNum(), "pos < eventsView.GetEventsNum()");
  // The first event and the fibre's end stay.
  if (index <= 0 || events.IsTerminalEvent(index))
    return false;
  events.DeleteEvent(index);
  NotifyObservers(DocChangeEvents);
  return true;
}
