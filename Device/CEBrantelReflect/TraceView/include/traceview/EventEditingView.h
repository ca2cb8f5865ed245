// What the event commands need of the main trace view: its plot, events
// panel and move-event dialog, its mode keys, and the two soft keys that
// stay off while an event is moved.
#pragma once

class CEventsTable;
class CMoveEventDialog;
class CTracePlotCtrl;

class CEventEditingView {
public:
  CEventEditingView() = default;
  CEventEditingView(const CEventEditingView&) = delete;
  CEventEditingView& operator=(const CEventEditingView&) = delete;
  virtual ~CEventEditingView() = default;

  // Null while the window lacks them.
  virtual CTracePlotCtrl* FindTracePlot() = 0;
  virtual CEventsTable* FindEventsPanel() = 0;
  virtual CMoveEventDialog* FindMoveEventDialog() = 0;
  virtual void UpdateModeKeys() = 0;
  // The marker-along-the-table and other-functions keys.
  virtual void EnableEventMoveLockedKeys(bool enable) = 0;
  // Redraws the events panel from the active trace.
  virtual void RefillEventsPanel() = 0;
};
