// The main window's measurement and device commands: the starts, stops and
// the laser-by-laser sequence of the "Measurement" page, the new trace of a
// measurement in its trace window, connecting and disconnecting the
// instrument, the port dialog and the optical power polling.
#include <windows.h>
#include "win/mmsystem.h"

#include "Opentraces/TEventFilter.h"
#include "Opentraces/TOpenTraces.h"
#include "Opentraces/TRef.h"
#include "Opentraces/TRefList.h"
#include "Opentraces/TTraceFiles.h"
#include "Prgrsbar/TQProgressBar.h"
#include "Refbox/TRefBox.h"
#include "Sd_child/TfrmChild.h"
#include "Sd_otdr/TArrayParameters.h"
#include "Sd_otdr/TMeasPrmSetup.h"
#include "Sd_otdr/TMeasure.h"
#include "Sd_otdr/TParametersMF.h"
#include "Sd_otdr/TPowerMeasure.h"
#include "Sd_otdr/TfrmConnection.h"
#include "Sd_otdr/TfrmPort.h"
#include "Sd_otdr/TfrmPowerMeas.h"
#include "Sd_otdr/TfrmProgress.h"
#include "TMainMeasureHost.h"
#include "TfrmMain.h"
#include "Vcl_util/LumivexGlobals.h"
#include "Vcl_util/ProgramFolder.h"
#include "Vcl_util/StringFormat.h"
#include "Vcl_util/TModuleFiles.h"
#include "Vcl_util/TModules.h"
#include "Vcl_util/TOTDR.h"
#include "Vcl_util/TStringResource.h"
#include "analysis/TTH.h"
#include "sor/TSorData.h"
#include "thermomon/TThermoMeasAutomation.h"
#include "vcl/AnsiString.h"
#include "vcl/RxCtrls.h"
#include "vcl/ShortCuts.h"
#include "vcl/TScreen.h"
#include "vcl/TThread.h"

using namespace vcl;

namespace {

// MeasStart reads the kind of run from its sender's Tag: 201 gives a live run, any other value an
// averaged one, and 205 an averaged one with a temperature window besides.
constexpr int TagAverStart = 200;
constexpr int TagFastStart = 201;
constexpr int TagThermoPlus = 205;

// A null sender, or one that is not a component, gives 0. MeasStart takes that as an averaged
// start, since only TagFastStart makes a live one.
int TagOf(TObject* sender)
{
  auto* component = dynamic_cast<TComponent*>(sender);
  return component != nullptr ? component->Tag : 0;
}

// MeasStart appends "share\\" straight to this text, so the folder path has to end in a separator.
TString ProgramFolderText() { return TString(AnsiString(ProgramFolderPath()).c_str()); }

// A measurement replaces the events of the window's traces: the filters,
// the event marks and the table (when it lists one of them) follow.
void RefreshMeasuredEvents(TOpenTraces& traces, TfrmChild& window)
{
  TRefList& list = *window.RefList();
  for (int i = 0; i < list.Count(); ++i) {
    TRef* trace = list.Items(i);
    trace->EventFilter->Update();
    if (traces.ShownTrace() == trace)
      traces.ShowTrace(trace, traces.ShownWindow());
  }
  window.RebuildEventMarks(false);
}

}  // namespace

// The measurement host ------------------------------------------------------

TfrmChild* TMainMeasureHost::OpenWindow() const { return Main->IsChildOpen(Window) ? Window : nullptr; }

// Gives null when the window has closed or the index lies outside 0 to Count - 1, so callers must
// check the result. The trace stays the property of the window's list; ExportSpreadsheet therefore
// copies it before leaving the user-interface thread.
TSorData* TMainMeasureHost::WindowTrace(int index)
{
  TfrmChild* window = OpenWindow();
  if (window == nullptr || index < 0 || index >= window->RefList()->Count())
    return nullptr;
  TRef* ref = window->RefList()->Items(index);
  return ref != nullptr ? ref->Data.get() : nullptr;
}

// An empty or reversed range, such as 500 to 500, also answers false. By then both outputs have
// been written, so they count only when the result is true.
bool TMainMeasureHost::VisibleDistance(long& from, long& to)
{
  TfrmChild* window = OpenWindow();
  if (window == nullptr || window->RefBox == nullptr)
    return false;
  from = window->RefBox->GetXBorderMin();
  to = window->RefBox->GetXBorderMax();
  return to > from;
}

namespace {

// Takes a copy of the eight limits, so the view can still be used after the window it came from
// has closed.
TBoxView ViewOf(const TRefBox& box)
{
  TBoxView view;
  view.XBorderMin = box.GetXBorderMin();
  view.XBorderMax = box.GetXBorderMax();
  view.XValueMin = box.GetXValueMin();
  view.XValueMax = box.GetXValueMax();
  view.YBorderMin = box.GetYBorderMin();
  view.YBorderMax = box.GetYBorderMax();
  view.YValueMin = box.GetYValueMin();
  view.YValueMax = box.GetYValueMax();
  return view;
}

}  // namespace

bool TMainMeasureHost::GetBoxView(TBoxView& view)
{
  TfrmChild* window = OpenWindow();
  if (window == nullptr || window->RefBox == nullptr)
    return false;
  view = ViewOf(*window->RefBox);
  return true;
}

