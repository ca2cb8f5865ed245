/*
 * Runs measurements through the module's bound entries, either step by step or as one full run.
 * Preparation empties the instrument's trace and lets the module initialise it; EngineMeasStep
 * then calls the module in a loop until a trace is ready, the measurement ends or an error comes
 * back. Both sides share StateWord: the module receives its address, and EngineMeasStop writes a
 * request into it before stepping on. A full run prepares itself and finishes with an analysis of
 * the trace.
 */
#include "otdrcore/MeasControl.h"

#include <memory>

#include "analysis/TAutoData.h"
#include "analysis/TTH.h"
#include "link/TPort.h"
#include "otdrcore/EngineLog.h"
#include "otdrcore/OtdrEngine.h"
#include "otdrcore/TInstrument.h"
#include "otdrcore/TModuleManager.h"
#include "sor/TSorData.h"

namespace {

// The module's error that means "settings made for another instrument".
constexpr int32_t kModuleSettingsMismatch = 11;
// The module entry is not bound.
constexpr int32_t kEntryNotBound = 24;

// The analysis request of a complete measurement: the request record and,
// behind it, the thresholds its entry 1 points to.
struct MeasFullRequest {
  TAutoData request;
  TTH thresholds;
};

void SetLed(TInstrument& in, int on)
{
  if (in.Port != nullptr)
    in.Port->SetLed(on);
}

// With ErrorCode 0 and PrepareResult 5 the result is the module base plus 5. If MD_InitMeasure is
// not bound, both are 0 and the bare base comes back.
int32_t PreparationFailure(const TInstrument& in)
{
  // The module's own answer wins: a failed set-up stores no engine code.
  const int32_t code = in.ErrorCode != 0 ? in.ErrorCode : in.PrepareResult;
  return code == kModuleSettingsMismatch ? kMeasResultSettingsMismatch : kMeasResultModuleBase + code;
}

bool TraceReady(const TSorData& trace)
{
  // An assembled state is not enough by itself: while NAV is 0 or there are no points,
  // EngineMeasStep goes on stepping.
  return trace.FixedParameters->NAV != 0 && CountDataPoints(*trace.DataPoints) > 0;
}

}  // namespace

int32_t CountDataPoints(const TSorBlockDataPoints& points)
{
  return points.Groups.Count() > 0 ? points.GetPointsCount() : 0;
}

bool TInstrument::PrepareMeasurement()
{
  PrepareResult = 0;
  // A stored error blocks the preparation, and nothing in this method clears it.
  if (ErrorCode != 0)
    return false;
  {
    // Drops the data of the previous measurement before the module fills the trace again.
    const TSorData empty;
    Trace->Assign(&empty);
  }
  if (MD_InitMeasure == nullptr)
    return false;
  const int32_t r = MD_InitMeasure(Device, Trace.get(), MeasureKind);
  if (r != 0) {
    // Stored because the bool result cannot carry it; PreparationFailure turns it into the
    // caller's code.
    PrepareResult = r;
    return false;
  }
  const TLaserRecord* laser = Unit ? Unit->Laser(Unit->ActiveLaser) : nullptr;
  // Only an FB that starts with 'M' gives 651; a missing unit or laser falls back to 652.
  Trace->GeneralParameters->FT = laser != nullptr && laser->FB[0] == 'M' ? 651 : 652;
  Trace->SupplierParameters->SR = Version;
  Trace->ComputeLevelRange();
  Trace->HighestLevel = 0;
  return true;
}

int32_t EngineMeasPrepare(int32_t kind)
{
  OtdrEngine& e = Engine();
  if (e.Connected == 0 || !e.Instrument)
    return kMeasResultNotConnected;
  TInstrument& in = *e.Instrument;
  // Any kind other than 601 or 600 keeps the one already set.
  if (kind == 601)
    in.MeasureKind = 1;
  if (kind == 600)
    in.MeasureKind = 0;
  if (!in.PrepareMeasurement())
    return PreparationFailure(in);
  // Reached only after a successful preparation, so a failed one leaves the state word as it was.
  e.StateWord = kMeasStart;
  e.ViewSet = false;
  SetLed(in, 1);
  return 0;
}

