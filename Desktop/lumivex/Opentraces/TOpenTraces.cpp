/*
 * Holds the state the forms share and passes changes between them. News for the forms goes to the
 * listeners through Tell, while chosen events and edits go straight to the shown window.
 * Listeners, trace and window are borrowed pointers, so a form unsubscribes and a window calls
 * ForgetWindow before it is destroyed.
 */
#include "TOpenTraces.h"

#include <algorithm>

#include "Opentraces/TEventFilter.h"
#include "Opentraces/TRef.h"

TOpenTraces::TOpenTraces()
    : buffer_(std::make_unique<TRef>()), template_(std::make_unique<TRef>()), thermoTemplate_(std::make_unique<TRef>())
{
  // A new TRef starts with Empty at 0, so the mark is set here; Assign takes it off again.
  for (TRef* store : {buffer_.get(), template_.get(), thermoTemplate_.get()})
    store->Empty = 1;
}

TOpenTraces::~TOpenTraces() = default;

void TOpenTraces::ReleaseStores()
{
  buffer_.reset();
  template_.reset();
  thermoTemplate_.reset();
}

void TOpenTraces::Subscribe(TListener* listener)
{
  if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
    listeners_.push_back(listener);
}

void TOpenTraces::Unsubscribe(TListener* listener)
{
  listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

template <typename Call>
void TOpenTraces::Tell(Call call)
{
  // A listener may unsubscribe while it is told.
  const std::vector<TListener*> listeners = listeners_;
  // The copy keeps the loop valid while listeners_ changes. The search skips a listener removed
  // meanwhile; one added meanwhile waits for the next call.
  for (TListener* listener : listeners)
    if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end())
      call(*listener);
}

void TOpenTraces::ShowTrace(TRef* trace, TShownTraceWindow* window)
{
  // Set before the listeners are told, so they already read the new trace and window.
  shownTrace_ = trace;
  shownWindow_ = trace != nullptr ? window : nullptr;
  Tell([trace](TListener& l) { l.TraceShown(trace); });
}

void TOpenTraces::ForgetWindow(const TShownTraceWindow* window)
{
  if (window != nullptr && shownWindow_ == window)
    ShowTrace(nullptr, nullptr);
}

void TOpenTraces::RequestEvent(int traceEvent)
{
  Tell([traceEvent](TListener& l) { l.EventRequested(traceEvent); });
}

void TOpenTraces::ChooseEvent(int traceEvent, bool moveMarkers)
{
  if (shownWindow_ != nullptr && shownTrace_ != nullptr)
    shownWindow_->SelectEvent(traceEvent, moveMarkers);
}

void TOpenTraces::EventsEdited()
{
  if (shownWindow_ != nullptr)
    shownWindow_->MarkModified();
}

int TOpenTraces::SelectedEvent() const
{
  if (shownTrace_ == nullptr || selectedRow_ < 0 || !shownTrace_->EventFilter)
    return -1;
  const TEventFilter& filter = *shownTrace_->EventFilter;
  // The row may outlast the list it was chosen in: row 5 with four events shown gives -1.
  return selectedRow_ < filter.GetCount() ? filter.GetEventIndex(selectedRow_) : -1;
}

void TOpenTraces::SetTableShown(bool shown)
{
  tableShown_ = shown;
  Tell([shown](TListener& l) { l.TableShownChanged(shown); });
}
