// The one event table: the shown key events of the trace the open traces
// show (the active trace window's current trace) as alternating event and
// fibre-section rows under two painted title bars; its selection goes to
// the open traces, and from there to the trace's window.
#pragma once

#include <functional>
#include <string>

#include <vcl.h>

#include "Opentraces/TOpenTraces.h"

class TRef;
class TSorData;
class TSorBlockKeyEvents1E;

// What one row shows, as the drawing puts it on the screen.
struct TEventRowTexts {
  enum TKind { Start, Section, Event };
  TKind Kind = Start;
  int Icon = 10;
  int LabelId = 27034;
  std::string Number;     // "k." of a section row
  std::string Values[3];  // the row's three value columns, left to right
};

class TfrmEventsTable : public TFrame, private TOpenTraces::TListener {
public:
  TfrmEventsTable(TComponent* AOwner, TOpenTraces& traces);
  ~TfrmEventsTable() override;

  void Rebuild();
  void LoadStrings();
  void SetImageList(TCustomImageList* images) { FImages = images; }
  void SelectEvent(int shownIndex, bool markersMode);
  void SelectTraceEvent(int traceIndex);
  int GetSelectedTraceEvent();
  void SelectPrevEvent(bool markersMode);
  void SelectNextEvent(bool markersMode);
  void SelectCurrentEvent(bool markersMode);
  void UpdateEvents() { ReloadEvents(); }
  void ReloadEvents();
  void DeleteSelectedEvent() { EventDel(nullptr); }
  void EventDel(TObject* Sender);
  void NotifyModified();
  void CalcColumns();

  static int ItemToEvent(int item) { return (item + 1) / 2; }
  static int EventToItem(int shown) { return 2 * shown; }
  // The texts of list item i of the bound trace; false without a trace or
  // outside the list.
  bool RowTexts(int item, TEventRowTexts& row);
  TRef* Trace() const { return FTrace; }
  UnicodeString Text(int id) const;

  // Whether the ribbon's event-markers page is shown.
  std::function<void(bool& markersMode)> OnGetEventMarkersMode;

  TPaintBox* SectionTitleBar;
  TPaintBox* EventTitleBar;
  TListBox* EventsListBox;

private:
  // What the open traces tell the table.
  void TraceShown(TRef* trace) override;
  void EventRequested(int traceEvent) override { SelectTraceEvent(traceEvent); }
  void TableShownChanged(bool shown) override { SetVisible(shown); }
  // The list's selection as the open traces hold it.
  void PublishSelection();

  struct TColumn {
    int Left = 0;
    int Width = 0;
  };
  bool AskMarkersMode();
  int ShownCount() const;
  int CurrentShown();
  double EventKm(int traceEvent) const;
  void FrameResize(TObject* Sender);
  void EventsListBoxMeasureItem(TWinControl* Control, int Index, int& Height);
  void EventsListBoxDrawItem(TWinControl* Control, int Index, TRect Rect, TOwnerDrawState State);
  void EventsListBoxMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void PaintTitleBar(TPaintBox* bar, const TColumn* columns, const int* ids);

  TOpenTraces& FTraces;
  TRef* FTrace = nullptr;
  TSorData* FData = nullptr;
  TCustomImageList* FImages = nullptr;
  int FTitleHeight = 13;
  int FValueHeight = 13;
  int FLineGap = 3;
  int FRowHeight = 37;
  TColumn FSection[3];
  TColumn FEvent[4];
  double FStartLoss = 0;
  UnicodeString FTexts[12];
};
