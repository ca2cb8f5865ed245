/*
 * Drives the instrument's step function from a worker thread and passes each result to the window
 * through Synchronize. Execute repeats RunPass until one measuring pass has run; RunPass steps the
 * module, calls ShowProgress when averaged data has arrived and ends with Finish. ShowProgress
 * assigns the module's trace to the window's trace and works on that one, while Finish either
 * decides the next set-up step or analyses and saves the result. AutomaticSetup ties the passes
 * together: FinishSetup changes it and Execute reads it before the next pass. Updates separates
 * the first display of a pass from the later ones.
 */
#include "TMeasure.h"

#include <windows.h>
#include "sor/SorDistance.h"
#include "win/mmsystem.h"

#include <cstdlib>
#include <exception>
#include <string>

#include "TMeasureHost.h"
#include "TSetupProgress.h"
#include "Vcl_util/LumivexGlobals.h"
#include "Vcl_util/TModules.h"
#include "Vcl_util/TOTDR.h"
#include "analysis/FarEndZeroCorrection.h"
#include "analysis/TAutoData.h"
#include "analysis/TTH.h"
#include "link/TPort.h"
#include "sor/TEmbData1E.h"
#include "sor/TSorBlockEmbData.h"
#include "sor/TSorFile.h"
#include "standin/path.h"
#include "standin/replacing_file.h"
#include "vcl/AnsiString.h"

namespace {

// The brand put in the supplier block of a measured trace; empty keeps the module's.
const char BrandText[] = "Brantel";

constexpr uint32_t Rgb(int r, int g, int b)
{
  // Red sits in the lowest byte and blue in the third, so Navy is 0x800000 and Teal is 0x808000.
  return static_cast<uint32_t>(r) | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b) << 16;
}
constexpr uint32_t Navy = Rgb(0, 0, 128);
constexpr uint32_t Teal = Rgb(0, 128, 128);

// A distance on screen (1e-5 km) as a window value of the live view:
// two-way ns of the measured trace.
double WindowValue(long distance, const TSorData& trace)
{
  // GI is stored as the index times 100000, so 146800 means 1.468. The time, with the offset UO
  // added, is in units of 0.1 ns one way; the factor 0.2 turns it into ns and doubles it for the
  // way back, so 1000 units give 200 ns.
  const double gi = trace.FixedParameters->GI * 0.00001;
  const double km = distance * 1e-5;
  return (km / SorDistance::KmPerTime(gi) + trace.GeneralParameters->UO) * 0.2;
}

// Adding 0.5 before the truncating cast rounds values from zero up to the nearest thousandth:
// 0.0346 becomes 35.
int ToThousandths(double value) { return static_cast<int>(value * 1000 + 0.5); }

}  // namespace

TMeasure::TMeasure(bool CreateSuspended, TMeasureHost* host, TOTDR* instrument)
    : vcl::TThread(CreateSuspended), Host(host), Instrument(instrument)
{}

void TMeasure::Execute()
{
  Passes = 0;
  while (Passes <= 0) {
    // Passes counts the measuring pass alone. While AutomaticSetup is non-zero it stays 0 and the
    // loop comes round again; once FinishSetup has set AutomaticSetup to 0, the next pass is
    // counted and is the last.
    if (AutomaticSetup == 0)
      Passes += 1;
    RunPass();
  }
  Synchronize(this, [this] { Host->TemperatureHook(); });
  Synchronize(this, [this] { Host->SetFinished(true); });
  if (Host->SpreadsheetExport() != 0)
    Host->ExportSpreadsheet((ShareFolder + "meas.xls").c_str());
}