// Writes back the eight limits that ViewOf reads. It does not invalidate the box itself; Repaint
// is a separate call. A window closed in the meantime is passed over silently.
void TMainMeasureHost::SetBoxView(const TBoxView& view)
{
  TfrmChild* window = OpenWindow();
  if (window == nullptr || window->RefBox == nullptr)
    return;
  TRefBox& box = *window->RefBox;
  box.SetXValueMin(view.XValueMin);
  box.SetXValueMax(view.XValueMax);
  box.SetYValueMin(view.YValueMin);
  box.SetYValueMax(view.YValueMax);
  box.SetXBorderMin(view.XBorderMin);
  box.SetXBorderMax(view.XBorderMax);
  box.SetYBorderMin(view.YBorderMin);
  box.SetYBorderMax(view.YBorderMax);
}

// Previous is a plain pointer noted by MeasStart when the run began, and that window may have
// closed since. IsChildOpen only compares addresses, so it has to come before the first access
// through the pointer.
bool TMainMeasureHost::GetPreviousView(TBoxView& view)
{
  if (Previous == Window || !Main->IsChildOpen(Previous) || Previous->RefBox == nullptr)
    return false;
  view = ViewOf(*Previous->RefBox);
  return true;
}

// Takes over the regime and the five marker positions of the other window, while the borders are
// the own box's, adjusted first. The zeros given to markers 1 and 3 are only a starting state: the
// loop sets both again, going from 4 down to 0.
void TMainMeasureHost::TakeOverPreviousView()
{
  TfrmChild* window = OpenWindow();
  if (window == nullptr || Previous == Window || !Main->IsChildOpen(Previous))
    return;
  TRefBox& own = *window->RefBox;
  const TRefBox& other = *Previous->RefBox;
  own.AdjustBordersX();
  own.AdjustBordersY();
  own.SetRegime(other.GetRegime());
  own.MarkersBox->SetMarkerPosition(1, 0, true);
  own.MarkersBox->SetMarkerPosition(3, 0, true);
  for (int i : {4, 3, 2, 1, 0})
    own.MarkersBox->SetMarkerPosition(i, other.MarkersBox->GetMarker(i)->GetPosition(), true);
  own.Invalidate();
}

// Any non-zero value sets the bit. MeasStart sets the same bit on the instrument's own trace from
// flAuto.
void TMainMeasureHost::SetAutomaticSetupFlag(TSorData* trace, int on)
{
  if (trace != nullptr && trace->ZRVParameters != nullptr)
    trace->ZRVParameters->SetFlagBit11(on != 0);
}

void TMainMeasureHost::RefreshRanges(bool fit)
{
  if (TfrmChild* window = OpenWindow())
    window->UpdateRefBoxRanges(fit);
}

void TMainMeasureHost::Repaint()
{
  if (TfrmChild* window = OpenWindow())
    window->RefBox->Invalidate();
}

// The optional report hook runs first, so whoever listens hears of the change before the main
// window's own state follows.
void TMainMeasureHost::SetMeasuring(bool measuring)
{
  if (Main->OnMeasuringReport)
    Main->OnMeasuringReport(measuring);
  Main->SetMeasuring(measuring);
}

// Copies the host's Bar to the status bar. The limits go in before the position, so that the
// position is set against the new range, and the status picture appears and disappears together
// with the bar.
void TMainMeasureHost::ProgressBarChanged()
{
  TQProgressBar* shown = Main->StatusProgressBar();
  if (shown == nullptr)
    return;
  shown->SetMin(Bar.Min);
  shown->SetMax(Bar.Max);
  shown->SetPosition(Bar.Position);
  shown->SetclrForeground(static_cast<TColor>(Bar.Colour));
  shown->SetShowText(Bar.TextShown);
  shown->SetVisible(Bar.Visible);
  if (vcl::TImage* picture = Main->StatusImage())
    picture->SetVisible(Bar.Visible);
}
TSetupProgress* TMainMeasureHost::SetupWindow() { return Main->ProgressWindow(); }
// The leading :: is needed: inside this class the plain name means this method, not the global
// pointer.
TModules* TMainMeasureHost::Modules() { return ::Modules; }
bool TMainMeasureHost::CorrectZero() { return Main->OpenTraces().CorrectZero; }
bool TMainMeasureHost::AutomaticMode() { return Main->AutoRunMark(); }
int TMainMeasureHost::SpreadsheetExport() { return Main->SpreadsheetExportAllowed() ? 1 : 0; }
TTH* TMainMeasureHost::LaserThresholds() { return Main->AnalysisThresholds(); }

// The ribbon is brought up to date even when the measured window has closed; only the trace part
// depends on the window.
void TMainMeasureHost::RefreshRibbon()
{
  if (TfrmChild* window = OpenWindow()) {
    RefreshMeasuredEvents(Main->OpenTraces(), *window);
    window->UpdateRefListView();
    window->RefBox->Invalidate();
  }
  Main->UpdateRibbon();
}

int TMainMeasureHost::AutoMeasureSetup(TSorData* trace, int step)
{
  return ::Modules != nullptr ? ::Modules->AutoMeasureSetup(trace, step) : 0;
}

// Without modules there is nothing to ask, and the answer is true, so the measurement is not held
// up.
bool TMainMeasureHost::CheckFiberConnection(TSorData* trace)
{
  return ::Modules == nullptr || ::Modules->CheckFiberConnection(trace);
}

void TMainMeasureHost::UnloadModulesAndTerminate() { Application->Terminate(); }
// Does nothing while a polling thread exists, because StartPowerMeasure checks for one first.
void TMainMeasureHost::RestartPowerPolling() { Main->StartPowerMeasure(); }
// On the user-interface thread (the final step is synchronised), for the
// trace just measured: the window's current one.
void TMainMeasureHost::OfferUpload()
{
  if (TfrmChild* window = OpenWindow())
    Main->UploadAfterMeasurement(window);
}
// True means that the sequence goes on with a further laser, whose MeasStart has already been
// called by the time this returns.
bool TMainMeasureHost::NextLaser(bool temperaturePlus) { return Main->MeasureNextWavelength(temperaturePlus); }

