/*
 * Carries out the user's event commands on the active trace: adding an event at the markers,
 * deleting or editing the row selected in the table, and bringing the panel back to its list.
 * Adding reads marker positions from the plot, refuses unsuitable places and hands a fresh record
 * to the document. Editing puts the markers on the event and opens the move dialog with limits for
 * each marker. Editing also turns some keys off, and RefreshEventsPanel turns them on again.
 * Markers count in units of 1e-5 km, while records and limits are in km.
 */
#include "traceview/EventCommands.h"

#include <algorithm>
#include <cmath>

#include "appcore/CEMorvikReflectDoc.h"
#include "appcore/EventsView.h"
#include "appcore/TraceEditPrompts.h"
#include "appcore/TraceViewResources.h"
#include "devui/FatalAssertion.h"
#include "devui/StringUtils.h"
#include "sor/TSorData.h"
#include "traceview/EventEditingView.h"
#include "traceview/EventMarks.h"
#include "traceview/EventsTable.h"
#include "traceview/Marker.h"
#include "traceview/MarkersSet.h"
#include "traceview/MoveEventDialog.h"
#include "traceview/TracePlotCtrl.h"

namespace {

// The fatal messages keep naming the document, where these commands began.
constexpr const char* kAssertSource = "CEMorvikReflectDoc";
constexpr int kRegimeSplice = 3;
constexpr int kRegimeTable = 11;
constexpr int kRegimeLsa = 2;
// The calculated event keeps this far inside the visible window (km).
constexpr double kWindowMargin = 0.1;

CTracePlotCtrl& Plot(CEventEditingView& view)
{
  // A command cannot work without a plot, so its absence is fatal and not a quiet refusal.
  CTracePlotCtrl* plot = view.FindTracePlot();
  FATAL_ASSERT_TEXT(plot, "tracePlotCtrl");
  return *plot;
}

// A new event as the user marks it: no attenuation yet, no loss, code to be
// set by the recalculation.
KeyEventRecord NewEventRecord(double position, const double (&locations)[4])
{
  KeyEventRecord record;
  record.position = position;
  std::copy(std::begin(locations), std::end(locations), record.ML);
  // The four given locations fill ML[0] to ML[3]; the fifth starts at zero.
  record.ML[4] = 0.0;
  record.attenuation = -999.0;
  record.loss = 0.0;
  record.reflectance = 0.0;
  record.code = "0A9999";
  record.technique = "??";
  record.comment = " ";
  return record;
}

// The marker must exist, as it is dereferenced at once. A position of 1250000 gives 12.5 km.
double MarkerKm(CTracePlotCtrl& plot, int marker) { return plot.Markers().GetMarker(marker)->position * 1e-5; }

// Gives -1 when no row is selected.
int FirstSelectedRow(CEventsTable& table) { return table.List().GetNextItem(-1, LVNI_SELECTED); }

// Distance (km) of the time just after the trace's last point.
double TraceEndDistance(const TSorData& data)
{
  const TSorBlockFixedParameters& fixed = *data.FixedParameters;
  return data.TimeToDistance(fixed.PointToTime(fixed.GetPointsCount()));
}

// Distance (km) between two neighbouring points of the trace.
double PointSpacing(const TSorData& data)
{
  const TSorBlockFixedParameters& fixed = *data.FixedParameters;
  return data.TimeToDistance(fixed.PointToTime(1)) - data.TimeToDistance(fixed.PointToTime(0));
}

}  // namespace

// Returns the string id of the message that explains the refusal, or nothing when the mark may be
// set. Both 0 km and the end distance itself are accepted.
std::optional<UINT> CEventCommands::RefusalOfMark(double km) const
{
  CRef& ref = document.refsList.GetActiveRef();
  const TSorData& data = *ref.Data;
  // A mark before the fibre's start or past the trace's end has no points
  // to be measured on, and would be saved at a time outside the trace.
  if (km < 0.0 || km > TraceEndDistance(data))
    return IDS_MARK_OUTSIDE_TRACE;
  FATAL_ASSERT_TEXT(ref.eventsViewFactory.get(), "eventsViewFactory.get()");
  const CEventsView& events = ref.eventsViewFactory->GetEventsView();
  // Closer than half a point spacing counts as the same place. With points 0.004 km apart, an
  // event at 10.000 km refuses a mark at 10.001 km and accepts one at 10.003 km.
  const double closest = PointSpacing(data) / 2;
  for (int i = 0; i < events.GetEventsNum(); ++i)
    if (std::fabs(events.GetEvent(i).position - km) < closest)
      return IDS_MARK_ALREADY_THERE;
  return std::nullopt;
}

// Tells the user the reason for a refusal, so callers only have to give up.
bool CEventCommands::AcceptsMarkAt(double km) const
{
  const std::optional<UINT> refusal = RefusalOfMark(km);
  if (refusal)
    GetTraceEditPrompts().showMessage(LoadResourceString(*refusal), CString());
  return !refusal;
}