void TMeasure::RunPass()
{
  Updates = 0;
  // A set-up pass is always followed by another: the run goes on between
  // them, and no start may come in there.
  const bool setupPass = AutomaticSetup != 0;
  Host->SetMeasuring(true);
  // The lambdas capture locals and this by reference or pointer, which holds because Synchronize
  // returns after the user-interface thread has run them.
  Synchronize(this, [this] { Host->SetFinished(false); });
  TRangeView& view = *Instrument->LiveView;
  view.viewMode = AutomaticSetup != 0 ? -1 : 2;
  view.viewPoints = 1000;
  Synchronize(this, [this] { IndicatorOn(); });
  int state = 1;
  FinalState = 1;
  int result = 0;
  // MeasStep both receives the state and moves it on. The pass ends when the state reaches 7 or a
  // step returns a non-zero result.
  while (result == 0 && state != 7) {
    try {
      // Before the first update the window has no data of this pass to take a range from. Later
      // steps hand the visible range to the module, so zooming during a measurement takes effect
      // at the next step; with no visible range the previous limits stay.
      if (Updates > 0) {
        view.viewMode = AutomaticSetup != 0 ? -1 : 3;
        view.viewPoints = 1000;
        Synchronize(this, [this, &view] {
          long from = 0;
          long to = 0;
          if (Host->VisibleDistance(from, to)) {
            view.viewStart = WindowValue(from, *Instrument->Trace);
            view.viewEnd = WindowValue(to, *Instrument->Trace);
          }
        });
      }
      // The exchange reads and clears the request in one operation, so a stop is acted on once and
      // a request that arrives just afterwards is kept for the next step. Request 3 leads to state
      // 6, any other to state 5. FinalState keeps the choice for Finish, because MeasStep goes on
      // changing state.
      const int stop = Instrument->StopRequest.exchange(0);
      if (stop != 0) {
        state = stop == 3 ? 6 : 5;
        FinalState = state;
      }
      result = Instrument->MeasStep(state);
      const TSorData& trace = *Instrument->Trace;
      // A trace is shown in state 3 once it has averages and points; an empty one would leave
      // nothing to compute levels from.
      if (state == 3 && trace.FixedParameters->NAV != 0 && trace.DataPoints->GetPointsCount() > 0)
        Synchronize(this, [this] { ShowProgress(); });
    } catch (...) {
      // An exception does not end the pass by itself: the loop condition is tested again with the
      // current state and result, unless the thread has been told to terminate.
      if (Terminated())
        break;
    }
  }
  if (Instrument->Error != 0) {
    const std::string text = "Code: " + std::to_string(Instrument->Error);
    Host->ErrorBox(text.c_str(), "Error!");
  }
  // The flag goes down before Finish runs, because Finish may call NextLaser.
  if (!setupPass)
    Host->SetMeasuring(false);
  Synchronize(this, [this] { Finish(); });
}

void TMeasure::IndicatorOn()
{
  if (Instrument->Port != nullptr)
    Instrument->Port->SetLed(1);
}

void TMeasure::ShowProgress()
{
  TSorData* target = Host->WindowTrace(TraceIndex);
  if (target == nullptr)
    return;
  // Each update starts again from the module's trace, so the corrections and markings below have
  // to be repeated every time.
  target->Assign(Instrument->Trace.get());
  target->ComputeLevelRange();
  AverageEmbeddedGroupIndex(target);
  if (TemperaturePlus != 0)
    Host->TemperaturePlusUpdate(target);
  Host->SetAutomaticSetupFlag(target, AutomaticSetup);
  // A set-up pass leaves here, before Updates is incremented. Updates therefore stays 0 for the
  // whole pass and RunPass does not pass on a visible range.
  if (AutomaticSetup != 0) {
    if (TSetupProgress* setup = Host->SetupWindow())
      setup->AdvanceSetup(2);
    return;
  }
  if (TSetupProgress* setup = Host->SetupWindow())
    setup->HideSetup();
  if (Updates == 0)
    FirstUpdate(target);
  if (Host->CorrectZero()) {
    CorrectZero(target);
    CorrectZero(target);
  }
  MarkSupplier(target);
  // The first update of a new measurement fits the ranges, but just for the window's first trace;
  // a further trace must not change the scale of those already shown. A continued measurement
  // restores the user's view instead.
  if (Updates == 0 && Continuation == 0)
    Host->RefreshRanges(TraceIndex == 0);
  if (Updates == 0 && Continuation != 0)
    ContinueBox(target);
  // This comes after the fitting above, since the zoom starts from the window's own box as it then
  // stands.
  if (Updates == 0 && AutoZoom != 0 && Continuation == 0 && TraceIndex == 0) {
    try {
      ZoomLikeThePreviousView();
    } catch (...) {
      // A view that cannot be taken over leaves the window's own.
    }
  }
  Host->RefreshRanges(false);
  Host->RefreshRibbon();
  // Counted after all the first-update branches, which test for 0.
  Updates += 1;
  AdvanceProgress(target);
  Host->ProgressBarChanged();
}