// On the measurement thread. The window's first trace is copied on the
// user-interface thread, as the window may change or close meanwhile.
void TMainMeasureHost::ExportSpreadsheet(const char* path)
{
  std::unique_ptr<TSorData> trace;
  // Synchronize returns only after the lambda has run, so capturing the local by reference holds.
  // If the window has closed, the pointer stays null and the export is left out.
  TThread::Synchronize(nullptr, [&] {
    if (TSorData* data = WindowTrace(0)) {
      trace = std::make_unique<TSorData>();
      trace->Assign(data);
    }
  });
  if (trace == nullptr)
    return;
  Main->StartExcel();
  Main->ExportToExcel(trace.get(), AnsiString(path).ToUnicode());
  Main->StopExcel();
}

void TMainMeasureHost::TemperatureHook() { Main->ThermoMeasurementDone(); }

void TMainMeasureHost::TemperatureMeasured()
{
  if (TThermoMeasAutomation* automation = Main->ThermoAutomation())
    automation->SetMeasured(true);
}

// The temperature window follows the measured trace: its temperature
// trace is computed anew from each update that carries anti-Stokes data.
void TMainMeasureHost::TemperaturePlusUpdate(TSorData* measured)
{
  TfrmChild* window = Main->TemperatureWindow();
  if (measured == nullptr || window == nullptr || !Main->IsChildOpen(window) || window->RefList()->Count() == 0)
    return;
  // The computation works on a copy, so the measured trace keeps its data, and the shown
  // temperature trace stays as it was when no sensor trace results.
  auto computed = std::make_unique<TSorData>();
  computed->Assign(measured);
  if (Main->GetThermoSensorTrace(computed.get(), nullptr) == 0)
    return;
  TRef* shown = window->RefList()->Items(0);
  shown->Data->Assign(computed.get());
  // The level range and the event filter depend on the data just assigned, so both are renewed
  // before the window works out its ranges.
  shown->Data->ComputeLevelRange();
  shown->EventFilter->Update();
  window->UpdateRefBoxRanges(false);
  window->ShowTemperatureExcess();
  window->RefBox->Invalidate();
}

// The last call is the Windows function, with :: because this method hides it. It sounds 2000 Hz
// for 1.5 seconds and holds up the calling thread for that long, whereas MessageBeep returns at
// once.
void TMainMeasureHost::Beep()
{
  MessageBeep(MB_OK);
  MessageBeep(MB_OK);
  ::Beep(2000, 1500);
}

// With no owner window given, MB_TASKMODAL is what keeps the calling thread's other top-level
// windows from being used until the box is closed.
void TMainMeasureHost::ErrorBox(const char* text, const char* caption)
{
  MessageBoxA(nullptr, text, caption, MB_TASKMODAL | MB_ICONERROR | MB_OK);
}

// Enabling ------------------------------------------------------------------

void TfrmMain::MeasStartUpdate(TObject*)
{
  const bool connected = IsConnected();
  const bool measuring = IsMeasuring();
  // Live and averaged runs both count as measuring; only the averaged one blocks the average
  // start, because that command also switches a live run over to averaging.
  const bool averaging = measuring && instrument_ != nullptr && instrument_->Averaging != 0;
  TCustomAction* aver = FindAction("actMeasAverStart");
  TCustomAction* fast = FindAction("actMeasFastStart");
  // With flFast set, averaging is not offered at all, whatever the connection state.
  if (measSettings_ != nullptr && measSettings_->flFast != 0)
    aver->SetEnabled(false);
  else
    aver->SetEnabled(connected && !averaging);
  // Unlike the average start, the live start needs an idle instrument.
  fast->SetEnabled(connected && !measuring);
}

void TfrmMain::MeasStopUpdate(TObject*) { FindAction("actMeasStop")->SetEnabled(IsMeasuring()); }

// The three proxy buttons mirror whichever real action fits the state. Idle they show average,
// live, temperature; during a live run average, stop, temperature; during averaging stop, live,
// stop.
void TfrmMain::MeasProxyUpdate(TObject* Sender)
{
  // The real actions are updated first, because their Enabled state is copied to the proxies
  // below.
  MeasStartUpdate(Sender);
  MeasStopUpdate(Sender);
  TCustomAction* aver = FindAction("actMeasAverStart");
  TCustomAction* fast = FindAction("actMeasFastStart");
  TCustomAction* stop = FindAction("actMeasStop");
  TCustomAction* plus = FindAction("actMeasAverStartThermoPlus");
  const bool measuring = IsMeasuring();
  const bool averaging = measuring && instrument_ != nullptr && instrument_->Averaging != 0;
  TCustomAction* shown[3] = {aver, fast, plus};
  if (averaging) {
    shown[0] = stop;
    shown[2] = stop;
  } else if (measuring) {
    shown[1] = stop;
  }
  static const char* const proxies[3] = {"actMeasProxy1", "actMeasProxy2", "actMeasProxy3"};
  for (int i = 0; i < 3; ++i) {
    TCustomAction* proxy = FindAction(proxies[i]);
    if (proxy == nullptr || shown[i] == nullptr)
      continue;
    proxy->SetCaption(shown[i]->Caption());
    proxy->SetEnabled(shown[i]->Enabled());
    proxy->SetImageIndex(shown[i]->ImageIndex());
    proxy->OnExecute = [this](TObject* s) { MeasProxy(s); };
    proxy->OnUpdate = [this](TObject* s) { MeasProxyUpdate(s); };
    proxy->Tag = 210 + i;
  }
  // Enter starts a live measurement and, while one runs, switches it to
  // averaging; "Start (Average)" keeps its own shortcut otherwise.
  if (!measuring) {
    aver->SetShortCut(TextToShortCut(u"Ctrl+M"));
    fast->SetShortCut(VK_RETURN);
  } else if (!averaging) {
    // Enter moves from the live start to the average start, and the live start gets no shortcut,
    // so that one key does not belong to two actions. During averaging neither branch runs and the
    // shortcuts stay as they were.
    aver->SetShortCut(VK_RETURN);
    fast->SetShortCut(0);
  }
}

