// The trace window's commands: the main window's forwarded actions carried
// out and enabled by their tag.
#include <cmath>
#include <cstdio>

#include "Opentraces/ChildCommand.h"
#include "Opentraces/TEventFilter.h"
#include "Opentraces/TRef.h"
#include "Opentraces/TRefList.h"
#include "Opentraces/TTraceWindowHost.h"
#include "Ribbonpagehandler/TTracePages.h"
#include "TAnalysisPageHandler.h"
#include "TfrmAVR.h"
#include "TfrmChild.h"
#include "TfrmRefListContainer.h"
#include "TfrmTH.h"
#include "Vcl_util/LumivexGlobals.h"
#include "Vcl_util/TModuleDll.h"
#include "Vcl_util/TModules.h"
#include "Vcl_util/TOTDR.h"
#include "Vcl_util/TStringResource.h"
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

// Carries out and enables the actions that the main window forwards, using two tables keyed by the
// action's tag. ChildActionUpdate looks the tag up in the zoom table, then in the command rows,
// and lets the rule it finds decide whether the action is enabled; rules may also set check marks
// and store labels. ChildActionExecute sends zoom tags straight to the trace box and runs the
// row's function for the others, repainting the box unless that function returns false. Rules and
// functions get a state or call record built anew each time, in which the current trace and the
// shared traces can be null.
bool IsFiltered(const TSorData& d) { return d.ZRVParameters && (d.ZRVParameters->Flags & 2) != 0; }

// The store is dereferenced without a test, so callers check NotEmpty first.
bool IsThermoKind(const TRef* store)
{
  return store->Data->ZRVParameters && store->Data->ZRVParameters->GetTraceKind() == 2;
}

bool HasSorItem(const TRef* trace)
{
  return trace != nullptr && trace->Data->EmbData && trace->Data->EmbData->FindItem("SOR") != nullptr;
}

// X and Y are the steps carried out, EnableX and EnableY the steps the box is asked about when the
// action is updated; zcNone leaves an axis alone.
struct TZoomPair {
  int Tag;
  TZoomCommand X, Y, EnableX, EnableY;
};

// Both zoom-in sizes are enabled by the small step and both zoom-out sizes by the large one.
// ccZoomXInLarge, for example, runs zcInLarge but is enabled as soon as zcInSmall is possible.
constexpr TZoomPair ZoomTable[] = {
    {ccZoomXInLarge, zcInLarge, zcNone, zcInSmall, zcNone},
    {ccZoomXInSmall, zcInSmall, zcNone, zcInSmall, zcNone},
    {ccZoomXOutSmall, zcOutSmall, zcNone, zcOutLarge, zcNone},
    {ccZoomXOutLarge, zcOutLarge, zcNone, zcOutLarge, zcNone},
    {ccZoomXOff, zcAll, zcNone, zcAll, zcNone},
    {ccZoomYInLarge, zcNone, zcInLarge, zcNone, zcInSmall},
    {ccZoomYInSmall, zcNone, zcInSmall, zcNone, zcInSmall},
    {ccZoomYOutSmall, zcNone, zcOutSmall, zcNone, zcOutLarge},
    {ccZoomYOutLarge, zcNone, zcOutLarge, zcNone, zcOutLarge},
    {ccZoomYOff, zcNone, zcAll, zcNone, zcAll},
    {ccZoomOff, zcAll, zcAll, zcAll, zcAll},
};

// The pointer refers to the static table and stays valid; null means that the tag is no zoom
// command and the command rows have to be searched.
const TZoomPair* FindZoom(int tag)
{
  for (const TZoomPair& z : ZoomTable)
    if (z.Tag == tag)
      return &z;
  return nullptr;
}

bool NotEmpty(const TRef* store) { return store != nullptr && store->Empty == 0; }

}  // namespace