// An anti-Stokes trace embedded in the target takes the mean group index
// of itself and the window's 1550 nm trace.
void TMeasure::AverageEmbeddedGroupIndex(TSorData* target)
{
  if (target->EmbData == nullptr)
    return;
  TEmbData1E* item = target->EmbData->FindItem("SOR");
  if (item == nullptr || item->GetKind() != TEmbData1E::DataNestedTrace)
    return;
  auto* nested = static_cast<TSorData*>(item->GetData());
  if (nested == nullptr || nested->ZRVParameters == nullptr || nested->ZRVParameters->GetTraceKind() != 1)
    return;
  const TSorData* at1550 = nullptr;
  // The search stops at the first null, so the window's traces must be numbered without gaps. The
  // first trace with NW 1550 is taken; without one the group index stays unchanged.
  for (int i = 0; at1550 == nullptr; ++i) {
    const TSorData* trace = Host->WindowTrace(i);
    if (trace == nullptr)
      break;
    if (trace->GeneralParameters->NW == 1550)
      at1550 = trace;
  }
  if (at1550 == nullptr)
    return;
  // With 146800 and 146820 stored, the mean is 1.4681 and 146810 is written back.
  const double mean = (nested->FixedParameters->GI * 0.00001 + at1550->FixedParameters->GI * 0.00001) / 2;
  nested->FixedParameters->GI = static_cast<int32_t>(mean * 100000 + 0.5);
}

// The first update of a continued measurement keeps the user's view over
// the new data.
void TMeasure::ContinueBox(TSorData* target)
{
  TBoxView box;
  if (!Host->GetBoxView(box))
    return;
  const int32_t points = target->DataPoints->GetPointsCount();
  if (points <= 0)
    return;
  const double uo = target->GeneralParameters->UO;
  const double gi = target->FixedParameters->GI * 0.00001;
  // Distances are whole units of 1e-5 km, measured from the offset UO, so 12.5 km is 1250000. The
  // levels passed below are in thousandths.
  auto distance = [&](double t) { return static_cast<long>(SorDistance::KmOfTime(t - uo, gi) * 100000); };
  ContinueView(box, distance(target->PointToTime(0)), distance(target->PointToTime(points - 1)),
               static_cast<long>(target->LowestLevel * 1000), static_cast<long>(target->HighestLevel * 1000));
  Host->SetBoxView(box);
  Host->Repaint();
}

void TMeasure::ZoomLikeThePreviousView()
{
  TBoxView own;
  TBoxView other;
  if (!Host->GetBoxView(own) || !Host->GetPreviousView(other))
    return;
  // The window's box is written back only when AutoZoomView accepts the pair; otherwise the view
  // is left as it was.
  if (!AutoZoomView(own, other))
    return;
  Host->SetBoxView(own);
  Host->TakeOverPreviousView();
}

// The status-bar bar: counted measurements count up to their total in navy,
// live ones cycle through ten steps in teal without a text.
void TMeasure::FirstUpdate(TSorData*)
{
  TMeasureProgressBar& bar = Host->ProgressBar();
  bar.Min = 0;
  bar.Position = 0;
  if (Instrument->Trace->Progress.Kind == TMeasProgress::Counted) {
    bar.Max = Instrument->Trace->Progress.Total;
    bar.Colour = Navy;
    bar.TextShown = true;
  } else {
    bar.Colour = Teal;
    bar.TextShown = false;
    bar.Max = 10;
  }
  bar.Visible = true;
}

void TMeasure::MarkSupplier(TSorData* target)
{
  TSorBlockSupplierParameters& supplier = *target->SupplierParameters;
  // Text that does not begin with a number reads as 0, so it is cleared like any value below 1,
  // while "7500" stays.
  if (std::atof(supplier.OTDR.c_str()) < 1)
    supplier.OTDR = "";
  if (BrandText[0] != '\0')
    supplier.SN = BrandText;
  if (ProductModelText[0] != '\0')
    supplier.MFID = ProductModelText;
}

void TMeasure::AdvanceProgress(TSorData* target)
{
  TMeasureProgressBar& bar = Host->ProgressBar();
  if (Instrument->Trace->Progress.Kind == TMeasProgress::Live) {
    // The wrap comes before the step, so with Max 10 the shown positions run 1 to 10 and then 1
    // again.
    if (bar.Position >= bar.Max)
      bar.Position = 0;
    bar.Position += 1;
    return;
  }
  const auto* zrv = target->ZRVParameters.get();
  // The averages so far divided by those of one step give the step number: 40960 with 8192 per
  // step is position 5. Without a usable step size the bar stays where it is, which also avoids
  // dividing by zero.
  const int perStep = zrv != nullptr && !zrv->Modes.empty() ? zrv->Modes[0].AVMM : 0;
  if (perStep > 0)
    bar.Position = target->FixedParameters->NAV / perStep;
}

