// The open traces as the trace windows and the event table share them: the
// trace stores of the copy, paste and template commands, the trace the
// table lists (the active window's current trace) with its window, the
// event selected in the table, and whether the table is shown. The forms
// subscribe to its changes instead of reaching each other.
#pragma once

#include <memory>
#include <vector>

class TRef;
class TTemperatureController;

// The window whose trace the table lists: it hears the event chosen in the
// table and edits made there, and judges the temperatures of a temperature
// trace (null when it does not).
class TShownTraceWindow {
public:
  virtual ~TShownTraceWindow() = default;
  virtual void SelectEvent(int traceEvent, bool moveMarkers) = 0;
  virtual void MarkModified() = 0;
  virtual TTemperatureController* TemperatureController() const = 0;
};

class TOpenTraces {
public:
  // A form that follows the model; what it does not follow it leaves as is.
  class TListener {
  public:
    virtual ~TListener() = default;
    // The shown trace was set (again: its events may have changed).
    virtual void TraceShown(TRef*) {}
    // An event of the shown trace is to be selected (-1: none).
    virtual void EventRequested(int) {}
    virtual void TableShownChanged(bool) {}
  };

  TOpenTraces();
  ~TOpenTraces();
  TOpenTraces(const TOpenTraces&) = delete;
  TOpenTraces& operator=(const TOpenTraces&) = delete;

  void Subscribe(TListener* listener);
  void Unsubscribe(TListener* listener);

  // The trace buffer (what Copy fills and Paste reads), the template and
  // the temperature template; each empty at first, emptied only by its
  // clear command.
  TRef* Buffer() const { return buffer_.get(); }
  TRef* Template() const { return template_.get(); }
  TRef* ThermoTemplate() const { return thermoTemplate_.get(); }
  // The stores freed before the modules whose code their traces may call;
  // null from then on.
  void ReleaseStores();
  // The trace of a window's list that the quick paste copies.
  int IndexedCopyIndex = 0;
  // The measurement's zero correction, switched by a trace window command.
  bool CorrectZero = false;

  // Every call tells the listeners, a repeated trace too.
  void ShowTrace(TRef* trace, TShownTraceWindow* window);
  // A window that closes: nothing is shown when its trace was.
  void ForgetWindow(const TShownTraceWindow* window);
  TRef* ShownTrace() const { return shownTrace_; }
  TShownTraceWindow* ShownWindow() const { return shownWindow_; }

  // Asks the listeners to select the shown trace's event traceEvent.
  void RequestEvent(int traceEvent);
  // The event chosen in the table goes to the shown trace's window.
  void ChooseEvent(int traceEvent, bool moveMarkers);
  // The shown trace's events were edited in the table.
  void EventsEdited();
  // The row of the shown trace's event list that is selected (an index
  // among the events the filter shows, -1 none), as the table has it.
  void SetSelectedRow(int shownIndex) { selectedRow_ = shownIndex; }
  int SelectedRow() const { return selectedRow_; }
  // The selected event as an index into the shown trace's events; -1 with
  // no trace or no selection.
  int SelectedEvent() const;

  bool TableShown() const { return tableShown_; }
  void SetTableShown(bool shown);

private:
  template <typename Call>
  void Tell(Call call);

  std::unique_ptr<TRef> buffer_;
  std::unique_ptr<TRef> template_;
  std::unique_ptr<TRef> thermoTemplate_;
  TRef* shownTrace_ = nullptr;
  TShownTraceWindow* shownWindow_ = nullptr;
  int selectedRow_ = -1;
  bool tableShown_ = true;
  std::vector<TListener*> listeners_;
};
