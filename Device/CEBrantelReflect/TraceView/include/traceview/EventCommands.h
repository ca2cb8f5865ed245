// The trace view's commands on the events of the active trace: create
// from the markers, delete the table's selected row, and move with the
// move-event dialog. They read the view (plot, markers, table), change the
// events through the document, and the document tells its observers.
#pragma once

#include <afxwin.h>

#include <optional>

class CCEMorvikReflectDoc;
class CEventEditingView;

class CEventCommands {
public:
  CEventCommands(CCEMorvikReflectDoc& document, CEventEditingView& view) : document(document), view(view) {}

  // Nothing while no trace is visible. AddEvent gives the new event's index
  // or -1; a mark outside the trace's start..end, or where the trace has an
  // event already, is refused with a message.
  int AddEvent();
  void DeleteSelectedEvent();
  void EditActiveEvent();
  // The end of a move started by EditActiveEvent.
  void RefreshEventsPanel();

private:
  // The message that refuses a new mark at the distance, none when it is
  // taken.
  std::optional<UINT> RefusalOfMark(double km) const;
  bool AcceptsMarkAt(double km) const;

  CCEMorvikReflectDoc& document;
  CEventEditingView& view;
};