// The trace window's commands, one row each: whether its enabling rule
// still holds while a trace of the window is measured, the rule (none:
// always off), and what it does (none: only the trace box's deactivation and
// repaint; false: no repaint after it).
struct TChildCommands {
  // What an enabling rule looks at.
  struct TState {
    TfrmChild& W;
    TCustomAction& Action;
    TRefRegime Regime;
    bool Thermo;
    TRef* Current;
    // Null in a window without shared traces, and then the three stores below are null too; rules
    // must test before using them.
    TOpenTraces* Traces;
    TRef* Buffer;
    TRef* Template;
    TRef* ThermoTemplate;
  };
  struct TCall {
    TfrmChild& W;
    TBasicAction* Sender;
    int Tag;
    TRef* Current;
    TOpenTraces* Traces;
  };
  // Kept rows have their rule asked even during a measurement; Off rows are disabled without
  // calling it as soon as one trace of the window is measured.
  enum TWhileMeasuring { Kept, Off };
  struct TRow {
    int Tag;
    TWhileMeasuring Measuring;
    bool (*Enabled)(TState& s);
    bool (*Execute)(TCall& c);
  };

  static const TRow Rows[];
  static const TRow* Find(int tag);

  static bool Always(TState&) { return true; }
  static bool NotThermo(TState& s) { return !s.Thermo; }
  // The check mark is set whatever the result, so a regime that is in force stays checked even
  // when its command is disabled, as with rgReflection in a temperature window.
  static bool Regime(TState& s, TRefRegime regime, bool enabled)
  {
    s.Action.SetChecked(s.Regime == regime);
    return enabled;
  }
  // Uses the periodic action update to keep the label in step with its store. The result is always
  // true, so a caller with further conditions ignores it and tests the store itself.
  static bool Labelled(TState& s, TLabel* label, const TRef* store)
  {
    s.W.UpdateStoreLabel(label, store);
    return true;
  }
  // The base trace at index 0 cannot be deleted, and neither can an added trace that is not marked
  // as a copy.
  static bool CopyDeletable(TState& s)
  {
    return s.W.FRefList->CurrentIndex != 0 && s.Current != nullptr && s.Current->IsCopy != 0;
  }
  static bool OwnTraceSavable(TState& s)
  {
    return s.W.FRefList->CurrentIndex == 0 || (s.Current != nullptr && s.Current->IsCopy == 0);
  }

  // The regime has to be set before RefreshView, which then refreshes the window for the new one.
  static bool SetRegime(TCall& c, TRefRegime regime)
  {
    c.W.RefBox->SetRegime(regime);
    c.W.RefreshView(true);
    return true;
  }
  // The range test also catches the -1 that the indexed copy passes when there are no shared
  // traces, so a stale or missing index leaves the buffer as it was.
  static bool CopyIntoBuffer(TCall& c, int index)
  {
    if (c.Traces != nullptr && index >= 0 && index < c.W.FRefList->Count())
      c.Traces->Buffer()->Assign(c.W.FRefList->Items(index));
    return true;
  }
  // The template or the temperature template: filled from the current
  // trace, applied to it, emptied.
  static TRef* TemplateOf(TCall& c, bool thermo)
  {
    return c.Traces == nullptr ? nullptr : (thermo ? c.Traces->ThermoTemplate() : c.Traces->Template());
  }
  static bool FillTemplate(TCall& c, bool thermo)
  {
    if (TRef* store = TemplateOf(c, thermo); store != nullptr && c.Current != nullptr)
      store->Assign(c.Current);
    return true;
  }
  static bool ApplyTemplate(TCall& c, bool thermo)
  {
    if (c.Traces != nullptr)
      c.W.ApplyTemplate(TemplateOf(c, thermo));
    return true;
  }
  // Only the Empty flag is set. NotEmpty then fails, which disables applying and clearing, and the
  // next FillTemplate assigns over the old contents.
  static bool EmptyTemplate(TCall& c, bool thermo)
  {
    if (TRef* store = TemplateOf(c, thermo))
      store->Empty = 1;
    return true;
  }
  static bool Analyse(TCall& c);
  static bool SwitchCorrectZero(TCall& c);
  static bool CopyImage(TCall& c);
};

