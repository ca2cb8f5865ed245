// The acquisition cycle: a small state machine that the caller drives one
// step at a time (MeasStep) or that runs to its end (MeasFull); the start of
// an acquisition with its reference acquisitions at reduced sensitivity, and
// one complete reference acquisition.
#include <windows.h>

#include <algorithm>
#include <cmath>

#include "TMeasDeviceBase.h"
#include "TPassTable.h"
#include "TraceAccumulation.h"
#include "UnitFormulas.h"
#include "sor/TSorData.h"

namespace {

// The state word.
enum State : int32_t {
  kStart = 1,
  kReading = 2,
  kAssembled = 3,
  kRunning = 4,
  kFinishRequest = 5,
  kAbortRequest = 6,
  kFinished = 7,
};

// StopRequest.
enum Stop : int32_t { kGoOn = 0, kFinish = 1, kAbort = 3 };

// A null argument of a step.
constexpr int32_t kNullArgument = 2;

// Reference acquisitions read this many display points.
constexpr int32_t kReferencePoints = 500;
// View modes of the range view.
constexpr int32_t kViewNone = -1;
constexpr int32_t kViewOwn = 3;
constexpr int32_t kViewFinal = 5;
constexpr int32_t kViewReference = 6;

// Receiver modes of operation 12.
constexpr int32_t kSecondChannel = 0;
constexpr int32_t kMainChannel = 3;

TRangeView LocalView(int32_t mode)
{
  TRangeView view;
  view.viewPoints = kReferencePoints;
  view.viewMode = mode;
  return view;
}

}  // namespace

int32_t TMeasDeviceBase::NextPortionCycles() const
{
  const TParametersMF& p = *MeasParams;
  // A cycle of no shots (settings never programmed) counts as one shot.
  const int32_t perCycle = ShotsPerCycle > 0 ? ShotsPerCycle : 1;
  const int32_t owed = p.ScaleAVR > ShotCount ? (p.ScaleAVR - ShotCount) / perCycle : p.ScaleAVR / perCycle;
  // A request of no cycles would never complete.
  return owed > 0 ? owed : 1;
}

int32_t TMeasDeviceBase::MeasStep(TSorData* trace, TRangeView* window, int32_t* state)
{
  if (state == nullptr || !MeasParams) {
    ErrorCode = kNullArgument;
    return ErrorCode;
  }
  const int32_t word = *state;
  // A stop request is remembered; the step itself goes on.
  if (LastState != kAssembled) {
    if (word == kFinishRequest)
      StopRequest = kFinish;
    else if (word == kAbortRequest)
      StopRequest = kAbort;
  }
  int32_t next = 0;
  switch (LastState) {
  case kStart:
    PassTable.reset(TPassTable::ForSettings(*MeasParams).release());
    StartLossDb = 0.0f;
    BackscatterRatio = 0.0f;
    StartAcquisition(trace, window);
    next = kRunning;
    break;
  case kReading:
    AssembleResult(window, trace, &StopRequest);
    next = kAssembled;
    break;
  case kAssembled:
    if (word == kFinishRequest && StopRequest != kFinish) {
      // One more assembly finalises the trace.
      StopRequest = kFinish;
      next = kReading;
    } else if (StopRequest != kGoOn || word == kAbortRequest) {
      DetectedLength = 0;
      Stop();
      if (trace != nullptr)
        trace->AveragingOverride = 0;
      next = kFinished;
    } else if (MeasParams->RepeatMode != 0 && ShotCount >= int32_t{MeasParams->AVR} * int32_t{MeasParams->ScaleAVR}) {
      StartAcquisition(trace, window);
      next = kRunning;
    } else {
      CyclesPerPass = NextPortionCycles();
      SetCycle(TCycleRecord::Of(*MeasParams));
      next = kRunning;
    }
    break;
  case kRunning:
    WaitCycle(*MeasParams);
    next = kReading;
    break;
  default:
    break;
  }
  if (next != 0)
    *state = next;
  LastState = *state;
  return ErrorCode;
}

int32_t TMeasDeviceBase::MeasFull(TSorData* trace, int32_t mode, const char* /*fileName*/)
{
  MeasureFlag = mode;
  LastState = kStart;
  StopRequest = kGoOn;
  InitMeasure(trace, mode == 0 ? 1 : 0, SettingsPath());
  TRangeView view;
  view.viewPoints = kReferencePoints;
  view.viewMode = kViewNone;
  if (MeasParams)
    UpdateStepWindow(view);
  int32_t word = kStart;
  while (ErrorCode == 0) {
    MeasStep(trace, &view, &word);
    if (word == kFinished)
      break;
  }
  MeasureFlag = 2;
  return ErrorCode;
}

