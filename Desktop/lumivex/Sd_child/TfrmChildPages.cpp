// The ribbon pages bound to the trace window's current trace.
#include "Opentraces/TRef.h"
#include "Opentraces/TRefList.h"
#include "Opentraces/TTraceWindowHost.h"
#include "TAnalysisPageHandler.h"
#include "TEventMarkersPageHandler.h"
#include "TMode2MarkersPageHandler.h"
#include "TModeORLPageHandler.h"
#include "TTraceInfoPageHandler.h"
#include "TfrmChild.h"
#include "sor/TSorData.h"

void TfrmChild::BindEventMarkersPage()
{
  if (FEventMarkersPage == nullptr)
    return;
  TRef* current = CurrentRef();
  // The page gets a plain pointer that does not keep the data alive, so it has to be bound again
  // when the current trace changes. Without a trace it gets null.
  FEventMarkersPage->SetSorData(current != nullptr ? current->Data.get() : nullptr);
  FEventMarkersPage->SetRefBox(RefBox);
  FEventMarkersPage->SetCurrentEvent(SelectedTableEvent());
  // The edits are set up for the trace and the selected event given above, and only then filled.
  FEventMarkersPage->SetupEdits();
  FEventMarkersPage->UpdateEdits();
}

void TfrmChild::BindTraceInfoPage()
{
  if (FTraceInfoPage == nullptr)
    return;
  FTraceInfoPage->SetRef(CurrentRef());
  FTraceInfoPage->SetRefBox(RefBox);
  // Both callbacks capture this window, so the page must not call them after the window is gone.
  FTraceInfoPage->OnTraceChanged = [this](int) {
    UpdateRefBoxRanges(false);
    RefBoxMarkerPositionChanged(nullptr, 0);
    FModified = true;
  };
  FTraceInfoPage->OnOffsetChanged = [this](int) {
    UpdateRefBoxRanges(true);
    FModified = true;
  };
  FTraceInfoPage->Refresh();
}

void TfrmChild::BindMode2MarkersPage()
{
  if (FMode2MarkersPage == nullptr)
    return;
  FMode2MarkersPage->SetRef(CurrentRef());
  FMode2MarkersPage->SetRefBox(RefBox);
  FMode2MarkersPage->Refresh();
}

void TfrmChild::BindModeORLPage()
{
  if (FModeORLPage == nullptr)
    return;
  FModeORLPage->SetRef(CurrentRef());
  FModeORLPage->SetRefBox(RefBox);
  FModeORLPage->Refresh();
}

void TfrmChild::BindAnalysisPage()
{
  if (FAnalysisPage == nullptr)
    return;
  FAnalysisPage->SetRef(CurrentRef());
  FAnalysisPage->SetRefBox(RefBox);
  // A new analysis changes the events themselves, so the table and the marks are rebuilt along
  // with the trace list.
  FAnalysisPage->OnChange = [this](int) {
    FModified = true;
    RefreshEvents();
  };
  FAnalysisPage->Refresh();
}

// Each step returns when its own page is missing, so a window with only some of the pages can call
// this as well.
void TfrmChild::BindPages()
{
  BindEventMarkersPage();
  BindTraceInfoPage();
  BindMode2MarkersPage();
  BindModeORLPage();
  BindAnalysisPage();
}