// Find takes the first row with a matching tag, so a tag must not appear twice, nor may it fall in
// the zoom range, which is handled before this table.
const TChildCommands::TRow TChildCommands::Rows[] = {
    {ccFileClose, Off, Always,
     [](TCall& c) {
       // Returning false keeps ChildActionExecute from repainting the box of a window that is
       // closing.
       c.W.Close();
       return false;
     }},
    {ccFileSave, Off, OwnTraceSavable,
     [](TCall& c) {
       // A base trace that was changed or did not come from a file goes through the dialog, so the
       // user picks the name; otherwise the traces are written under the names they have.
       const TRef* base = c.W.FRefList->Count() > 0 ? c.W.FRefList->Items(0) : nullptr;
       if (base != nullptr && (base->Modified != 0 || base->NotFromFile != 0))
         c.W.SaveAs();
       else
         c.W.Save();
       return true;
     }},
    {ccFileSaveAs, Off, OwnTraceSavable,
     [](TCall& c) {
       c.W.SaveAs();
       return true;
     }},
    // Printing is the main window's own.
    {ccFilePreview, Off, Always, nullptr},
    {ccFilePrint, Off, Always, nullptr},
    {ccFileReport2PDF, Off, Always, nullptr},

    // The check marks follow a regime command at once.
    {ccModeP, Kept, [](TState& s) { return Regime(s, rgLength, true); },
     [](TCall& c) {
       SetRegime(c, rgLength);
       c.W.ChildActionUpdate(c.Sender);
       return true;
     }},
    {ccModeD, Kept, [](TState& s) { return Regime(s, rgApprox, true); },
     [](TCall& c) {
       SetRegime(c, rgApprox);
       c.W.ChildActionUpdate(c.Sender);
       return true;
     }},
    {ccModeS, Kept, [](TState& s) { return Regime(s, rgDamping, true); },
     [](TCall& c) { return SetRegime(c, rgDamping); }},
    {ccModeR, Kept, [](TState& s) { return Regime(s, rgReflection, !s.Thermo); },
     [](TCall& c) { return SetRegime(c, rgReflection); }},
    {ccModeRI, Off, Always, nullptr},
    {ccModeInfo, Kept, Always,
     [](TCall& c) {
       // Only a confirmed change marks the window modified and binds the page again, so that it
       // shows the edited information.
       if (c.Current != nullptr && Modules != nullptr && Modules->DoInfo(c.Current, Application, false)) {
         c.W.FModified = true;
         c.W.BindTraceInfoPage();
       }
       return true;
     }},
    {ccModeFix, Off, [](TState& s) { return s.Regime != rgDeadZone && s.Regime != rgORL; },
     [](TCall& c) {
       c.W.InsertMark();
       return true;
     }},
    {ccModeDel, Off, Always,
     [](TCall& c) {
       c.W.DeleteMarks();
       return true;
     }},
    {ccModeAuto, Off,
     [](TState& s) { return Modules != nullptr && Modules->Loader()->AutoService() != nullptr && !s.Thermo; },
     Analyse},
    // Shown, the table is filled and the box is not repainted.
    {ccModeTable, Off,
     [](TState& s) {
       s.Action.SetChecked(s.Traces != nullptr && s.Traces->TableShown());
       return !s.Thermo;
     },
     [](TCall& c) {
       if (c.Traces == nullptr)
         return true;
       // The flag is switched first because the next test reads the new state: hiding ends with a
       // repaint, showing goes on to fill the table.
       c.Traces->SetTableShown(!c.Traces->TableShown());
       if (!c.Traces->TableShown())
         return true;
       c.W.RefreshEvents();
       return false;
     }},
    {ccModeTH, Off, Always,
     [](TCall& c) {
       TfrmTH dialog(&c.W);
       if (dialog.ShowModal() == mrOk)
         c.W.FModified = true;
       return true;
     }},
    {ccModeBC, Off, Always, nullptr},
    {ccModeORL, Off, [](TState& s) { return Regime(s, rgORL, !s.Thermo); },
     [](TCall& c) { return SetRegime(c, rgORL); }},
    {ccModeFilter, Kept,
     [](TState& s) {
       s.Action.SetChecked(s.Current != nullptr && IsFiltered(*s.Current->Data));
       // The row is kept during a measurement, so this test turns the command off for a measured
       // current trace while other traces in the window can still be filtered.
       return s.Current != nullptr && s.Current->Data->AveragingOverride == 0;
     },
     [](TCall& c) {
       c.W.FilterCurrent(c.Tag);
       return true;
     }},
    {ccModeAVR, Kept, NotThermo,
     [](TCall& c) {
       // With false, the fault message appears only for a value above zero; the statistics follow
       // in either case.
       c.W.FaultQuery(false);
       c.W.ShowStatistics();
       return true;
     }},
    {ccModeDZ, Kept, NotThermo, [](TCall& c) { return SetRegime(c, rgDeadZone); }},
    {ccModeZL, Kept, NotThermo,
     [](TCall& c) {
       // Running the activation again feeds the docked windows from this one before the overview
       // frame is updated.
       c.W.FormActivate(&c.W);
       if (c.W.FRefListContainer != nullptr)
         c.W.FRefListContainer->UpdateOverviewFrame();
       return true;
     }},
    {ccModeER, Kept, NotThermo,
     [](TCall& c) {
       c.W.FaultQuery(true);
       return true;
     }},
    // Toggles: applied twice the base trace has its computed range again.
    {ccMaxDb, Kept, NotThermo,
     [](TCall& c) {
       if (c.W.FRefList->Count() > 0) {
         TSorData& base = *c.W.FRefList->Items(0)->Data;
         if (base.LowestLevel != -65.535)
           base.LowestLevel = -65.535;
         else
           base.ComputeLevelRange();
         c.W.UpdateRefBoxRanges(true);
       }
       return true;
     }},
    {ccCorrectZOff, Kept, NotThermo, SwitchCorrectZero},
    {ccModeBaseRef, Off, Always, nullptr},
    // Carried out by the main window.
    {ccModeTSensor, Kept,
     [](TState& s) {
       const TRef* c = s.Current;
       // Either condition is enough: a filled temperature template in an ordinary window, or a
       // current trace with FT 651 and at least one embedded item, whatever the window's mode.
       return (!s.Thermo && NotEmpty(s.ThermoTemplate)) ||
              (c != nullptr && c->Data->GeneralParameters->FT == 651 && c->Data->EmbData &&
               c->Data->EmbData->GetCount() > 0);
     },
     nullptr},
    {ccModeFilterFTT, Kept, Always,
     [](TCall& c) {
       c.W.FilterCurrent(c.Tag);
       return true;
     }},
    {ccModeDampAver, Kept,
     [](TState& s) {
       s.Action.SetChecked(s.W.FApproxMode == 12);
       return true;
     },
     [](TCall& c) {
       // The mode alternates between 0 and 12, and a value other than 12 becomes 12.
       c.W.FApproxMode = c.W.FApproxMode == 12 ? 0 : 12;
       c.W.RefreshView(true);
       return true;
     }},
    {ccModeTempExceeded, Kept, [](TState& s) { return s.Thermo && s.W.HasTemperatureExcess(); },
     [](TCall& c) {
       c.W.ShowExcessFrame();
       return true;
     }},

    {ccCmpRefCopy, Off, [](TState& s) { return Labelled(s, s.W.lblRefBufferName, s.Buffer); },
     [](TCall& c) { return CopyIntoBuffer(c, c.W.FRefList->CurrentIndex); }},
    // A "TC" buffer only into a temperature window, any other only into
    // another window.
    {ccCmpRefPaste, Kept,
     [](TState& s) {
       // Called only to refresh the label; its result is dropped because the next line decides.
       Labelled(s, s.W.lblRefBufferName, s.Buffer);
       // NotEmpty has to come first, since IsThermoKind dereferences the buffer. The last
       // comparison needs both sides alike: a kind 2 buffer in an ordinary window compares true
       // with false and disables pasting.
       return NotEmpty(s.Buffer) && s.W.FRefList->CanAdd() && IsThermoKind(s.Buffer) == s.Thermo;
     },
     [](TCall& c) {
       c.W.PasteRef();
       return true;
     }},
    {ccCmpRefDelete, Kept, CopyDeletable,
     [](TCall& c) {
       c.W.DeleteCurrentRef();
       return true;
     }},
    {ccCmpTemplateCopy, Off, [](TState& s) { return Labelled(s, s.W.lblRefTemplateName, s.Template); },
     [](TCall& c) { return FillTemplate(c, false); }},
    {ccCmpTemplateApply, Off, [](TState& s) { return NotEmpty(s.Template); },
     [](TCall& c) { return ApplyTemplate(c, false); }},
    {ccCmpTemplateClear, Kept, [](TState& s) { return NotEmpty(s.Template); },
     [](TCall& c) { return EmptyTemplate(c, false); }},
    {ccCmpRefShift, Off, Always,
     [](TCall& c) {
       if (c.W.FHost != nullptr)
         c.W.FHost->ShowShiftWindow();
       return true;
     }},
    {ccCmpRefSelect, Kept, [](TState& s) { return s.Regime != rgDeadZone; },
     [](TCall& c) {
       c.W.SelectListedRef();
       c.W.RebuildEventMarks(true);
       c.W.FormActivate(&c.W);
       return true;
     }},
    {ccCmpClipboardCopy, Kept, nullptr, CopyImage},
    {ccCmpWndPaste, Off, Always, nullptr},
    {ccCmpSeparateEmbData, Off, [](TState& s) { return HasSorItem(s.Current); },
     [](TCall& c) {
       // With true, the embedded item is also removed from the current trace.
       c.W.SeparateEmbeddedTrace(true);
       return true;
     }},
    {ccCmpRefMainCopy, Off, [](TState& s) { return Labelled(s, s.W.lblRefBufferName, s.Buffer); },
     [](TCall& c) { return CopyIntoBuffer(c, 0); }},
    {ccCmpDelEmbData, Off, [](TState& s) { return HasSorItem(s.Current); },
     [](TCall& c) {
       c.W.DeleteEmbeddedTrace();
       return true;
     }},
    // The trace chosen in the quick paste dialog.
    {ccCmpRefIndexedCopy, Off, [](TState& s) { return Labelled(s, s.W.lblRefBufferName, s.Buffer); },
     [](TCall& c) { return CopyIntoBuffer(c, c.Traces != nullptr ? c.Traces->IndexedCopyIndex : -1); }},
    {ccCmpTTemplateCopy, Off, [](TState& s) { return Labelled(s, s.W.lblRefTemplateTName, s.ThermoTemplate); },
     [](TCall& c) { return FillTemplate(c, true); }},
    {ccCmpTTemplatePaste, Off, [](TState& s) { return NotEmpty(s.ThermoTemplate); },
     [](TCall& c) { return ApplyTemplate(c, true); }},
    {ccCmpTTemplateClear, Kept, [](TState& s) { return NotEmpty(s.ThermoTemplate); },
     [](TCall& c) { return EmptyTemplate(c, true); }},
};

