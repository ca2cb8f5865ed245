// The main window's temperature commands: "Create Series" and the
// temperature trace of a running measurement, the threshold lines drawn on
// temperature traces, the statistics and automation set-up, the step after
// each measurement of a series, the switches of the automatic filter and
// the maximum-temperature tip.
#include <cmath>
#include <memory>
#include <string>

#include "CalcThermoSensorTrace.h"
#include "EventEditing.h"
#include "Opentraces/ChildCommand.h"
#include "Opentraces/TEventFilter.h"
#include "Opentraces/TRef.h"
#include "Opentraces/TRefList.h"
#include "PrepareThermoTraces.h"
#include "TRefBox.h"
#include "TTemperatureStatisticsSeries.h"
#include "TTemperatureStatisticsSetupDlg.h"
#include "TThermoMeasAutoSetup.h"
#include "TThermoMeasAutomation.h"
#include "TfrmChild.h"
#include "TfrmMain.h"
#include "TfrmThermoTH.h"
#include "ThermoIni.h"
#include "ThermoSensorTrace.h"
#include "ThermoSettings.h"
#include "ThermoTrace.h"
#include "TruncateAfterFibreEnd.h"
#include "Vcl_util/TModuleFiles.h"
#include "sor/TEmbData1E.h"
#include "sor/TSorBlockEmbData.h"
#include "sor/TSorData.h"
#include "utility/TIni.h"
#include "vcl/AnsiString.h"
#include "vcl/FileUtils.h"
#include "vcl/TApplication.h"

using namespace vcl;

namespace {

// The comparison ignores case, so "as" and "AS" both match. A trace without ZRVParameters counts
// as not anti-Stokes, so callers need no check of their own.
bool IsAntiStokes(const TSorData& trace)
{
  if (trace.ZRVParameters == nullptr)
    return false;
  std::string kind = trace.ZRVParameters->TYP.c_str();
  for (char& c : kind)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return kind == "AS";
}

// Yields 0 without GeneralParameters, which matches neither 1550 nor 1625, so such a trace is
// passed over when the pair is picked.
int NominalWavelength(const TSorData& trace)
{
  return trace.GeneralParameters != nullptr ? trace.GeneralParameters->NW : 0;
}

// The trace carries a copy of nested as its item "SOR"; an item of that
// name already there takes the copy, so that only one is found.
void EmbedAsSor(TSorData& trace, const TSorData& nested)
{
  if (trace.EmbData == nullptr)
    trace.EmbData = std::make_unique<TSorBlockEmbData>();
  if (TEmbData1E* item = trace.EmbData->FindItem("SOR")) {
    item->SetNestedTrace(&nested);
    return;
  }
  auto* item = new TEmbData1E();
  item->SetNestedTrace(&nested);
  item->SetDescription("SOR");
  trace.EmbData->Add(item);
}

bool EmbedsSor(const TSorData& trace) { return trace.EmbData != nullptr && trace.EmbData->FindItem("SOR") != nullptr; }

// Drives a child window as if one of its own actions had been chosen: the tag selects the command.
// The action is a local and is gone on return.
void RunChildCommand(TfrmChild* window, int tag)
{
  TAction command(nullptr);
  command.Tag = tag;
  window->ChildActionExecute(&command);
}

// The active trace box gives up its keys while a dialog runs and takes
// them back on every way out. It goes first and comes back last: its hook
// is the one in force after the dialog, whatever hook was detached.
class TRefBoxInactive {
public:
  explicit TRefBoxInactive(TfrmMain& main) : main_(main) { main_.EnableActiveRefBox(false); }
  ~TRefBoxInactive() { main_.EnableActiveRefBox(true); }
  TRefBoxInactive(const TRefBoxInactive&) = delete;
  TRefBoxInactive& operator=(const TRefBoxInactive&) = delete;

private:
  TfrmMain& main_;
};

// The application's message hook is off while a temperature dialog runs
// and back on every way out.
class TMessageHookDetached {
public:
  // The handler is moved out and then set to nullptr explicitly, because a moved-from handler is
  // not guaranteed to be empty.
  TMessageHookDetached() : saved_(std::move(Application->OnMessage)) { Application->OnMessage = nullptr; }
  ~TMessageHookDetached() { Application->OnMessage = std::move(saved_); }
  TMessageHookDetached(const TMessageHookDetached&) = delete;
  TMessageHookDetached& operator=(const TMessageHookDetached&) = delete;

private:
  TMessageEvent saved_;
};

// The temperature trace of one window and the trace that names it.
struct TThermoSeriesTraces {
  std::unique_ptr<TSorData> P;
  TRef* nameTrace = nullptr;
};

}  // namespace

