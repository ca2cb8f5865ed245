// The trace window's commands: the main window's forwarded actions carried
// out and enabled by their tag.
#include <cmath>
#include <cstdio>

#include "LumivexGlobals.h"
#include "TAnalysisPageHandler.h"
#include "TEventFilter.h"
#include "TModuleDll.h"
#include "TModules.h"
#include "TOTDR.h"
#include "TRef.h"
#include "TRefList.h"
#include "TStringResource.h"
#include "TTracePages.h"
#include "TTraceWindowHost.h"
#include "TfrmAVR.h"
#include "TfrmChild.h"
#include "TfrmRefListContainer.h"
#include "TfrmRefShift.h"
#include "TfrmTH.h"
#include "analysis/FarEndZeroCorrection.h"
#include "analysis/TAutoData.h"
#include "analysis/TSorFilter.h"
#include "sor/TSorBlockDataPoints.h"
#include "sor/TSorBlockEmbData.h"
#include "sor/TSorBlockGeneralParameters.h"
#include "sor/TSorBlockZRVParameters.h"
#include "sor/TSorData.h"
#include "vcl/Clipbrd.h"

namespace {

bool IsFiltered(const TSorData& d) { return d.ZRVParameters && (d.ZRVParameters->Flags & 2) != 0; }

bool IsThermoKind(const TRef* store)
{
  return store->Data->ZRVParameters && store->Data->ZRVParameters->GetTraceKind() == 2;
}

bool HasSorItem(const TRef* trace)
{
  return trace != nullptr && trace->Data->EmbData && trace->Data->EmbData->FindItem("SOR") != nullptr;
}

struct TZoomPair {
  int Tag;
  TZoomCommand X, Y, EnableX, EnableY;
};

constexpr TZoomPair ZoomTable[] = {
    {601, zcInLarge, zcNone, zcInSmall, zcNone},
    {602, zcInSmall, zcNone, zcInSmall, zcNone},
    {603, zcOutSmall, zcNone, zcOutLarge, zcNone},
    {604, zcOutLarge, zcNone, zcOutLarge, zcNone},
    {605, zcAll, zcNone, zcAll, zcNone},
    {606, zcNone, zcInLarge, zcNone, zcInSmall},
    {607, zcNone, zcInSmall, zcNone, zcInSmall},
    {608, zcNone, zcOutSmall, zcNone, zcOutLarge},
    {609, zcNone, zcOutLarge, zcNone, zcOutLarge},
    {610, zcNone, zcAll, zcNone, zcAll},
    {611, zcAll, zcAll, zcAll, zcAll},
};

const TZoomPair* FindZoom(int tag)
{
  for (const TZoomPair& z : ZoomTable)
    if (z.Tag == tag)
      return &z;
  return nullptr;
}

}  // namespace

bool TfrmChild::AnyTraceMeasured() const
{
  for (int i = 0; i < FRefList->Count(); ++i)
    if (FRefList->Items(i)->Data->AveragingOverride != 0)
      return true;
  return false;
}

void TfrmChild::ExecuteZoom(int tag)
{
  if (const TZoomPair* z = FindZoom(tag))
    RefBox->Zoom(z->X, z->Y);
}

void TfrmChild::UpdateStoreLabel(TLabel* label, const TRef* store)
{
  // Runs at every idle update: unchanged texts are not set again.
  const bool empty = store == nullptr || store->Empty != 0;
  const UnicodeString caption = empty ? UnicodeString() : ExtractFileName(store->FileName);
  const UnicodeString hint = empty ? UnicodeString() : store->FileName;
  if (label->Caption() != caption)
    label->SetCaption(caption);
  if (label->Hint() != hint)
    label->SetHint(hint);
}