// Starts and stops ------------------------------------------------------------

void TfrmMain::MeasProxy(TObject* Sender)
{
  // Cleared first, so that the automatic mode stays off when there is no page, no connection or no
  // laser marked for measuring.
  if (measSettings_ != nullptr)
    measSettings_->flAuto = 0;
  // The page is saved before the settings are used, so that values just edited take part in this
  // run.
  ApplyMeasPrmPage();
  // The page's "Auto" mode is the first measured laser's: the settings in
  // use follow it.
  if (measSettings_ != nullptr && measPrmPage_ != nullptr && IsConnected()) {
    // Only the first laser with WLFlag set counts: with flags 0, 1, 1 the second laser's flAuto
    // decides and the third is not looked at.
    for (int i = 0; i < measPrmPage_->LaserCount(); ++i)
      if (measPrmPage_->Laser(i)->WLFlag != 0) {
        measSettings_->flAuto = measPrmPage_->Laser(i)->flAuto;
        break;
      }
  }
  // The real action is handed on instead of the sender, since MeasStart derives the kind of run
  // from the tag it receives.
  MeasStart(TagOf(Sender) == TagAverStart ? FindAction("actMeasAverStart") : FindAction("actMeasFastStart"));
}

// Starts a run, or turns a running live one into averaging. wavelengthStep_ is 0 for a fresh start
// and above 0 when MeasureNextWavelength calls this for a further laser, which then shares the
// number and the window of the first.
void TfrmMain::MeasStart(TObject* Sender)
{
  // An averaged run in progress is left alone; a live one passes, as it can be switched.
  if (instrument_ == nullptr || (IsMeasuring() && instrument_->Averaging != 0))
    return;
  const int tag = TagOf(Sender);
  // Waits for the polling thread to end, so that it does not use the instrument alongside the
  // measurement.
  StopPowerMeasure();
  const bool switching = IsMeasuring() && instrument_->Averaging == 0;
  const bool automatic = measSettings_ != nullptr && measSettings_->flAuto != 0;
  if (instrument_->Trace != nullptr && instrument_->Trace->ZRVParameters != nullptr)
    instrument_->Trace->ZRVParameters->SetFlagBit11(automatic);
  // A request left from an earlier stop would make MeasureNextWavelength break off the sequence
  // after its first laser.
  stopRequested_.store(false, std::memory_order_release);
  if (measuringWindow_ != nullptr && !IsChildOpen(measuringWindow_))
    measuringWindow_ = nullptr;
  if (switching) {
    // The live thread has to be over before Averaging and the probe settings change below, since
    // it works on the same instrument.
    instrument_->StopRequest.store(3);
    Sleep(100);
    WaitForMeasurement();
    // The averaged measurement goes on the live one's trace; its events go.
    if (measuringWindow_ != nullptr && measuringWindow_->RefList()->Count() > 0) {
      // Trace 0 is the one the averaged run continues on; TraceIndex is set to 0 for this case
      // further down.
      TSorData* first = measuringWindow_->RefList()->Items(0)->Data.get();
      first->KeyEvents = std::make_unique<TSorBlockKeyEvents>();
      RefreshMeasuredEvents(*openTraces_, *measuringWindow_);
    }
  }
  instrument_->Averaging = tag != TagFastStart ? 1 : 0;
  if (tag == TagFastStart && measSettings_ != nullptr)
    measSettings_->flAuto = 0;
  // A live start never runs the automatic set-up.
  const bool setup = measSettings_ != nullptr && measSettings_->flAuto != 0;
  // The first laser's probe settings, or the settings chosen on it for the
  // further lasers.
  if (::Modules != nullptr && setup && wavelengthStep_ == 0)
    ::Modules->AutoMeasureSetup(instrument_.get(), 1);
  else if (::Modules != nullptr && wavelengthStep_ != 0)
    ::Modules->AutoMeasureSetup(static_cast<TSorData*>(nullptr), 3);
  else if (::Modules != nullptr)
    ::Modules->AutoMeasureSetup(static_cast<TSorData*>(nullptr), 5);
  // A refusal returns before a number is used up or a trace, window or thread is created.
  if (instrument_->PrepareMeasure() == 0)
    return;
  // A switched run keeps the live run's trace and window, and gets new ones only if that window
  // has been closed.
  if (!switching || measuringWindow_ == nullptr) {
    // With measCounter_ at 4, the first laser's run becomes number 5, and the further lasers of
    // the sequence keep 5.
    const int number = wavelengthStep_ != 0 ? measCounter_ : ++measCounter_;
    const UnicodeString name = FormatStringText(measuredNameFormat_, u"%02d", number);
    auto trace = std::make_unique<TRef>(name);
    trace->Data->Assign(instrument_->Trace.get());
    // The measurement fills the points.
    trace->Data->DataPoints = std::make_unique<TSorBlockDataPoints>();
    // Until its first update the trace is the laser's now chosen, not the
    // one the instrument's trace was last measured with.
    if (instrument_->Unit != nullptr)
      if (const TLaserRecord* laser = instrument_->Unit->Laser(instrument_->Unit->ActiveLaser);
          laser != nullptr && laser->NW != 0)
        trace->Data->GeneralParameters->NW = static_cast<decltype(trace->Data->GeneralParameters->NW)>(laser->NW);
    trace->Modified = 1;
    bool created = false;
    // Further lasers add their traces to the first laser's window; a new one is made for them only
    // if that has been closed.
    if (wavelengthStep_ == 0 || measuringWindow_ == nullptr) {
      measuringWindow_ = CreateChild(name);
      created = true;
    }
    // The release hands the trace over to the window. The second argument is false for a window
    // just created and true for one that already existed.
    measuringWindow_->AddRef(trace.release(), !created);
    measuringWindow_->SetModified(true);
    measuringWindow_->Show();
  }
  // The automation hears of averaged runs only. The call needs measuringWindow_ settled, and it
  // comes before the thread starts.
  if (tag != TagFastStart && thermoAutomation_ != nullptr)
    thermoAutomation_->AveragedMeasurementStarting(measuringWindow_);
  // The temperature window is made once per sequence and serves the further lasers too, unless it
  // has been closed. TemperaturePlusUpdate later fills its trace 0, which is the one added here.
  if (tag == TagThermoPlus &&
      (wavelengthStep_ == 0 || temperatureWindow_ == nullptr || !IsChildOpen(temperatureWindow_))) {
    const UnicodeString name = ThermoTraceName(measuringWindow_->RefList()->Items(0)->FileName);
    auto trace = std::make_unique<TRef>(name);
    trace->Modified = 1;
    if (trace->Data->ZRVParameters != nullptr)
      trace->Data->ZRVParameters->TYP = "TC";
    temperatureWindow_ = CreateChild(name);
    temperatureWindow_->AddRef(trace.release(), false);
    temperatureWindow_->SetModified(true);
  }
  ReapMeasurements();
  auto host = std::make_unique<TMainMeasureHost>(this, measuringWindow_);
  // The first other trace window in MDI order becomes the one whose view and markers the host can
  // take over.
  for (int i = 0; i < MDIChildCount(); ++i)
    if (auto* other = dynamic_cast<TfrmChild*>(MDIChildren(i)); other != nullptr && other != measuringWindow_) {
      host->Previous = other;
      break;
    }
  // Created suspended, so that every field below is set before the thread can read it; Start
  // releases it.
  auto measure = std::make_unique<TMeasure>(true, host.get(), instrument_.get());
  measure->ShareFolder = ProgramFolderText() + "share\\";
  // The conditional covers the whole "or": either the DoAuto preference or an automatic set-up
  // gives 1.
  measure->FullAnalysis = prefs_.DoAuto != 0 || setup ? 1 : 0;
  measure->DoBeep = prefs_.DoBeep;
  measure->Continuation = switching ? 1 : 0;
  // A new trace has just been added at the end, so with three traces in the window the index is 2.
  measure->TraceIndex = switching ? 0 : measuringWindow_->RefList()->Count() - 1;
  // The set-up runs for the first laser only; further lasers take the settings chosen on it.
  measure->AutomaticSetup = setup && wavelengthStep_ == 0 ? 1 : 0;
  measure->TemperaturePlus = tag == TagThermoPlus ? 1 : 0;
  measure->AutoZoom = TraceWindowCount() > 1 && prefs_.DoAutoZoom != 0 ? 1 : 0;
  // The list owns the thread, and WaitForMeasurement and ReapMeasurements still use it after it
  // has ended, so it must not delete itself.
  measure->FreeOnTerminate = false;
  // The unique_ptr is moved into the list next, so a plain pointer is kept for the call to Start.
  TMeasure* started = measure.get();
  // The newest run goes to the front, the only place WaitForMeasurement looks. The host is stored
  // beside its thread because the thread holds a plain pointer to it.
  measurements_.insert(measurements_.begin(), {std::move(measure), std::move(host)});
  // The run counts as started from here, not only once its thread has
  // begun: a start pressed meanwhile finds the instrument measuring.
  SetMeasuring(true);
  started->Start();
  if (setup && progressWindow_ != nullptr) {
    progressWindow_->ProgressBar->SetPosition(2);
    // The warning is reset for the first laser only, so one raised there is still held while the
    // further lasers are measured.
    if (wavelengthStep_ == 0)
      progressWindow_->Warning = 0;
    progressWindow_->Show();
  }
  Sleep(200);
}