// Puts "_thermo" before the extension, after StripNumberSuffix has worked on the name. "fibre.sor"
// has its dot at 6 (strings count from 1), so characters 1 to 5, the suffix and ".sor" give
// "fibre_thermo.sor". Searching for dot and backslash together keeps a dot in a folder name from
// being taken for an extension: in "a.b\fibre" the backslash is found last and the suffix goes to
// the end.
UnicodeString TfrmMain::ThermoTraceName(const UnicodeString& fileName)
{
  UnicodeString name = fileName;
  TModuleFiles::StripNumberSuffix(name);
  const int dot = name.LastDelimiter(u".\\");
  if (dot > 0 && name[dot] == u'.')
    return name.SubString(1, dot - 1) + u"_thermo" + name.SubString(dot, name.Length() - dot + 1);
  return name + u"_thermo";
}

// Calculates a temperature trace from the traces of one window and shows it in a new child window.
// A null Sender means the call comes from ThermoMeasurementDone; the automation's trace window is
// then used if still open, otherwise the active one. A multimode trace is calculated by itself,
// with the template optional. Other traces need a template and a pair: one of 1625 that is not
// anti-Stokes, and one of 1550, which the template may supply. If anything needed is absent the
// method returns without opening a window.
void TfrmMain::ThermoSensorTrace(TObject* Sender)
{
  if (MDIChildCount() == 0)
    return;
  TfrmChild* source = nullptr;
  if (Sender == nullptr && thermoAutomation_ != nullptr && IsChildOpen(thermoAutomation_->GetTraceWindow()))
    source = thermoAutomation_->GetTraceWindow();
  else
    source = dynamic_cast<TfrmChild*>(ActiveMDIChild());
  if (source == nullptr || source->CurrentRef() == nullptr)
    return;
  TRef* cur = source->CurrentRef();
  // A template marked Empty is treated like none at all, so further down a null templ covers both
  // cases.
  TSorData* templ =
      ThermoTemplate() != nullptr && ThermoTemplate()->Empty == 0 ? ThermoTemplate()->Data.get() : nullptr;
  const bool multimode = IsMultimodeTrace(*cur->Data);
  if (!multimode && templ == nullptr)
    return;
  const ThermoSettings settings = ThermoSettings::Load(ThermoIniPath().c_str());
  TRefList& list = *source->RefList();
  std::unique_ptr<TSorData> P = std::make_unique<TSorData>();
  TRef* nameTrace = nullptr;

  if (multimode) {
    // The calculation runs on a copy, so the measured trace in the window keeps its own data.
    P->Assign(cur->Data.get());
    if (list.Count() == 2) {
      TRef* other = list.Items(0) == cur ? list.Items(1) : list.Items(0);
      // Without an anti-Stokes trace of its own the pair gives it one.
      if (other != nullptr && IsAntiStokes(*other->Data) && !EmbedsSor(*P))
        EmbedAsSor(*P, *other->Data);
    }
    GetMultimodeThermoTrace(P.get(), templ, settings);
    if (templ != nullptr) {
      CopyEvents(P.get(), templ);
      // CopyEvents has changed P alone. When the number of events in the window's trace differs
      // from the template's, the window is sent the paste command as well; with equal counts it is
      // left as it is.
      if (cur->Data->KeyEvents != nullptr && templ->KeyEvents != nullptr &&
          cur->Data->KeyEvents->TNKE != templ->KeyEvents->TNKE)
        RunChildCommand(source, ccCmpTTemplatePaste);
    }
    nameTrace = list.Items(0);
  } else {
    std::unique_ptr<TSorData> S;
    std::unique_ptr<TSorData> A;
    int antiStokesIndex = -1;
    // Sorts the window's traces by wavelength and type. If several fit the same role, the last one
    // wins. The copies S and P are taken before the window's trace gets the template's events, so
    // both receive them separately after the loop.
    for (int i = 0; i < list.Count(); ++i) {
      TRef* trace = list.Items(i);
      TSorData* data = trace->Data.get();
      if (NominalWavelength(*data) == 1550) {
        S = std::make_unique<TSorData>();
        S->Assign(data);
        CopyEvents(data, templ);
      }
      if (NominalWavelength(*data) == 1625 && !IsAntiStokes(*data)) {
        nameTrace = trace;
        P->Assign(data);
        CopyEvents(data, templ);
      }
      if (IsAntiStokes(*data)) {
        A = std::make_unique<TSorData>();
        A->Assign(data);
        antiStokesIndex = i;
      }
    }
    bool fromTemplate = false;
    // Without a measured 1550 trace the template takes its place if it has that wavelength. Its
    // events are then already the template's, so the later CopyEvents is skipped for it.
    if (S == nullptr && NominalWavelength(*templ) == 1550) {
      S = std::make_unique<TSorData>();
      S->Assign(templ);
      fromTemplate = true;
    }
    if (nameTrace == nullptr || S == nullptr)
      return;
    bool embeddedBefore = false;
    // A separate anti-Stokes trace replaces one that P already carries. embeddedBefore is set only
    // when there is no separate trace and P brought its own.
    if (A != nullptr)
      EmbedAsSor(*P, *A);
    else
      embeddedBefore = EmbedsSor(*P);
    CopyEvents(P.get(), templ);
    if (!fromTemplate)
      CopyEvents(S.get(), templ);
    PrepareThermoTraces(P.get(), S.get(), settings.as2el);
    CalcThermoSensorTrace(P.get(), nullptr, 0.2, settings.degDb);
    CopyEvents(P.get(), templ);
    P->GeneralParameters->CMT = AnsiString(ExtractFileName(ThermoTemplate()->FileName)).c_str();
    // Averages the two GI values and rounds to a whole number; adding 0.5 before trunc rounds a
    // positive value to the nearest. With 146800 and 146600 the scaled values are 1.468 and 1.466,
    // the mean is 1.467 and gi becomes 146700.
    const double g = (P->FixedParameters->GI * 0.00001 + S->FixedParameters->GI * 0.00001) * 0.5;
    const auto gi = static_cast<int32_t>(std::trunc(g * 99999.99999999999 + 0.5));
    if (A != nullptr && antiStokesIndex > 0)
      nameTrace->Data->FixedParameters->GI = gi;
    else if (embeddedBefore)
      if (TSorData* nested = EmbeddedTrace(*nameTrace->Data))
        nested->FixedParameters->GI = gi;
    // P began as a copy of this trace; taking DTS from it again keeps the two equal whatever the
    // steps between did to P.
    P->FixedParameters->DTS = nameTrace->Data->FixedParameters->DTS;
  }

  // The source window may have received template events above, so it is marked as changed and its
  // ranges are updated before the new window appears.
  source->SetModified(true);
  source->UpdateRefBoxRanges(false);
  const UnicodeString name = ThermoTraceName(nameTrace->FileName);
  TruncateAfterFibreEnd(P.get());
  auto ref = std::make_unique<TRef>(name);
  ref->Data->Assign(P.get());
  ref->EventFilter->Update();
  ref->Modified = 1;
  TfrmChild* window = CreateChild(name);
  // The automation learns of the window only in a run it started itself; a trace made by hand does
  // not replace the one it keeps.
  if (Sender == nullptr && thermoAutomation_ != nullptr)
    thermoAutomation_->SetTemperatureWindow(window);
  window->SetTemperatureMode();
  // Until this point the unique_ptr frees the trace if creating the window throws; release then
  // hands the pointer to the window.
  window->AddRef(ref.release(), true);
  window->SetModified(true);
  // Runs after AddRef, so that the command finds the new trace in the window.
  if (settings.filter != 0)
    RunChildCommand(window, ccModeFilter);
  window->InitTemperatureMonitor();
}

