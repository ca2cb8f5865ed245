// The trace window's trace buffer, templates and embedded traces.
#include "EventEditing.h"
#include "Opentraces/TEventFilter.h"
#include "Opentraces/TRef.h"
#include "Opentraces/TRefList.h"
#include "Opentraces/TTraceWindowHost.h"
#include "Sd_prefs/TRefPreferences.h"
#include "TEventMarkersPageHandler.h"
#include "TTraceInfoPageHandler.h"
#include "TfrmChild.h"
#include "TfrmRefListContainer.h"
#include "Vcl_util/LumivexGlobals.h"
#include "Vcl_util/TModules.h"
#include "analysis/TAutoData.h"
#include "sor/TEmbData1E.h"
#include "sor/TSorBlockDataPoints.h"
#include "sor/TSorBlockEmbData.h"
#include "sor/TSorBlockKeyEvents.h"
#include "sor/TSorBlockZRVParameters.h"
#include "sor/TSorData.h"

// Moves traces between the stores shared through the host, the data embedded in a trace and the
// list of this window. Pasting and separating build a complete trace first and then hand it to the
// list, while templates and embedded items change the current trace in place. Index 0 is the base
// trace, which is never deleted here. After a change to the list or the events, the list view,
// marks or pages are refreshed so that they follow the new data.
void TfrmChild::PasteRef()
{
  TRef* buffer = FHost != nullptr ? FHost->OpenTraces().Buffer() : nullptr;
  if (buffer == nullptr || buffer->Empty != 0 || !FRefList->CanAdd())
    return;
  // A single trace without points that is not being measured is only a placeholder, so the
  // buffer's data goes into it and no second trace is added.
  if (FRefList->Count() == 1) {
    TRef* only = FRefList->Items(0);
    const bool noPoints = !only->Data->DataPoints || only->Data->DataPoints->GetPointsCount() == 0;
    if (noPoints && only->Data->AveragingOverride != 1) {
      only->Data->Assign(buffer->Data.get());
      only->FileName = buffer->FileName;
      only->Modified = 1;
      only->IsCopy = 1;
      only->EventFilter->Update();
      SetCaption(ExtractFileName(only->FileName));
      FModified = true;
      UpdateRefBoxRanges(true);
      UpdateRefListView(false);
      return;
    }
  }
  auto pasted = std::make_unique<TRef>();
  pasted->Assign(buffer);
  pasted->IsCopy = 1;
  pasted->Data->ComputeLevelRange();
  // The list owns the trace only when Add succeeds; otherwise the unique_ptr still holds it and
  // frees it.
  if (FRefList->Add(pasted.get())) {
    pasted.release();
    UpdateRefListView(false);
  }
}

void TfrmChild::DeleteCurrentRef()
{
  if (FRefList->CurrentIndex == 0)
    return;
  // The pages let go of the trace before it is deleted, or they would keep pointers to freed data.
  if (FEventMarkersPage != nullptr)
    FEventMarkersPage->SetSorData(nullptr);
  if (FTraceInfoPage != nullptr)
    FTraceInfoPage->SetRef(nullptr);
  FRefList->Delete(FRefList->CurrentIndex);
  UpdateRefListView(false);
  RebuildEventMarks(true);
}

void TfrmChild::ApplyTemplate(TRef* templateRef)
{
  TRef* current = CurrentRef();
  if (current == nullptr || templateRef == nullptr || templateRef->Empty != 0)
    return;
  CopyEvents(current->Data.get(), templateRef->Data.get());
  if (FHost != nullptr && FHost->Preferences().CopyDescript != 0)
    current->Data->AssignTraceInfo(templateRef->Data.get(), false);
  current->EventFilter->Update();
  RebuildEventMarks(true);
  FModified = true;
}

void TfrmChild::SelectListedRef()
{
  if (FRefListContainer != nullptr)
    FRefListContainer->SelectRef(IsActiveChild());
  ShowTraceInfo();
  // Taking a listed trace feeds no line of the 2PT regime.
  RefreshApproxLines(false);
  RebuildEventMarks(true);
  RefBoxMarkerPositionChanged(nullptr, 0);
  BindPages();
}

void TfrmChild::SeparateEmbeddedTrace(bool deleteItem)
{
  TRef* current = CurrentRef();
  TEmbData1E* item = current != nullptr && current->Data->EmbData ? current->Data->EmbData->FindItem("SOR") : nullptr;
  TSorData* nested = item != nullptr ? item->GetNestedTrace() : nullptr;
  if (nested != nullptr) {
    auto separated = std::make_unique<TRef>();
    // Assigning the whole current trace first carries over its file name, from which the new name
    // is built; only then is the data replaced by the nested trace.
    separated->Assign(current);
    separated->Data->Assign(nested);
    separated->EventFilter->Update();
    separated->Data->ComputeLevelRange();
    const bool antiStokes = nested->ZRVParameters && nested->ZRVParameters->TYP.CompareNoCase("AS") == 0;
    UnicodeString name = separated->FileName;
    const UnicodeString suffix = antiStokes ? u"_AS" : u"_emb";
    // The suffix goes before the extension: in "a.sor" the dot is at 2, giving "a_emb.sor". In
    // "d.1\a" the last delimiter is the backslash, so the suffix is appended.
    const int dot = name.LastDelimiter(u".\\");
    if (dot > 0 && name[dot] == u'.')
      name.Insert(suffix, dot);
    else
      name += suffix;
    separated->FileName = name;
    separated->IsCopy = 1;
    // With fewer than two events the trace is analysed, and the event filter must then be updated
    // again for the new events.
    if (!separated->Data->KeyEvents || separated->Data->KeyEvents->Events.Count() < 2) {
      if (Modules != nullptr) {
        TAutoData request;
        request.trace = separated->Data.get();
        Modules->DoAuto(1, &request, 0);
        separated->EventFilter->Update();
      }
    }
    if (FRefList->Add(separated.get()))
      separated.release();
    UpdateRefListView(false);
  }
  if (deleteItem)
    DeleteEmbeddedTrace();
}

void TfrmChild::DeleteEmbeddedTrace()
{
  TRef* current = CurrentRef();
  if (current == nullptr || !current->Data->EmbData)
    return;
  TSorBlockEmbData& block = *current->Data->EmbData;
  // Only the first match is removed, and returning at once avoids going on with shifted indices.
  for (int i = 0; i < block.GetCount(); ++i)
    if (block.GetItem(i)->IsDescribed("SOR")) {
      block.Delete(i);
      return;
    }
}