const TChildCommands::TRow* TChildCommands::Find(int tag)
{
  for (const TRow& row : Rows)
    if (row.Tag == tag)
      return &row;
  return nullptr;
}

// A nonzero result from DoAuto counts as success, and only then is anything refreshed. The event
// filter is disabled before the page, the marks and the table are rebuilt, so they are built from
// the unfiltered state. The event table is shared, so only the active window may fill it.
bool TChildCommands::Analyse(TCall& c)
{
  if (c.Current == nullptr || Modules == nullptr)
    return true;
  TAutoData request;
  request.trace = c.Current->Data.get();
  if (Modules->DoAuto(0, &request, 0) != 0) {
    c.W.FModified = true;
    c.Current->EventFilter->Disable();
    c.W.BindAnalysisPage();
    c.W.RebuildEventMarks(true);
    if (c.W.IsActiveChild())
      c.W.ShowInEventTable(c.Current);
  }
  return true;
}

// The setting belongs to the shared traces, so a window without them has nothing to switch.
// Switching on also corrects the current trace and updates the box ranges; switching off changes
// the setting alone and leaves levels already corrected as they are.
bool TChildCommands::SwitchCorrectZero(TCall& c)
{
  if (c.Traces == nullptr)
    return true;
  c.Traces->CorrectZero = !c.Traces->CorrectZero;
  MessageBoxW(c.W.Handle(), c.Traces->CorrectZero ? u"CorrectZero = ON" : u"CorrectZero = OFF", u"!", MB_OK);
  if (c.Traces->CorrectZero && c.Current != nullptr) {
    CorrectZero(c.Current->Data.get());
    CorrectZero(c.Current->Data.get());
    c.W.UpdateRefBoxRanges(true);
  }
  return true;
}

