// The main window's share of the trace windows: the ribbon's trace page
// handlers with their controls and actions, the docked event table and the
// trace shift form.
#include "Opentraces/TOpenTraces.h"
#include "Ribbonpagehandler/TTracePages.h"
#include "TfrmChild.h"
#include "TfrmEventsTable.h"
#include "TfrmMain.h"
#include "TfrmRefListContainer.h"
#include "TfrmRefShift.h"
#include "Vcl_util/LumivexGlobals.h"
#include "Vcl_util/TStringResource.h"
#include "vcl/RxCtrls.h"

using namespace vcl;

// Connects five ribbon page handlers to controls and actions looked up by name, and shares these
// handlers among the trace windows. CreateTracePages fills them once, so the ribbon's controls and
// actions must exist by then; BindChildPages lends them to a window, and ForgetChildPages makes
// them drop what they hold of a closing one. DestroyTracePages has to run while openTraces_ is
// still alive, because the event table listens to it.
TRibbonPageHandler* TTracePages::ForTab(int tab)
{
  switch (tab) {
  case TfrmMain::tabEventMarkers:
    return &EventMarkers;
  case TfrmMain::tabTwoMarkers:
    return &TwoMarkers;
  case TfrmMain::tabOrl:
    return &Orl;
  case TfrmMain::tabAnalysis:
    return &Analysis;
  case TfrmMain::tabTrace:
    return &TraceInfo;
  // Tabs without a trace page, such as the settings, end here, so callers test for null.
  default:
    return nullptr;
  }
}

namespace {

// Gives null for a missing control as well as for one of another kind.
TRxSpinEdit* Spin(TControl* control) { return dynamic_cast<TRxSpinEdit*>(control); }

}  // namespace

// Looks up the name from the ribbon layout, not the component's own name, to which BuildGroup adds
// a number. An unknown name gives null.
TControl* TfrmMain::ValueControl(const char* name) const
{
  const auto found = valueControls_.find(name);
  return found != valueControls_.end() ? found->second : nullptr;
}

// Chooses actModeD while the approximation line is shown and actModeP otherwise. Entering the page
// and switching the line both come here, so the mode follows the check box.
void TfrmMain::ExecuteAttenuationMode()
{
  const bool lsa = tracePages_ != nullptr && tracePages_->TwoMarkers.IsApproxLineShown();
  if (TCustomAction* action = FindAction(lsa ? "actModeD" : "actModeP"))
    action->Execute();
}