// Returns the document's result for the new event, or -1 when there is no visible trace, the place
// is refused or no marker is active. The plot's regime decides how the markers are read, and a
// regime without a case here is fatal.
int CEventCommands::AddEvent()
{
  if (!document.refsList.HasVisibleRefs())
    return -1;
  CTracePlotCtrl& plot = Plot(view);
  switch (plot.GetRegime()) {
  case kRegimeSplice: {
    // The centre marker gives the event's place, and the other four become ML[0] to ML[3] in this
    // order.
    const double locations[4] = {MarkerKm(plot, CTracePlotCtrl::MarkerOuterLeft),
                                 MarkerKm(plot, CTracePlotCtrl::MarkerA), MarkerKm(plot, CTracePlotCtrl::MarkerB),
                                 MarkerKm(plot, CTracePlotCtrl::MarkerOuterRight)};
    const double at = MarkerKm(plot, CTracePlotCtrl::MarkerCentre);
    if (!AcceptsMarkAt(at))
      return -1;
    return document.AddEvent(NewEventRecord(at, locations));
  }
  case kRegimeTable: {
    // With every marker moving together there is no one place to mark.
    const CMarker* active = plot.Markers().GetActiveMarker();
    if (active == nullptr)
      return -1;
    const double at = active->position * 1e-5;
    if (!AcceptsMarkAt(at))
      return -1;
    // One marker gives no separate locations, so all four start at the event itself.
    const double locations[4] = {at, at, at, at};
    // A window from 0 to 2000000 plot units gives a calculation range of 0.1 to 19.9 km.
    const double from = plot.View().windowLeft * 1e-5 + kWindowMargin;
    const double to = plot.View().windowRight * 1e-5 - kWindowMargin;
    return document.AddCalculatedEvent(NewEventRecord(at, locations), from, to);
  }
  default:
    FATAL_ASSERT_TEXT(false, "false && \"Unrecheable code\"");
  }
  return -1;
}

void CEventCommands::DeleteSelectedEvent()
{
  if (!document.refsList.HasVisibleRefs())
    return;
  CEventsTable* table = view.FindEventsPanel();
  FATAL_ASSERT_TEXT(table, "eventsTable");
  CTracePlotCtrl& plot = Plot(view);
  const int pos = FirstSelectedRow(*table);
  // Deleting row 3 makes event 2 active. Deleting row 0 passes -1, the value the marks hold when
  // no event is active.
  if (document.DeleteEvent(pos))
    plot.EventMarks().SetActiveEvent(pos - 1);
}

void CEventCommands::EditActiveEvent()
{
  if (!document.refsList.HasVisibleRefs())
    return;
  CEventsTable* table = view.FindEventsPanel();
  // Leaving here, before the plot is touched, keeps its regime and marker mode as they were.
  if (table == nullptr || FirstSelectedRow(*table) < 0)
    return;
  CTracePlotCtrl& plot = Plot(view);
  CRef& ref = document.refsList.GetActiveRef();
  FATAL_ASSERT_TEXT(ref.eventsViewFactory.get(), "eventsView");
  CEventsView& events = ref.eventsViewFactory->GetEventsView();

  view.UpdateModeKeys();
  plot.SetRegime(kRegimeLsa);
  plot.SetMarkersMode(CTracePlotCtrl::ModeMarkers);

  // The row number serves directly as the event index, because the table fills row i from event i.
  const int index = FirstSelectedRow(*table);
  FATAL_ASSERT_TEXT(index < events.GetEventsNum(), "pos < eventsView.GetEventsNum()");
  plot.SetMarkersToEvent(index);
  const bool terminal = events.IsTerminalEvent(index);
  const TSorData& data = *ref.Data;
  const double endKm = TraceEndDistance(data);
  // For a terminal event, marker B goes to the trace's end and the outer right marker one unit
  // before it: 2000000 and 1999999 for an end at 20 km. The limits below are read from the
  // markers, so this has to come first.
  if (terminal) {
    plot.Markers().GetMarker(CTracePlotCtrl::MarkerB)->SetPosition(CTracePlotCtrl::ToPlotUnits(endKm * 100000.0));
    plot.Markers()
        .GetMarker(CTracePlotCtrl::MarkerOuterRight)
        ->SetPosition(CTracePlotCtrl::ToPlotUnits(endKm * 100000.0 - 1.0));
  }
  // These keys stay off until RefreshEventsPanel turns them on.
  view.EnableEventMoveLockedKeys(false);

  // An event may move up to the next event, the last one up to the end of
  // the trace.
  const double rightLimit =
      index + 1 < events.GetEventsNum() && !terminal ? events.GetEvent(index + 1).position : endKm;
  CMoveEventDialog::MarkerRecords records;
  // Each marker gets its neighbours as limits: marker 2 lies between markers 1 and 3. Marker 0 is
  // bounded below by 0 km and marker 4 above by rightLimit.
  for (int m = 0; m < 5; ++m) {
    CMoveEventDialog::MarkerRecord& record = records[static_cast<size_t>(m)];
    record.distance = MarkerKm(plot, m);
    record.lowerLimit = m > 0 ? MarkerKm(plot, m - 1) : 0.0;
    record.upperLimit = m < 4 ? MarkerKm(plot, m + 1) : rightLimit;
    record.extra = rightLimit;
  }
  CMoveEventDialog* dialog = view.FindMoveEventDialog();
  FATAL_ASSERT_TEXT(dialog, "m_moveEvDlg");
  dialog->Setup(records, terminal, index == 0, index);
  dialog->ShowWindow(SW_SHOW);
  dialog->SetFocus();
  dialog->UpdateActiveMarker();
}

// Ends an edit: the keys work again and the plot returns from marker mode to event mode before the
// panel is refilled.
void CEventCommands::RefreshEventsPanel()
{
  view.EnableEventMoveLockedKeys(true);
  Plot(view).SetMarkersMode(CTracePlotCtrl::ModeEvents);
  FATAL_ASSERT_TEXT(view.FindEventsPanel(), "eventsPanel");
  view.RefillEventsPanel();
}