bool TChildCommands::CopyImage(TCall& c)
{
  TMarkersBox* box = c.W.RefBox->MarkersBox;
  TImage image(&c.W);
  image.SetWidth(box->ClientWidth());
  image.SetHeight(box->ClientHeight());
  TBitmap* bitmap = image.Picture()->Bitmap();
  // The bitmap needs its size before the copy, as drawing outside its bounds is lost. The same
  // rectangle serves as source and target, so the picture is copied without scaling.
  bitmap->SetSize(box->ClientWidth(), box->ClientHeight());
  const TRect r(0, 0, box->ClientWidth(), box->ClientHeight());
  bitmap->Canvas()->CopyRect(r, box->Canvas(), r);
  Clipboard()->Assign(image.Picture());
  return true;
}

// Also true for rows without a function, such as the printing ones, whose only effect here is the
// box's deactivation and repaint.
bool TfrmChild::HasCommand(int tag) { return FindZoom(tag) != nullptr || TChildCommands::Find(tag) != nullptr; }

// One trace with a nonzero override is enough, and an empty list counts as not measured.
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

// A missing and an emptied store look the same, with both texts blank. Otherwise the caption is
// the bare file name and the hint the full one: "C:\d\a.sor" gives "a.sor" as caption.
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
  // Without traces everything is disabled before a rule is called, zoom commands included.
  if (FRefList->Count() == 0) {
    action->SetEnabled(false);
    return;
  }
  // A tag found in neither table keeps this value, so unknown actions end up disabled.
  bool enabled = false;
  // The zoom commands stay while a measurement runs.
  if (const TZoomPair* z = FindZoom(action->Tag)) {
    enabled = RefBox->CanDoZoom(z->EnableX, z->EnableY);
  } else if (const TChildCommands::TRow* row = TChildCommands::Find(action->Tag)) {
    // The traces are searched for a measurement only when the row is an Off row. A skipped rule
    // also leaves its check mark and label as they were.
    if (row->Enabled != nullptr && (row->Measuring == TChildCommands::Kept || !AnyTraceMeasured())) {
      TOpenTraces* traces = OpenTraces();
      TChildCommands::TState state{*this,
                                   *action,
                                   RefBox->GetRegime(),
                                   FTemperatureMode == 1,
                                   CurrentRef(),
                                   traces,
                                   traces != nullptr ? traces->Buffer() : nullptr,
                                   traces != nullptr ? traces->Template() : nullptr,
                                   traces != nullptr ? traces->ThermoTemplate() : nullptr};
      enabled = row->Enabled(state);
    }
  }
  action->SetEnabled(enabled);
}