void TMeasure::Finish()
{
  if (Instrument->Port != nullptr)
    Instrument->Port->SetLed(0);
  TSorData* target = Host->WindowTrace(TraceIndex);
  if (AutomaticSetup != 0) {
    FinishSetup(target);
    return;
  }
  if (target == nullptr)
    return;
  Analyse(target);
  // Analyse resets AnalysisState to 0 when it has run, so this test still finds NoAnalysis if it
  // returned early; automatic mode then does not unload the modules here.
  if (Host->AutomaticMode() && Instrument->Trace->Progress.AnalysisState != TMeasProgress::NoAnalysis) {
    // The module libraries go now; nothing may call into them afterwards.
    Instrument->ClearEntryPoints();
    Host->UnloadModulesAndTerminate();
    return;
  }
  Host->RefreshRanges(false);
  Host->Repaint();
  Host->ProgressBar().Visible = false;
  Host->ProgressBarChanged();
  // After a stop with request 3 nothing further is started: no power polling, upload, next laser
  // or beep.
  if (FinalState != 6) {
    Host->RestartPowerPolling();
    // A failed upload must not end a laser sequence.
    try {
      Host->OfferUpload();
    } catch (const std::exception& e) {
      LogError('M', "upload after measurement failed:", e.what());
    } catch (...) {
      LogError('M', "upload after measurement failed.", "");
    }
    if (!Host->NextLaser(TemperaturePlus != 0)) {
      if (TSetupProgress* setup = Host->SetupWindow())
        setup->ShowKeptWarning();
      Host->TemperatureMeasured();
    }
    if (DoBeep != 0)
      Host->Beep();
  }
}

// A set-up pass: another probe, the measurement, or the end of set-up on
// a bad fibre connection.
bool TMeasure::FinishSetup(TSorData* target)
{
  TSetupProgress* setup = Host->SetupWindow();
  if (target != nullptr && Host->CheckFiberConnection(target)) {
    // A non-zero answer asks for another probe; 0 makes the next pass the measurement. The
    // instrument is prepared again in either case, after the new settings have been chosen.
    AutomaticSetup = Host->AutoMeasureSetup(target, 0);
    Instrument->PrepareMeasure();
    if (AutomaticSetup != 0)
      return true;
    if (setup != nullptr)
      setup->EndSetup(false);
    return false;
  }
  Host->AutoMeasureSetup(nullptr, 6);
  // Clearing this ends the probing, yet Passes is still 0, so Execute goes on to a measuring pass.
  AutomaticSetup = 0;
  Instrument->PrepareMeasure();
  if (setup != nullptr)
    setup->EndSetup(true);
  return false;
}

void TMeasure::Analyse(TSorData* target)
{
  TAutoData data;
  data.trace = target;
  TTH* thresholds = Host->LaserThresholds();
  data.thresholds = thresholds;
  if (thresholds != nullptr) {
    // The thresholds are stored as unsigned thousandths, so THRef changes sign first: -40 becomes
    // 40000. A value must stay below about 65.5 to fit 16 bits. Without thresholds the trace keeps
    // its own.
    target->FixedParameters->ET = static_cast<uint16_t>(ToThousandths(thresholds->THEnd));
    target->FixedParameters->RT = static_cast<uint16_t>(ToThousandths(-thresholds->THRef));
    target->FixedParameters->LT = static_cast<uint16_t>(ToThousandths(thresholds->THLoss));
    if (target->ZRVParameters != nullptr)
      target->ZRVParameters->CT = static_cast<uint16_t>(ToThousandths(thresholds->dBkm));
  }
  TString& revision = target->SupplierParameters->SR;
  // The search for the marker keeps the version from being appended twice: "1.2" with version
  // "3.4" becomes "1.2 SWv 3.4" and is then left alone.
  if (VersionText.c_str()[0] != '\0' && std::string(revision.c_str()).find("SWv") == std::string::npos)
    revision = revision + " SWv " + VersionText;
  // Leaving here skips the share files as well as the analysis; the thresholds and revision are
  // already set.
  if (Instrument->Trace->Progress.AnalysisState == TMeasProgress::NoAnalysis)
    return;
  if (TModules* modules = Host->Modules())
    modules->DoAuto(FullAnalysis != 0 ? 0 : 1, &data, 0);
  Instrument->Trace->Progress.AnalysisState = 0;
  // File names are appended directly, so ShareFolder must end with a separator.
  const vcl::UnicodeString share = vcl::AnsiString(ShareFolder.c_str()).ToUnicode();
  {
    TSorFile file("wb", (share + u"meas.sor").c_str());
    if (file.GetStatus() == SorStatusOk)
      target->Write(file);
    if (file.Close() != SorStatusOk)
      LogError('M', "trace not written:", (ShareFolder + "meas.sor").c_str());
  }
  // Like the trace, the dump replaces the previous one only when whole.
  win::ReplacingFile dump(win::ToHostPath((share + u"damp.txt").c_str()).string());
  if (dump.Stream() != nullptr) {
    target->Dump(dump.Stream());
    dump.Commit();
  }
}
