// The trace view's commands on the events of the active trace: create
// from the markers, delete the table's selected row, and move with the
// move-event dialog. They read the view (plot, markers, table), change the
// events through the document, and the document tells its observers.
#pragma once

class CCEMorvikReflectDoc;
class CEventEditingView;

class CEventCommands {
public:
  CEventCommands(CCEMorvikReflectDoc& document, CEventEditingView& view) : document(document), view(view) {}

  // Nothing while no trace is visible. AddEvent gives the new event's index
  // or -1.
  int AddEvent();
  void DeleteSelectedEvent();
  void EditActiveEvent();
  // The end of a move started by EditActiveEvent.
  void RefreshEventsPanel();

private:
  CCEMorvikReflectDoc& document;
  CEventEditingView& view;
};