void TfrmMain::CreateTracePages()
{
  tracePages_ = std::make_unique<TTracePages>();
  TTracePages& p = *tracePages_;

  TEventMarkersPageHandler& em = p.EventMarkers;
  // The number is the marker's place from left to right: 0 additional left, 1 left, 2 distance, 3
  // right, 4 additional right. A swapped number would tie an edit to the wrong marker.
  em.BindMarkerEdit(Spin(ValueControl("EventMarkersDistanceEdit")), 2);
  em.BindMarkerEdit(Spin(ValueControl("EventMarkersLeftEdit")), 1);
  em.BindMarkerEdit(Spin(ValueControl("EventMarkersRightEdit")), 3);
  em.BindMarkerEdit(Spin(ValueControl("EventMarkersAdditionalLeftEdit")), 0);
  em.BindMarkerEdit(Spin(ValueControl("EventMarkersAdditionalRightEdit")), 4);
  em.SetActivateAction(FindAction("actActivateEventMarkersMode"));
  em.SetSpliceModeActions(FindAction("actSpliceModeLSA"), FindAction("actSpliceMode2PT"));
  em.SetEditModeAction(FindAction("actEventsEditMode"));
  em.SetPrevNextActions(FindAction("actEventIndexPrev"), FindAction("actEventIndexNext"));
  em.SetSaveAction(FindAction("actSaveEvent"));
  em.SetRestoreAction(FindAction("actRestoreEvent"));
  em.SetInsertMarkAction(FindAction("actModeFix"));
  em.SetDeleteAction(FindAction("actDeleteEvent"));
  em.SetEventTypeActions(FindAction("actEventTypeReflective"), FindAction("actEventTypeNonReflective"));
  em.EventMarkersSpliceDbValue = ValueControl("EventMarkersSpliceDbValue");
  em.EventMarkersReflectanceValue = ValueControl("EventMarkersReflectanceValue");
  em.EventMarkersLeftFLValue = ValueControl("EventMarkersLeftFLValue");
  em.EventMarkersRightFLValue = ValueControl("EventMarkersRightFLValue");
  // The event index has no value control of its own; it is shown as the caption of this group.
  for (TRibbonGroup* group : groups_)
    if (group->Name() == u"EventTableIndex")
      em.EventTableIndex = [group](const UnicodeString& text) {
        // Asked at every idle update: an unchanged caption is left alone.
        if (group->Caption() != text)
          group->SetCaption(text);
      };
  if (StringResource != nullptr)
    em.IndexText = StringResource->GetString(50022);
  em.OnActivatePage = [this] {
    if (TCustomAction* a = FindAction("actModeS"))
      a->Execute();
  };
  // While the page follows the events, the previous and next commands move the selection;
  // otherwise they select the current event instead of moving. The table is fetched inside the
  // handlers because it is created further down.
  em.OnPrevious = [this] {
    TfrmEventsTable* table = tracePages_->EventsTable;
    if (tracePages_->EventMarkers.IsFollowingEvents())
      table->SelectPrevEvent(true);
    else
      table->SelectCurrentEvent(false);
  };
  em.OnNext = [this] {
    TfrmEventsTable* table = tracePages_->EventsTable;
    if (tracePages_->EventMarkers.IsFollowingEvents())
      table->SelectNextEvent(true);
    else
      table->SelectCurrentEvent(true);
  };
  em.OnSave = [this] { tracePages_->EventsTable->UpdateEvents(); };
  em.OnDelete = [this] { tracePages_->EventsTable->DeleteSelectedEvent(); };
  em.OnRestore = [this] { tracePages_->EventsTable->SelectCurrentEvent(true); };
  // Comes after the bindings above, so that it reaches the edits.
  em.ClearEdits();

  TMode2MarkersPageHandler& two = p.TwoMarkers;
  two.TwoMarkersLengthValue = ValueControl("TwoMarkersLengthValue");
  two.TwoMarkersRValue = ValueControl("TwoMarkersRValue");
  two.TwoMarkersRLValue = ValueControl("TwoMarkersRLValue");
  two.TwoMarkersLSADbValue = ValueControl("TwoMarkersLSADbValue");
  two.TwoMarkersLSADbKmValue = ValueControl("TwoMarkersLSADbKmValue");
  two.TwoMarkers2PtDbValue = ValueControl("TwoMarkers2PtDbValue");
  two.TwoMarkers2PtDbKmValue = ValueControl("TwoMarkers2PtDbKmValue");
  two.SetApproxLineAction(FindAction("actTwoMarkersShowApproxLine"));
  two.SetLockAction(FindAction("actEventsMarkersLockMarker"));
  // Switching the approximation line re-runs the mode choice at once, without leaving the page.
  two.OnApproximation = [this](TCustomAction*) { ExecuteAttenuationMode(); };
  two.OnActivate = [this] { ExecuteAttenuationMode(); };

  TModeORLPageHandler& orl = p.Orl;
  orl.OrlLengthLValue = ValueControl("OrlLengthLValue");
  orl.OrlLengthRValue = ValueControl("OrlLengthRValue");
  orl.OrlLengthRLValue = ValueControl("OrlLengthRLValue");
  orl.ORLdBValue = ValueControl("ORLdBValue");
  orl.ORLdBkmValue = ValueControl("ORLdBkmValue");
  orl.ORLReflectanceValue = ValueControl("ORLReflectanceValue");
  orl.OnActivate = [this] {
    if (TCustomAction* a = FindAction("actModeORL"))
      a->Execute();
  };

  TAnalysisPageHandler& an = p.Analysis;
  an.SetEditLT(Spin(ValueControl("EditLT")));
  an.SetEditRT(Spin(ValueControl("EditRT")));
  an.actEditLT = FindAction("actEditLT");
  an.actEditRT = FindAction("actEditRT");
  an.actEventFilter = FindAction("actEventFilter");

  TTraceInfoPageHandler& ti = p.TraceInfo;
  ti.SetRIEdit(Spin(ValueControl("TraceInfoEditRI")));
  ti.SetBCEdit(Spin(ValueControl("TraceInfoEditBC")));
  ti.SetUOEdit(Spin(ValueControl("TraceInfoEditUO")));
  ti.ReflCoeffValue = ValueControl("ReflCoeffValue");
  ti.RefrIndexDistToLeft = ValueControl("RefrIndexDistToLeft");
  ti.RefrIndexDistToRight = ValueControl("RefrIndexDistToRight");
  ti.TraceInfoDateTime = ValueControl("TraceInfoDateTime");
  ti.TraceInfoSupplier = ValueControl("TraceInfoSupplier");
  ti.TraceInfoMFID = ValueControl("TraceInfoMFID");
  ti.TraceInfoActualWL = ValueControl("TraceInfoActualWL");
  ti.TraceInfoDistRange = ValueControl("TraceInfoDistRange");
  ti.TraceInfoResolution = ValueControl("TraceInfoResolution");

  // The one event table, docked at the top of the right panel.
  p.EventsTable = new TfrmEventsTable(this, *openTraces_);
  p.EventsTable->SetParent(EventsTablePanel);
  p.EventsTable->SetAlign(alClient);
  p.EventsTable->SetImageList(EventImageList);
  // Asked for when needed, so the table never works with a mode stored before a tab change.
  p.EventsTable->OnGetEventMarkersMode = [this](bool& mode) { mode = IsEventMarkersPageActive(); };

  p.RefShift = new TfrmRefShift(this);
  // The container keeps a pointer to the form from here on; DestroyTracePages takes it back.
  if (refListContainer_ != nullptr)
    refListContainer_->SetObserver(p.RefShift);
}