int32_t EngineMeasStep(TSorData** out)
{
  OtdrEngine& e = Engine();
  if (e.Connected == 0 || !e.Instrument)
    return kMeasResultNotConnected;
  TInstrument& in = *e.Instrument;
  // A step after the end gets kMeasResultEnded, while the end itself is reported as
  // kMeasResultEndOfMeasurement.
  if (e.StateWord == kMeasFinished)
    return kMeasResultEnded;
  int32_t status = 0;
  for (;;) {
    // Looks at the status of the previous pass. A finished state outranks an error, so the caller
    // then sees a normal end.
    if (status != 0) {
      if (e.StateWord == kMeasFinished) {
        SetLed(in, 0);
        return kMeasResultEndOfMeasurement;
      }
      return kMeasResultModuleBase + status;
    }
    if (e.StateWord == kMeasFinished) {
      SetLed(in, 0);
      return kMeasResultEndOfMeasurement;
    }
    TRangeView& view = *in.RangeView;
    // Filled again on each pass, because ViewSet decides between the default view and the window
    // given through service 722.
    view.viewMode = 2;
    view.viewPoints = 800;
    if (e.ViewSet) {
      view.viewMode = 3;
      view.viewStart = e.ViewStart;
      view.viewEnd = e.ViewEnd;
    }
    status =
        in.MD_MeasStep != nullptr ? in.MD_MeasStep(in.Device, in.Trace.get(), &view, &e.StateWord) : kEntryNotBound;
    if (e.StateWord == kMeasAssembled && TraceReady(*in.Trace)) {
      try {
        if (out != nullptr)
          *out = in.Trace.get();
        in.Trace->ComputeLevelRange();
        in.Trace->SupplierParameters->SN = "Brantel";
        in.Trace->SupplierParameters->MFID = "VEQ-100";
        return 0;
      } catch (...) {
        // The next pass goes on with this step's status.
        continue;
      }
    }
    // If the module leaves the finish request standing without a usable trace, the end is reported
    // instead of stepping again.
    if (e.StateWord == kMeasFinishRequest)
      return kMeasResultEndOfMeasurement;
  }
}

int32_t EngineMeasStop(TSorData** out, int32_t quick)
{
  OtdrEngine& e = Engine();
  if (e.Connected == 0 || !e.Instrument)
    return kMeasResultNotConnected;
  // A measurement that has ended is not restarted by a stop request.
  if (e.StateWord == kMeasFinished)
    return kMeasResultStopAfterEnd;
  e.StateWord = quick != 0 ? kMeasAbortRequest : kMeasFinishRequest;
  const int32_t r = EngineMeasStep(out);
  if (r == 0) {
    // The first step still delivered a trace, so the module gets one more call after the request;
    // its result is ignored.
    EngineMeasStep(out);
    SetLed(*e.Instrument, 0);
    return 0;
  }
  return r == kMeasResultEnded ? kMeasResultStopAfterEnd : r;
}

int32_t EngineMeasFull(TSorData** out)
{
  OtdrEngine& e = Engine();
  if (e.Connected == 0 || !e.Instrument)
    return kMeasResultNotConnected;
  TInstrument& in = *e.Instrument;
  in.MeasureKind = 1;
  if (!in.PrepareMeasurement())
    return PreparationFailure(in);
  SetLed(in, 1);
  const int32_t status =
      in.MD_MeasFull != nullptr ? in.MD_MeasFull(in.Device, in.Trace.get(), 1, "zrv.sor") : kEntryNotBound;
  SetLed(in, 0);
  in.Trace->ComputeLevelRange();

  // The analysis runs with thresholds of its own for a fresh measurement,
  // not the engine's.
  try {
    // A failing analysis is only logged, and the measured trace and the module's status still
    // reach the caller.
    auto request = std::make_unique<MeasFullRequest>();
    TTH& th = request->thresholds;
    th.SetFreshMeasurement();
    request->request.trace = in.Trace.get();
    request->request.thresholds = &th;
    if (e.Modules)
      e.Modules->RunAnalysis(0, &request->request);
  } catch (...) {
    LogError('M', "error doing auto.", "");
  }
  if (out != nullptr)
    *out = in.Trace.get();
  return status == 0 ? 0 : kMeasResultModuleBase + status;
}