// Calculates on the given trace itself, not on a copy. It must carry an embedded anti-Stokes
// trace, and a loaded template is required even when reference is given; otherwise the result is
// 0. The leading :: calls the free function of the same name; without it the call would look up
// this method.
int TfrmMain::GetThermoSensorTrace(TSorData* trace, TSorData* reference)
{
  if (trace == nullptr || ThermoTemplate() == nullptr || ThermoTemplate()->Empty != 0)
    return 0;
  const TSorData* nested = EmbeddedTrace(*trace);
  if (nested == nullptr || !IsAntiStokes(*nested))
    return 0;
  const ThermoSettings settings = ThermoSettings::Load(ThermoIniPath().c_str());
  return ::GetThermoSensorTrace(trace, reference != nullptr ? reference : ThermoTemplate()->Data.get(), settings);
}

// Finishes one automated measurement. Plotting comes before saving because
// ThermoSensorTrace(nullptr) registers the temperature window with the automation. A call while
// IsMeasured is false does nothing.
void TfrmMain::ThermoMeasurementDone()
{
  TThermoMeasAutomation* automation = thermoAutomation_.get();
  if (automation == nullptr || !automation->IsMeasured())
    return;
  if (automation->IsPlotting())
    ThermoSensorTrace(nullptr);
  if (automation->IsAutoSave())
    automation->SaveResults();
  // Each finished measurement makes one step: the next laser of a
  // sequence or a quick-stopped one must not repeat this one's.
  automation->SetMeasured(false);
  automation->OnMeasurementDone();
}