// Each window receives pointers to the same handlers, so no window may delete them. Before
// CreateTracePages has run the window stays unbound.
void TfrmMain::BindChildPages(TfrmChild* child)
{
  if (tracePages_ == nullptr || child == nullptr)
    return;
  child->SetEventMarkersPage(&tracePages_->EventMarkers);
  child->SetTraceInfoPage(&tracePages_->TraceInfo);
  child->SetMode2MarkersPage(&tracePages_->TwoMarkers);
  child->SetModeORLPage(&tracePages_->Orl);
  child->SetAnalysisPage(&tracePages_->Analysis);
}

void TfrmMain::ForgetChildPages(TfrmChild* child)
{
  // Windows that close after DestroyTracePages find no handlers and have nothing to reset.
  if (tracePages_ == nullptr)
    return;
  // A closing window's trace and box are forgotten by every page; the
  // window activated next binds its own.
  for (int tab = 0; tab < tabCount; ++tab)
    if (TRibbonPageHandler* page = tracePages_->ForTab(tab))
      page->Reset();
  // The event page also holds trace data given through SetSorData, which is cleared here by its
  // own call so that it does not outlive the trace.
  tracePages_->EventMarkers.SetSorData(nullptr);
  openTraces_->ForgetWindow(child);
}

// The observer is taken off first, then the table is deleted, then the handlers go. The shift form
// is not deleted here, since this window owns it.
void TfrmMain::DestroyTracePages()
{
  if (refListContainer_ != nullptr)
    refListContainer_->SetObserver(nullptr);
  // The table listens to the open traces, which go with this window's
  // members, before the window frees the components it owns.
  if (tracePages_ != nullptr) {
    // In the VCL a component that is deleted directly leaves its owner's list, so the window does
    // not free the table a second time.
    delete tracePages_->EventsTable;
    tracePages_->EventsTable = nullptr;
  }
  tracePages_.reset();
}