void TfrmChild::ChildActionUpdate(TBasicAction* Sender)
{
  auto* action = dynamic_cast<TCustomAction*>(Sender);
  if (action == nullptr)
    return;
  if (FRefList->Count() == 0) {
    action->SetEnabled(false);
    return;
  }
  const int tag = action->Tag;
  const TRefRegime regime = RefBox->GetRegime();
  const bool thermo = FTemperatureMode == 1;
  TRef* current = CurrentRef();
  TOpenTraces* traces = OpenTraces();
  TRef* buffer = traces != nullptr ? traces->Buffer() : nullptr;
  TRef* templ = traces != nullptr ? traces->Template() : nullptr;
  TRef* thermoTempl = traces != nullptr ? traces->ThermoTemplate() : nullptr;
  const bool copyDeletable = FRefList->CurrentIndex != 0 && current != nullptr && current->IsCopy != 0;
  bool enabled = false;

  // Group A: kept while a measurement runs.
  if (const TZoomPair* z = FindZoom(tag)) {
    enabled = RefBox->CanDoZoom(z->EnableX, z->EnableY);
  } else {
    switch (tag) {
    case 401:
      enabled = true;
      action->SetChecked(regime == rgLength);
      break;
    case 402:
      enabled = true;
      action->SetChecked(regime == rgApprox);
      break;
    case 403:
      enabled = true;
      action->SetChecked(regime == rgDamping);
      break;
    case 404:
      enabled = !thermo;
      action->SetChecked(regime == rgReflection);
      break;
    case 406:
    case 428:
      enabled = true;
      break;
    case 414:
      enabled = current != nullptr && current->Data->AveragingOverride == 0;
      action->SetChecked(current != nullptr && IsFiltered(*current->Data));
      break;
    case 420:
    case 421:
    case 422:
    case 423:
    case 424:
    case 425:
      enabled = !thermo;
      break;
    case 427:
      enabled = (!thermo && thermoTempl != nullptr && thermoTempl->Empty == 0) ||
                (current != nullptr && current->Data->GeneralParameters->FT == 651 && current->Data->EmbData &&
                 current->Data->EmbData->GetCount() > 0);
      break;
    case 431:
      enabled = true;
      action->SetChecked(FApproxMode == 12);
      break;
    case 432:
      enabled = thermo && HasTemperatureExcess();
      break;
    case 502:
      enabled = buffer != nullptr && buffer->Empty == 0 && FRefList->CanAdd() && IsThermoKind(buffer) == thermo;
      UpdateStoreLabel(lblRefBufferName, buffer);
      break;
    case 503:
      enabled = copyDeletable;
      break;
    case 506:
      enabled = templ != nullptr && templ->Empty == 0;
      break;
    case 508:
      enabled = regime != rgDeadZone;
      break;
    case 519:
      enabled = thermoTempl != nullptr && thermoTempl->Empty == 0;
      break;
    default:
      break;
    }
  }

  if (!AnyTraceMeasured()) {
    // Group B.
    switch (tag) {
    case 102:
    case 107:
    case 108:
    case 110:
    case 405:
    case 412:
    case 426:
    case 507:
    case 512:
      enabled = true;
      break;
    case 103:
    case 105:
      enabled = FRefList->CurrentIndex == 0 || (current != nullptr && current->IsCopy == 0);
      break;
    case 410:
      enabled = !thermo;
      action->SetChecked(traces != nullptr && traces->TableShown());
      break;
    case 413:
      enabled = !thermo;
      action->SetChecked(regime == rgORL);
      break;
    case 501:
    case 514:
    case 516:
      enabled = true;
      UpdateStoreLabel(lblRefBufferName, buffer);
      break;
    case 503:
      enabled = copyDeletable;
      break;
    case 504:
      enabled = true;
      UpdateStoreLabel(lblRefTemplateName, templ);
      break;
    case 505:
    case 506:
      enabled = templ != nullptr && templ->Empty == 0;
      break;
    case 508:
      enabled = regime != rgDeadZone;
      break;
    case 513:
    case 515:
      enabled = HasSorItem(current);
      break;
    case 517:
      enabled = true;
      UpdateStoreLabel(lblRefTemplateTName, thermoTempl);
      break;
    case 518:
    case 519:
      enabled = thermoTempl != nullptr && thermoTempl->Empty == 0;
      break;
    default:
      break;
    }
    // Group C.
    switch (tag) {
    case 407:
      enabled = regime != rgDeadZone && regime != rgORL;
      break;
    case 408:
    case 411:
      enabled = true;
      break;
    case 409:
      enabled = Modules != nullptr && Modules->Loader()->AutoService() != nullptr && !thermo;
      break;
    default:
      break;
    }
  }
  action->SetEnabled(enabled);
}