int32_t TMeasDeviceBase::StartAcquisition(TSorData* trace, TRangeView* window)
{
  (void)trace;
  TParametersMF& p = *MeasParams;
  TMeasSwitches& o = p.Switches;
  TParametersMF local;
  GainRatio = 1.0;
  double second = -1.0;  // the gain ratio a second reference needs; < 0: none
  TRangeView view2 = LocalView(kViewOwn);
  AcquisitionStartTick = GetTickCount();
  Unit->ActiveLaser = p.NumLaser;
  p.ExtraWindow = 0.0;

  if (o.aGost != 0) {
    if (DetectedLength <= 0)
      DetectFibreLength(0, 1);
    if (DetectedLength > p.LmaxNs && p.ExtraLM == 0) {
      p.ExtraWindow = DetectedLength - p.LmaxNs;
      // A window longer than the range reduces the averaging in proportion,
      // rounded down to a multiple of four cycles.
      if (p.ExtraWindow > p.LmaxNs && p.LmaxNs > 0 && ShotsPerCycle > 0) {
        const int32_t k = static_cast<int32_t>(p.ExtraWindow / p.LmaxNs);
        const int32_t block = (k + 1) * ShotsPerCycle * 4;
        p.ScaleAVR = static_cast<uint16_t>(p.SavedScaleAVR / block * ShotsPerCycle * 4);
      }
    }
  }
  local.CopyFrom(p);

  if (!(p.RepeatMode != 0 && Vf == 0)) {
    const TLaserRecord* laser = Unit->Laser(Unit->ActiveLaser);
    // The low-power reference.
    if (o.vP != 0 && laser != nullptr) {
      const double factor = std::pow(10.0, 0.1 * laser->swP);
      if (factor > 1.0) {
        o.lowPower = 0;
        local.Switches.lowPower = 1;
        GainRatio *= factor;
      }
    }
    // The low-gain reference.
    if (o.vG != 0) {
      local.Switches.lowG = 1;
      o.lowG = 0;
      GainRatio = std::pow(10.0, 0.2 * std::fabs(Unit->swG_5dB));
    }
    // The low-M reference; after another one a second reference follows.
    if (o.vM != 0 && Unit->dM > 0) {
      local.Switches.lowM = 1;
      o.lowM = 0;
      if (GainRatio > 1.0) {
        second = GainRatio;
        local.Switches.lowG = 0;
      }
      GainRatio = unitformulas::ModeGain(*Unit, LastMode, 0, p.PulseNs);
    }
    // The first reference.
    if (GainRatio > 1.0) {
      PassIndex = 1;
      local.ScaleAVR =
          GainRatio < 1.001 ? static_cast<uint16_t>(15 * Lckl) : static_cast<uint16_t>(ReferenceShots(local));
      TRangeView view1 = LocalView(window != nullptr ? kViewReference : kViewOwn);
      if (p.RepeatMode != 0 && Vf != 0 && window != nullptr)
        view1 = *window;
      local.Switches.vA = 0;
      local.Switches.vZ = 0;
      local.Switches.vA2 = 0;
      CheckApd(local);
      AcquireReference(&RefTrace, &RefTraceSecondChannel, &local, &view1);
      if (ZeroRatio[1] > 0.9)
        o.lowM = 1;
      if (GainRatio > 1.0 && RefTrace && PassTable)
        StoreTraceCopy(*PassTable, *RefTrace, 1, 0);
    }
    // The second reference.
    if (second >= 0) {
      local.ScaleAVR = static_cast<uint16_t>(std::max<int32_t>(local.ScaleAVR / 4, Lckl));
      PassIndex = 2;
      view2.viewMode = kViewReference;
      local.Switches.lowG = 1;
      local.Switches.vA = 0;
      local.Switches.vZ = 0;
      local.Switches.vA2 = 0;
      if (RefTrace && RelativePeak(*RefTrace) <= 1.0 / second) {
        // The first reference suffices: it is scaled to the second's gain.
        RefTrace->span = static_cast<uint32_t>(RefTrace->span * second);
        RefTrace->fullScale = static_cast<uint32_t>(RefTrace->fullScale * second);
        RefTrace->gain *= 1.0 / second;
        RefTrace->relGain *= second;
      } else {
        GainRatio = unitformulas::GainSwitchFactor(*Unit);
        AcquireReference(&RefTrace2, nullptr, &local, &view2);
        if (RefTrace2 && PassTable)
          StoreTraceCopy(*PassTable, *RefTrace2, 2, 0);
        if (RefTrace)
          RefTrace->relGain = 1.0;
      }
      local.Switches.lowG = 0;
      o.lowG = 0;
    }
  }

  CheckApd(p);
  if (PassIndex == 1 && HwConst && (*HwConst)[10] != 0 && GainRatio > 0 && LastMode == 0 && RefTrace)
    RefTrace->gain /= unitformulas::ModeGain(*Unit, 0, 0, p.PulseNs) / GainRatio;

  PassIndex = 0;
  SetupAcquisition(p);
  // Long shots are split into smaller portions, so that the caller gets
  // steps at a useful rate.
  if (p.RepeatMode == 0) {
    const double t = AcquisitionTime(p);
    if (t > 2.0)
      CyclesPerPass /= 4;
    else if (t > 1.0)
      CyclesPerPass /= 2;
    if (CyclesPerPass < 1)
      CyclesPerPass = 1;
  }
  SetCycle(TCycleRecord::Of(p));
  return ErrorCode;
}

int32_t TMeasDeviceBase::AcquireReference(std::unique_ptr<TAcqTrace>* slot, std::unique_ptr<TAcqTrace>* second,
                                          TParametersMF* settings, TRangeView* window)
{
  TRangeView localView = LocalView(kViewFinal);
  TRangeView& view = window != nullptr ? *window : localView;
  TParametersMF& s = settings != nullptr ? *settings : *MeasParams;
  SetupAcquisition(s);
  SetCycle(TCycleRecord::Of(s));
  UpdateStepWindow(view);
  if (slot == nullptr)
    return 0;
  if (!*slot)
    *slot = std::make_unique<TAcqTrace>();
  PlanReadout(**slot, view);
  WaitCycle(s);
  int32_t r = ReadPass(**slot);
  if (s.Switches.twoK != 0 && s.Switches.Ch2 == 0 && PassIndex != 0 && r != 0 && second != nullptr) {
    if (!*second)
      *second = std::make_unique<TAcqTrace>();
    PlanReadout(**second, view);
    SetModeRegister(kSecondChannel);
    r = ReadPass(**second);
    SetModeRegister(kMainChannel);
  }
  return r;
}