// Waits for the newest run only; one that has not started is not waited for. It must not be called
// from the measurement thread, which would then wait for itself.
void TfrmMain::WaitForMeasurement()
{
  if (!measurements_.empty() && measurements_.front().first->Started())
    measurements_.front().first->WaitFor();
}

// Looks at every entry, because an earlier run may still be finishing behind the newest one.
bool TfrmMain::MeasurementRunning() const
{
  for (const auto& measurement : measurements_)
    if (measurement.first->Started() && !measurement.first->Finished())
      return true;
  return false;
}

// Threads of earlier measurements that have ended go; the one that calls
// back into this window right now stays until the next start.
void TfrmMain::ReapMeasurements()
{
  for (auto it = measurements_.begin(); it != measurements_.end();) {
    if (it->first->Finished()) {
      // The thread is joined before its entry is erased, which destroys both the thread object and
      // its host.
      it->first->WaitFor();
      it = measurements_.erase(it);
    } else {
      ++it;
    }
  }
}

void TfrmMain::MeasStop(TObject*)
{
  if (instrument_ != nullptr)
    instrument_->StopRequest.store(1);
  // Set before the wait, because the ending run may still ask for the next laser, and
  // MeasureNextWavelength must then see the request.
  stopRequested_.store(true, std::memory_order_release);
  if (thermoAutomation_ != nullptr)
    thermoAutomation_->Stop();
  Sleep(100);
  WaitForMeasurement();
}

