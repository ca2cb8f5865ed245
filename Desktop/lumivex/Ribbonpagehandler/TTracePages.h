// The main window's objects that serve the trace windows: the ribbon's
// trace page handlers, the docked event table and the trace shift form.
#pragma once

#include <memory>

#include "Sd_analysispagehandler/TAnalysisPageHandler.h"
#include "Sd_eventmarkerspagehandler/TEventMarkersPageHandler.h"
#include "Sd_mode2markerspagehandler/TMode2MarkersPageHandler.h"
#include "Sd_modeorlpagehandler/TModeORLPageHandler.h"
#include "Sd_tracepagehandler/TTraceInfoPageHandler.h"

class TfrmEventsTable;
class TfrmRefShift;

struct TTracePages {
  TEventMarkersPageHandler EventMarkers;
  TMode2MarkersPageHandler TwoMarkers;
  TModeORLPageHandler Orl;
  TAnalysisPageHandler Analysis;
  TTraceInfoPageHandler TraceInfo;
  TfrmEventsTable* EventsTable = nullptr;  // owned by the main window
  TfrmRefShift* RefShift = nullptr;        // owned by the main window

  // The handler of a ribbon tab; null for the tabs served elsewhere.
  TRibbonPageHandler* ForTab(int tab);
};