void TfrmChild::ChildActionExecute(TBasicAction* Sender)
{
  auto* component = dynamic_cast<TComponent*>(Sender);
  if (component == nullptr)
    return;
  const int tag = component->Tag;
  if (tag >= 601 && tag <= 699) {
    ExecuteZoom(tag);
    return;
  }
  RefBox->Activate(false);
  TRef* current = CurrentRef();
  TOpenTraces* traces = OpenTraces();
  const auto regimeCommand = [this](TRefRegime regime) {
    RefBox->SetRegime(regime);
    RefreshView(true);
  };
  switch (tag) {
  case 102:
    Close();
    return;
  case 103: {
    const TRef* base = FRefList->Count() > 0 ? FRefList->Items(0) : nullptr;
    if (base != nullptr && (base->Modified != 0 || base->NotFromFile != 0))
      SaveAs();
    else
      Save();
    break;
  }
  case 105:
    SaveAs();
    break;
  case 401:
  case 402:
    regimeCommand(tag == 401 ? rgLength : rgApprox);
    ChildActionUpdate(Sender);
    break;
  case 403:
    regimeCommand(rgDamping);
    break;
  case 404:
    regimeCommand(rgReflection);
    break;
  case 413:
    regimeCommand(rgORL);
    break;
  case 421:
    regimeCommand(rgDeadZone);
    break;
  case 406:
    if (current != nullptr && Modules != nullptr && Modules->DoInfo(current, Application, false)) {
      FModified = true;
      BindTraceInfoPage();
    }
    break;
  case 407:
    InsertMark();
    break;
  case 408:
    DeleteMarks();
    break;
  case 409:
    if (current != nullptr && Modules != nullptr) {
      TAutoData request;
      request.trace = current->Data.get();
      if (Modules->DoAuto(0, &request, 0) != 0) {
        FModified = true;
        current->EventFilter->Disable();
        BindAnalysisPage();
        RebuildEventMarks(true);
        if (IsActiveChild())
          ShowInEventTable(current);
      }
    }
    break;
  case 410:
    if (traces != nullptr) {
      traces->SetTableShown(!traces->TableShown());
      if (traces->TableShown()) {
        RefreshEvents();
        return;
      }
    }
    break;
  case 411: {
    TfrmTH dialog(this);
    if (dialog.ShowModal() == mrOk)
      FModified = true;
    break;
  }
  case 414:
  case 428:
    FilterCurrent(tag);
    break;
  case 420:
    FaultQuery(false);
    ShowStatistics();
    break;
  case 422:
    FormActivate(this);
    if (FRefListContainer != nullptr)
      FRefListContainer->UpdateOverviewFrame();
    break;
  case 423:
    FaultQuery(true);
    break;
  case 424:
    if (FRefList->Count() > 0) {
      TSorData& base = *FRefList->Items(0)->Data;
      if (base.LowestLevel != -65.535)
        base.LowestLevel = -65.535;
      else
        base.ComputeLevelRange();
      UpdateRefBoxRanges(true);
    }
    break;
  case 425:
    if (traces != nullptr) {
      traces->CorrectZero = !traces->CorrectZero;
      MessageBoxW(Handle(), traces->CorrectZero ? u"CorrectZero = ON" : u"CorrectZero = OFF", u"!", MB_OK);
      if (traces->CorrectZero && current != nullptr) {
        CorrectZero(current->Data.get());
        CorrectZero(current->Data.get());
        UpdateRefBoxRanges(true);
      }
    }
    break;
  case 431:
    FApproxMode = FApproxMode == 12 ? 0 : 12;
    RefreshView(true);
    break;
  case 432:
    ShowExcessFrame();
    break;
  case 501:
  case 514:
  case 516:
    if (traces != nullptr) {
      const int index = tag == 501 ? FRefList->CurrentIndex : (tag == 514 ? 0 : traces->IndexedCopyIndex);
      if (index >= 0 && index < FRefList->Count())
        traces->Buffer()->Assign(FRefList->Items(index));
    }
    break;
  case 502:
    PasteRef();
    break;
  case 503:
    DeleteCurrentRef();
    break;
  case 504:
  case 517:
    if (traces != nullptr && current != nullptr)
      (tag == 504 ? traces->Template() : traces->ThermoTemplate())->Assign(current);
    break;
  case 505:
  case 518:
    if (traces != nullptr)
      ApplyTemplate(tag == 505 ? traces->Template() : traces->ThermoTemplate());
    break;
  case 506:
  case 519:
    if (traces != nullptr)
      (tag == 506 ? traces->Template() : traces->ThermoTemplate())->Empty = 1;
    break;
  case 507:
    if (frmRefShift != nullptr)
      frmRefShift->Show();
    break;
  case 508:
    SelectListedRef();
    RebuildEventMarks(true);
    FormActivate(this);
    break;
  case 509: {
    TMarkersBox* box = RefBox->MarkersBox;
    TImage image(this);
    image.SetWidth(box->ClientWidth());
    image.SetHeight(box->ClientHeight());
    TBitmap* bitmap = image.Picture()->Bitmap();
    bitmap->SetSize(box->ClientWidth(), box->ClientHeight());
    const TRect r(0, 0, box->ClientWidth(), box->ClientHeight());
    bitmap->Canvas()->CopyRect(r, box->Canvas(), r);
    Clipboard()->Assign(image.Picture());
    break;
  }
  case 513:
    SeparateEmbeddedTrace(true);
    break;
  case 515:
    DeleteEmbeddedTrace();
    break;
  default:
    break;
  }
  RefBox->Invalidate();
}