// Does nothing when no run is active and, unlike MeasStop, leaves the temperature automation
// running. It also passes a different StopRequest value, the one MeasStart uses to end a live run.
void TfrmMain::MeasStopQuick(TObject*)
{
  if (!IsMeasuring() || instrument_ == nullptr)
    return;
  instrument_->StopRequest.store(3);
  stopRequested_.store(true, std::memory_order_release);
  Sleep(100);
  WaitForMeasurement();
}

// Reads the settings of the nth laser, counted from 1, makes that laser active and saves the
// result. instrument_ must exist. Without settings or a unit the answer is 0, which
// MeasureNextWavelength takes as the end of the sequence.
int TfrmMain::SelectLaser(int n)
{
  TOTDR& otdr = *instrument_;
  if (measSettings_ == nullptr || otdr.Unit == nullptr)
    return 0;
  TString laser = otdr.Unit->GetActiveLaserName();
  const int answer = measSettings_->ReadLaser(otdr.LaserFile.c_str(), otdr.Unit->ID.c_str(), laser, n);
  otdr.Unit->SelectLaserByName(laser.c_str());
  // Filled after the laser has been selected, since the record takes in the unit as well as the
  // settings.
  lumivex::TParametersMF record;
  record.Assign(*measSettings_, *otdr.Unit);
  record.WriteToFile(otdr.MeasParamFile.c_str());
  return answer;
}

// With two lasers in the file, the first call raises the step from 0 to 1, and laser 2 is found
// and started. The second call raises it to 2, laser 3 is not found, the step returns to 0 and the
// traces get their wavelength names.
bool TfrmMain::MeasureNextWavelength(bool temperaturePlus)
{
  const int previous = wavelengthStep_;
  wavelengthStep_ += 1;
  // The step counts from 0 and lasers from 1, hence the added 1. After a stop request laser 0 is
  // passed instead and the sequence ends whatever the answer.
  const int answer = SelectLaser(StopRequested() ? 0 : wavelengthStep_ + 1);
  // Only a laser the file names continues the sequence.
  if (answer != -1 || StopRequested())
    wavelengthStep_ = 0;
  if (wavelengthStep_ != 0) {
    const char* next = measSettings_ != nullptr && measSettings_->flFast != 0 ? "actMeasFastStart"
                       : temperaturePlus                                      ? "actMeasAverStartThermoPlus"
                                                                              : "actMeasAverStart";
    MeasStart(FindAction(next));
    return true;
  }
  // A non-zero previous step means that more than one laser was started; a single measurement
  // keeps its plain name.
  if (previous != 0 && measuringWindow_ != nullptr && IsChildOpen(measuringWindow_)) {
    TTraceFiles::MakeWavelengthNames(measuringWindow_->RefList());
    measuringWindow_->UpdateRefListView();
  }
  stopRequested_.store(false, std::memory_order_release);
  return false;
}

// The instrument --------------------------------------------------------------

void TfrmMain::CreateDevice()
{
  instrument_ = std::make_unique<TOTDR>(ProgramFolderText(), thresholds_.get());
  // The modules and the automation are given the new address each time, because the instrument
  // they knew before is destroyed on every reconnect.
  if (Modules != nullptr)
    Modules->RememberInstrument(instrument_.get());
  if (thermoAutomation_ != nullptr)
    thermoAutomation_->SetInstrument(instrument_.get());
}

void TfrmMain::ShowConnectionState(const UnicodeString& text)
{
  if (statusBar_ != nullptr && statusBar_->Panels()->Count() > 0)
    statusBar_->Panels()->Items(0)->SetText(text);
}

bool TfrmMain::ConnectDevice()
{
  // Both the measurement and the polling thread hold the instrument's address, so they must have
  // ended before it is destroyed.
  StopMeasurementQuick();
  // Nothing may point at the instrument that goes.
  if (measPrmPage_ != nullptr)
    measPrmPage_->SetInstrument(nullptr);
  // Emptied before CreateDevice, since the assignment there would otherwise build the new
  // instrument while the old one still exists.
  instrument_.reset();
  CreateDevice();
  instrument_->StartConnection();
  bool connected = false;
  {
    auto window = std::make_unique<TfrmConnection>(nullptr, instrument_.get(), &connected);
    connecting_ = true;
    // A handler, when set, stands in for the modal window and must return mrOk to report success.
    const int result = RunConnectionWindow ? RunConnectionWindow(*window) : window->ShowModal();
    connecting_ = false;
    // The dialog's result has the last word over whatever the window wrote through its pointer.
    connected = result == mrOk;
  }
  // On failure the attempt is ended first and the port released after it. The unconnected
  // instrument stays in place, so instrument_ is not null afterwards.
  if (!connected) {
    ShowConnectionState(UnicodeString());
    const TCursor saved = Screen->Cursor();
    Screen->SetCursor(crHourGlass);
    instrument_->StopConnection();
    Screen->SetCursor(saved);
    instrument_->ReleasePort();
  }
  linkFlags_.Connected.store(connected, std::memory_order_release);
  if (measPrmPage_ != nullptr)
    measPrmPage_->SetInstrument(instrument_.get());
  if (connected) {
    // Must exist before SelectLaser, which gives up without settings.
    measSettings_ =
        std::make_unique<lumivex::TArrayParameters>(instrument_->Model, instrument_->ParamDescriptionFile.c_str());
    wavelengthStep_ = 0;
    SelectLaser(1);
    // The connected text is preferred; the general state text fills in when it is empty.
    ShowConnectionState(instrument_->ConnectedText.IsEmpty() ? instrument_->StateText : instrument_->ConnectedText);
    StartPowerMeasure();
    ReloadMeasPrmPage();
    if (thermoAutomation_ != nullptr)
      thermoAutomation_->InstrumentConnected();
  }
  return connected;
}