// The enabling rule is not asked again here, so each command has to cope by itself with a missing
// current trace or missing shared traces.
void TfrmChild::ChildActionExecute(TBasicAction* Sender)
{
  auto* component = dynamic_cast<TComponent*>(Sender);
  if (component == nullptr)
    return;
  const int tag = component->Tag;
  // Zoom commands return before the box is deactivated and invalidated below.
  if (tag >= ccZoomFirst && tag <= ccZoomLast) {
    ExecuteZoom(tag);
    return;
  }
  RefBox->Activate(false);
  const TChildCommands::TRow* row = TChildCommands::Find(tag);
  if (row != nullptr && row->Execute != nullptr) {
    // The current trace is fetched before the command runs. A command that deletes it, or selects
    // another, must not use this pointer afterwards.
    TChildCommands::TCall call{*this, Sender, tag, CurrentRef(), OpenTraces()};
    if (!row->Execute(call))
      return;
  }
  RefBox->Invalidate();
}

// Refilters the current trace and then makes the box and the docked list show the result.
void TfrmChild::FilterCurrent(int tag)
{
  TRef* current = CurrentRef();
  if (current == nullptr)
    return;
  TSorFilter filter(current->Data.get());
  // A filtered trace gets mode 0 whatever the tag. Otherwise tag 414 gives 6 in a temperature
  // window and 7 in another, and other tags give 5.
  const int mode = IsFiltered(*current->Data) ? 0 : (tag == 414 ? (FTemperatureMode == 1 ? 6 : 7) : 5);
  filter.Analyse(mode);
  if (IsActiveChild() && FRefListContainer != nullptr)
    FRefListContainer->Refresh();
  const TRefRegime regime = RefBox->GetRegime();
  // Going through rgNone makes the second call a real change of regime, which setting the same
  // regime again would not be.
  RefBox->SetRegime(rgNone);
  RefBox->SetRegime(regime);
  RefreshView(true);
}