// Loads the automation's template for the next step. ApplyTemplates comes last, after the file is
// opened and its first template, if there is one, has been assigned to ThermoTemplate.
void TfrmMain::WMThermoAutomationStep(TMessage& Message)
{
  Message.Result = 0;
  if (!IsConnected() || thermoAutomation_ == nullptr || !thermoAutomation_->IsTemplateAutoLoad())
    return;
  OpenTemplateFile(thermoAutomation_->GetTemplatePath());
  if (TRef* first = thermoAutomation_->GetTemplate1())
    ThermoTemplate()->Assign(first);
  thermoAutomation_->ApplyTemplates();
}

// The set-up dialog and the series window share request, whose records are raw pointers owned here
// and deleted on both ways out. Both dialogs are created inside the try block, so they are
// destroyed before the records they can reach through the list.
void TfrmMain::actCmpTStatExecute(TObject*)
{
  TRefFilePropertiesList request;
  const TRefBoxInactive inactive(*this);
  const TMessageHookDetached detached;
  try {
    auto setup = std::make_unique<TTemperatureStatisticsSetupDlg>(this, &request, &prefs_);
    // When RunThermoDialog is set it takes the place of ShowModal, here and for the series, and
    // its answer is judged in the same way.
    if ((RunThermoDialog ? RunThermoDialog(*setup) : setup->ShowModal()) == mrOk) {
      auto series = std::make_unique<TTemperatureStatisticsSeries>(this, &request);
      if (RunThermoDialog)
        RunThermoDialog(*series);
      else
        series->ShowModal();
    }
  } catch (...) {
    for (TRefFileProperties* record : request)
      delete record;
    throw;
  }
  for (TRefFileProperties* record : request)
    delete record;
}

// The interval is updated only after OK, and the automation is tested for null after the dialog
// has closed.
void TfrmMain::actMeasThermoAutomationExecute(TObject*)
{
  const TRefBoxInactive inactive(*this);
  const TMessageHookDetached detached;
  auto setup = std::make_unique<TThermoMeasAutoSetup>(this, &prefs_);
  if ((RunThermoDialog ? RunThermoDialog(*setup) : setup->ShowModal()) == mrOk && thermoAutomation_ != nullptr)
    thermoAutomation_->UpdateInterval();
}

// Fills the three thresholds from the ini file, whose keys count from 1 while the array counts
// from 0. Each slot starts at -999.99, the value for no line. The file holds thousandths with the
// opposite sign: TH1=2500 becomes -2.5.
void TfrmMain::ReadThermoThresholds()
{
  TIni ini(ThermoIniPath().c_str());
  ini.Load();
  TIniSection* section = ini.AddSection("THRESHOLDS");
  for (int i = 0; i < 3; ++i) {
    const std::string n = std::to_string(i + 1);
    ThermoThresholds[static_cast<size_t>(i)] = -999.99;
    // A threshold that is on but not shown draws no line.
    if (section->GetInt(("isTH" + n).c_str(), 0) != 0 && section->GetInt(("isVisible" + n).c_str(), 0) != 0)
      ThermoThresholds[static_cast<size_t>(i)] = -section->GetInt(("TH" + n).c_str(), 0) * 0.001;
  }
}