void TfrmChild::FilterCurrent(int tag)
{
  TRef* current = CurrentRef();
  if (current == nullptr)
    return;
  TSorFilter filter(current->Data.get());
  const int mode = IsFiltered(*current->Data) ? 0 : (tag == 414 ? (FTemperatureMode == 1 ? 6 : 7) : 5);
  filter.Analyse(mode);
  if (IsActiveChild() && FRefListContainer != nullptr)
    FRefListContainer->Refresh();
  const TRefRegime regime = RefBox->GetRegime();
  RefBox->SetRegime(rgNone);
  RefBox->SetRegime(regime);
  RefreshView(true);
}

void TfrmChild::FaultQuery(bool alwaysShow)
{
  int32_t words[2] = {0, 0};
  TOTDR* instrument = FHost != nullptr ? FHost->Instrument() : nullptr;
  const int value = instrument != nullptr ? instrument->CallService(11, nullptr, words) : 0;
  if (!alwaysShow && value <= 0)
    return;
  char text[32];
  std::snprintf(text, sizeof(text), "       %d", value);
  const UnicodeString caption = StringResource != nullptr ? StringResource->GetString(3504) : u"Find transmit fault";
  MessageBoxW(Handle(), AnsiString(text).ToUnicode().c_str(), caption.c_str(), MB_OK);
}

void TfrmChild::ShowStatistics()
{
  TRef* current = CurrentRef();
  if (current == nullptr)
    return;
  const double x1 = RefBox->MarkersBox->GetMarker(1)->GetPosition() * 1e-5;
  const double x3 = RefBox->MarkersBox->GetMarker(3)->GetPosition() * 1e-5;
  if (FStatisticsWindow == nullptr)
    FStatisticsWindow = new TfrmAVR(this, current, x1, x3);
  FStatisticsWindow->ShowStatistics(current, x1, x3);
  FStatisticsWindow->Show();
}