// Without an instrument the value is 0. The quiet form then shows nothing, while alwaysShow
// reports the 0 in a message box.
void TfrmChild::FaultQuery(bool alwaysShow)
{
  int32_t words[2] = {0, 0};
  TOTDR* instrument = FHost != nullptr ? FHost->Instrument() : nullptr;
  const int value = instrument != nullptr ? instrument->CallService(MeasService::TransmitFault, nullptr, words) : 0;
  if (!alwaysShow && value <= 0)
    return;
  char text[32];
  // Seven spaces, at most eleven characters for a 32-bit number and the terminator make 19, which
  // fits the 32 characters.
  std::snprintf(text, sizeof(text), "       %d", value);
  const UnicodeString caption = StringResource != nullptr ? StringResource->GetString(3504) : u"Find transmit fault";
  MessageBoxW(Handle(), AnsiString(text).ToUnicode().c_str(), caption.c_str(), MB_OK);
}

void TfrmChild::ShowStatistics()
{
  TRef* current = CurrentRef();
  if (current == nullptr)
    return;
  // Marker positions are integers scaled by 1e-5, so position 250000 becomes 2.5.
  const double x1 = RefBox->MarkersBox->GetMarker(1)->GetPosition() * 1e-5;
  const double x3 = RefBox->MarkersBox->GetMarker(3)->GetPosition() * 1e-5;
  // The window is created once and reused. The call after it passes the current trace and marker
  // positions each time, so a reused window does not keep showing the previous ones.
  if (FStatisticsWindow == nullptr)
    FStatisticsWindow = new TfrmAVR(this, current, x1, x3);
  FStatisticsWindow->ShowStatistics(current, x1, x3);
  FStatisticsWindow->Show();
}