void TfrmMain::ConnectToDevice(TObject*)
{
  // The same command connects and disconnects, depending on the current state.
  if (!IsConnected()) {
    ConnectDevice();
    return;
  }
  // Disconnecting ends the threads, releases the port and clears the page's pointer before the
  // instrument is destroyed. A fresh unconnected one follows at once, so that page, modules and
  // automation point at an existing object again.
  StopMeasurementQuick();
  if (instrument_ != nullptr)
    instrument_->ReleasePort();
  linkFlags_.Connected.store(false, std::memory_order_release);
  ShowConnectionState(UnicodeString());
  if (measPrmPage_ != nullptr)
    measPrmPage_->SetInstrument(nullptr);
  instrument_.reset();
  CreateDevice();
  if (measPrmPage_ != nullptr)
    measPrmPage_->SetInstrument(instrument_.get());
}

void TfrmMain::actConnectToDeviceUpdate(TObject*)
{
  TCustomAction* action = FindAction("actConnectToDevice");
  const bool connected = IsConnected();
  action->SetImageIndex(connected ? 50 : 49);
  UnicodeString caption =
      StringResource != nullptr ? StringResource->GetString(connected ? 50529 : 50528) : UnicodeString();
  // The English words step in when the string resource is absent or has no entry.
  if (caption.IsEmpty())
    caption = connected ? u"Disconnect" : u"Connect";
  action->SetCaption(caption);
  // Connecting and disconnecting both destroy the instrument, so the command is barred during a
  // measurement.
  action->SetEnabled(!IsMeasuring());
}

void TfrmMain::StopMeasurementQuick()
{
  StopPowerMeasure();
  if (IsMeasuring())
    MeasStopQuick(nullptr);
  // A measurement that ends right now still has its last calls to make.
  WaitForMeasurement();
}

void TfrmMain::SetupPort(TObject*)
{
  EnableActiveRefBox(false);
  StopPowerMeasure();
  {
    TfrmPort dialog(this, ProgramFolderText(), &linkFlags_);
    // ConnectDevice replaces instrument_, so both callbacks go through this and read the member
    // anew instead of holding its address.
    dialog.Connect = [this] { ConnectDevice(); };
    dialog.FreePort = [this] {
      StopMeasurementQuick();
      if (instrument_ != nullptr)
        instrument_->ReleasePort();
    };
    dialog.ShowModal();
  }
  EnableActiveRefBox(true);
  // Does nothing if a connection made from the dialog has already restarted the polling, or if the
  // instrument is not initialised.
  StartPowerMeasure();
}

void TfrmMain::StartPowerMeasure()
{
  // At most one polling thread exists; callers may therefore call this without checking.
  if (powerThread_ != nullptr || instrument_ == nullptr || instrument_->Initialised == 0)
    return;
  int value = 0;
  int mode = 0;
  // A trial call: an answer of 0 means that the instrument gives no power reading, and no thread
  // is made. The two values read are not used.
  if (instrument_->CallService(MeasService::OpticalPower, &value, &mode) == 0)
    return;
  // Created suspended, and holding plain pointers to the window and the instrument, so
  // StopPowerMeasure must run before either of them is destroyed.
  powerThread_ = std::make_unique<TPowerMeasure>(true, powerWindow_.get(), instrument_.get(), &linkFlags_);
  powerThread_->SetPriority(tpNormal);
  powerThread_->Start();
}

void TfrmMain::StopPowerMeasure()
{
  if (powerThread_ == nullptr)
    return;
  // Terminate only asks the thread to end; the wait makes sure it has done so before the object is
  // deleted. A thread that never started is not waited for.
  powerThread_->Terminate();
  if (powerThread_->Started())
    powerThread_->WaitFor();
  powerThread_.reset();
}

void TfrmMain::actPowerFrmExecute(TObject*)
{
  // Hidden first, so that Show brings the window up afresh with ServiceMode already set.
  powerWindow_->Hide();
  powerWindow_->ServiceMode.store(true, std::memory_order_release);
  powerWindow_->Show();
}

// Drops the pointers to a closing window. Running hosts keep theirs and ask IsChildOpen before
// each use instead.
void TfrmMain::ForgetChild(TfrmChild* child)
{
  if (measuringWindow_ == child)
    measuringWindow_ = nullptr;
  if (temperatureWindow_ == child)
    temperatureWindow_ = nullptr;
  if (thermoAutomation_ != nullptr)
    thermoAutomation_->WindowClosing(child);
}