void TfrmMain::actModeThermoThresholdExecute(TObject*)
{
  auto dialog = std::make_unique<TfrmThermoTH>(this);
  EnableActiveRefBox(false);
  const int answer = dialog->ShowModal();
  EnableActiveRefBox(true);
  if (answer != mrOk)
    return;
  // The thresholds are read again before any window is updated, so that the windows do not redraw
  // with the old values. After Cancel nothing is read or redrawn.
  ReadThermoThresholds();
  if (MDIChildCount() > 0)
    if (auto* active = dynamic_cast<TfrmChild*>(ActiveMDIChild()))
      active->UpdateRefBoxRanges(false);
  for (int i = MDIChildCount() - 1; i >= 0; --i) {
    auto* child = dynamic_cast<TfrmChild*>(MDIChildren(i));
    if (child == nullptr || !child->IsTemperatureMode())
      continue;
    child->ReloadTemperatureThresholds();
    child->ShowTemperatureExcess();
  }
}

void TfrmMain::actShowMaxTemperatureTipExecute(TObject* Sender)
{
  // AutoCheck has already switched Checked when this runs, so it reads the new state.
  if (auto* action = dynamic_cast<TCustomAction*>(Sender))
    prefs_.ShowMaxTemperatureTip = action->Checked() ? 1 : 0;
}

// Written at once: the next temperature series reads it from the file.
void TfrmMain::actThermoAutoFilterExecute(TObject* Sender)
{
  auto* action = dynamic_cast<TCustomAction*>(Sender);
  if (action == nullptr)
    return;
  // The file is loaded before the one value is set, so that Save writes the other entries back
  // too.
  TIni ini(ThermoIniPath().c_str());
  ini.Load();
  ini.AddSection("MAIN")->SetInt("Filter", action->Checked() ? 1 : 0);
  ini.Save();
}

// Connects the temperature actions to their methods and sets their starting state. A command whose
// action does not exist is skipped, whereas a missing switch is created, which is why FindAction
// can be used without a null test after the loops.
void TfrmMain::WireTemperatureCommands()
{
  const std::pair<const char*, std::function<void(TObject*)>> commands[] = {
      {"actModeThermoThreshold", [this](TObject* s) { actModeThermoThresholdExecute(s); }},
      {"actModeTSensor", [this](TObject* s) { ThermoSensorTrace(s); }},
      {"actCmpTStat", [this](TObject* s) { actCmpTStatExecute(s); }},
      {"actMeasThermoAutomation", [this](TObject* s) { actMeasThermoAutomationExecute(s); }}};
  for (const auto& [name, execute] : commands)
    if (TCustomAction* action = FindAction(name))
      action->OnExecute = execute;
  // Switches of the temperature category, placed on no group of their own.
  const std::pair<const char*, std::function<void(TObject*)>> switches[] = {
      {"actShowMaxTemperatureTip", [this](TObject* s) { actShowMaxTemperatureTipExecute(s); }},
      {"actThermoAutoFilter", [this](TObject* s) { actThermoAutoFilterExecute(s); }}};
  for (const auto& [name, execute] : switches) {
    TCustomAction* action = FindAction(name);
    if (action == nullptr) {
      // The form is the owner and frees the action; the entry in actions_ lets FindAction find it
      // by name.
      auto* created = new TAction(this);
      created->SetName(UnicodeString(name));
      created->SetActionList(actionList_);
      created->SetCategory(u"Temperature");
      created->SetAutoCheck(true);
      actions_[name] = created;
      action = created;
    }
    action->OnExecute = execute;
  }
  FindAction("actShowMaxTemperatureTip")->SetChecked(prefs_.ShowMaxTemperatureTip != 0);
  {
    TIni ini(ThermoIniPath().c_str());
    ini.Load();
    FindAction("actThermoAutoFilter")->SetChecked(ini.AddSection("MAIN")->GetInt("Filter", 0) != 0);
  }
  // Gives the thresholds their values at start, before the threshold dialog has ever been opened.
  ReadThermoThresholds();
}