// Compares addresses and does not read through child, so it can be asked about a window that has
// already been destroyed.
bool TfrmMain::IsChildOpen(const TfrmChild* child)
{
  if (child == nullptr)
    return false;
  for (int i = 0; i < MDIChildCount(); ++i)
    if (MDIChildren(i) == child)
      return true;
  return false;
}

// The "Measurement" page --------------------------------------------------------

void TfrmMain::CreateMeasPrmPage()
{
  // The page is created once; calling this again only connects the controls anew.
  if (measPrmPage_ == nullptr)
    measPrmPage_ = std::make_unique<TMeasPrmSetup>(instrument_.get());
  TMeasPrmSetup& page = *measPrmPage_;
  // Both helpers give null when the control is missing or of another type, and that null is passed
  // on to the page.
  auto combo = [this](const char* name) { return dynamic_cast<TComboBox*>(ValueControl(name)); };
  auto spin = [this](const char* name) { return dynamic_cast<TRxSpinEdit*>(ValueControl(name)); };
  page.SetLaserCombo(combo("cbxUnit"));
  page.SetBCEdit(spin("EditBC"));
  page.SetGIEdit(spin("EditGI"));
  page.SetLmaxCombo(combo("cbxLmax"));
  page.SetL1Combo(combo("cbxL1"));
  page.SetL2Combo(combo("cbxL2"));
  page.SetLresCombo(combo("cbxLres"));
  page.SetPulseCombo(combo("cbxPulse"));
  page.SetTimeCombo(combo("cbxTime"));
  TRibbonGroup* common = nullptr;
  for (TRibbonGroup* group : groups_)
    if (group->Name() == u"MeasPrmCommonGroup")
      common = group;
  page.SetCommonGroup(common);
  page.SetRefreshTimeCombo(combo("cbxRefreshTime"));
  page.SetTimeAsParameterAction(FindAction("actTimeAsPrmEnable"));
  page.SetManualAction(FindAction("actMeasPrmManual"));
  page.SetAutoAction(FindAction("actMeasPrmAuto"));
  page.SetLowPowerAction(FindAction("actMeasPrmLowPowerEnable"));
  page.SetHighResAction(FindAction("actMeasPrmHighResEnable"));
  page.SetApplyToAllAction(FindAction("actMeasPrmApplyToAll"));
  // Emptied before the loop, so that a repeated call does not list the lasers twice.
  page.ClearLaserActions();
  for (const char* name : {"cbxLaser1", "cbxLaser2", "cbxLaser3", "cbxLaser4", "cbxLaser5", "cbxLaser6"})
    if (TCustomAction* action = FindAction(name))
      page.AddLaserAction(action);
}

void TfrmMain::FreeMeasPrmPage() { measPrmPage_.reset(); }

void TfrmMain::ReloadMeasPrmPage()
{
  if (measPrmPage_ == nullptr)
    return;
  // The laser actions are reset even without a connection, and the display is refreshed in either
  // case; only loading needs the instrument.
  measPrmPage_->ResetLaserActions();
  if (IsConnected())
    measPrmPage_->Load();
  MeasPrmPageDisplay(nullptr);
}

// The counterpart of ReloadMeasPrmPage: MeasProxy calls it to write the page's values back before
// a start.
void TfrmMain::ApplyMeasPrmPage()
{
  if (measPrmPage_ != nullptr && IsConnected())
    measPrmPage_->Save();
}

void TfrmMain::WireMeasurementCommands()
{
  // An action that does not exist is skipped, and without an update handler the action keeps the
  // one it has.
  auto bind = [this](const char* name, std::function<void(TObject*)> execute, std::function<void(TObject*)> update) {
    TCustomAction* action = FindAction(name);
    if (action == nullptr)
      return;
    action->OnExecute = std::move(execute);
    if (update)
      action->OnUpdate = std::move(update);
  };
  auto startUpdate = [this](TObject* s) { MeasStartUpdate(s); };
  bind(
      "actMeasAverStart", [this](TObject* s) { MeasProxy(s); }, startUpdate);
  bind(
      "actMeasFastStart", [this](TObject* s) { MeasProxy(s); }, startUpdate);
  // Goes straight to MeasStart, so that its own tag 205 arrives there; MeasProxy passes on only
  // the average or the live action.
  bind(
      "actMeasAverStartThermoPlus", [this](TObject* s) { MeasStart(s); }, startUpdate);
  for (const char* proxy : {"actMeasProxy1", "actMeasProxy2", "actMeasProxy3"})
    bind(
        proxy, [this](TObject* s) { MeasProxy(s); }, [this](TObject* s) { MeasProxyUpdate(s); });
  bind(
      "actMeasStop", [this](TObject* s) { MeasStop(s); }, [this](TObject* s) { MeasStopUpdate(s); });
  bind(
      "actMeasQuickStop", [this](TObject* s) { MeasStopQuick(s); }, nullptr);
  bind(
      "actConnectToDevice", [this](TObject* s) { ConnectToDevice(s); },
      [this](TObject* s) { actConnectToDeviceUpdate(s); });
  bind(
      "actSetupPort", [this](TObject* s) { SetupPort(s); }, nullptr);
  bind(
      "actPowerFrm", [this](TObject* s) { actPowerFrmExecute(s); }, nullptr);
  // StartPowerMeasure hands this window to its thread and actPowerFrmExecute uses it unchecked, so
  // this method has to run before either of them.
  powerWindow_ = std::make_unique<TfrmPowerMeas>(nullptr);
  progressWindow_ = std::make_unique<TfrmProgress>(nullptr);
}
