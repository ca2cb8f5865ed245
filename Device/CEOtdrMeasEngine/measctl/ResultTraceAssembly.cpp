// One portion of the main acquisition becomes the caller's result trace:
// the decision to finish or to move to the next interleave phase, the
// read-out, and the conversion into levels, points, "LINF" values and the
// maker-block words.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "GainStepJoin.h"
#include "ParametersReader.h"
#include "ResultTraceNumbers.h"
#include "TMeasDeviceBase.h"
#include "TPassTable.h"
#include "TraceAccumulation.h"
#include "TraceZeroNoise.h"
#include "analysis/PeriodicPattern.h"
#include "sor/SorDateTime.h"
#include "sor/TSorData.h"

using acqnum::OneWayDb;
using acqnum::Trunc32;
using resultnum::Word16Of;

namespace {

constexpr size_t kOptClcOffs = 13, kOptBeard = 16, kOptSwFilter = 22;

// Linear full-scale values of the level scale: the 24-bit sum FFF000h, and
// 10^6.5 for units of the other kind.
constexpr double kFullScaleLinear = 16773120.0;
constexpr double kOtherUnitLinear = 3162277.0;

// The pass table's row 0: the accumulations of its filled phases.
int32_t StoredAccumulations(const TPassTable& table)
{
  int32_t sum = 0;
  for (int32_t k = 0; k < table.Columns; ++k)
    if (const TAcqTrace* t = table.At(0, k))
      sum += t->accumulations;
  return sum;
}

// The unit's doubles that begin with swG_5dB, by GainIndex.
double GainStepOf(const TUnitOTDR& unit)
{
  const double steps[] = {unit.swG_5dB, unit.swG2};
  return unit.GainIndex >= 0 && unit.GainIndex < 2 ? steps[unit.GainIndex] : 0.0;
}

uint16_t SetBit(uint16_t flags, uint16_t bit, bool on)
{
  return on ? static_cast<uint16_t>(flags | bit) : static_cast<uint16_t>(flags & ~bit);
}

}  // namespace

void TMeasDeviceBase::UpdateStepWindow(TRangeView& w)
{
  if (!MeasParams)
    return;
  const TParametersMF& s = *MeasParams;
  w.rangeEnd = s.LmaxNs;
  w.rangeMark = 0.95 * s.LmaxNs;
  w.noisePosition = 0.95 * s.LmaxNs + s.ExtraWindow;
  w.windowStart = s.L1;
  w.windowEnd = s.L2;
  switch (w.viewMode) {
  case -1:
    w.viewPoints = 0;
    break;
  case 1:
  case 2:
    w.viewStart = s.L1;
    w.viewEnd = s.L2;
    break;
  case 5:
  case 6:
    w.viewStart = s.L1;
    w.viewEnd = s.L2;
    w.viewPoints = BufferLimit;
    break;
  default:
    break;
  }
}

int32_t TMeasDeviceBase::AssembleResult(TRangeView* window, TSorData* trace, int32_t* stop)
{
  // Without settings there is nothing to assemble against.
  if (window == nullptr || trace == nullptr || !MeasParams) {
    ErrorCode = 2;
    return 2;
  }
  int32_t& request = stop != nullptr ? *stop : StopRequest;
  TParametersMF& s = *MeasParams;
  TAcqTrace a;

  // Time budget of an averaging by time, less 700 x one block's duration
  // during the first 50 s.
  const uint32_t elapsed = GetTickCount() - AcquisitionStartTick;
  double budget = s.TimeS * 1000.0;
  if (elapsed < 50000) {
    const double block = (s.LmaxNs + s.ExtraWindow) * s.ScaleAVR * s.Serial * 1e-9;
    budget -= 700.0 * block;
  }

  const int32_t columns = PassTable ? PassTable->Columns : 1;
  const int32_t cycleShots = CyclesPerPass * ShotsPerCycle;
  // A stop the caller asked for stands: the decision is taken only while
  // the measurement goes on.
  if (s.RepeatMode == 0 && request == 0) {
    int32_t total = ShotCount + (SumTrace ? SumTrace->accumulations : 0);
    int32_t target = ShotCount;
    if (PassTable) {
      total = cycleShots + StoredAccumulations(*PassTable);
      target = static_cast<int32_t>(std::ceil(static_cast<float>(s.AVR) / static_cast<float>(columns)));
    }
    if ((s.flTime == 0 && total >= s.AVR * s.ScaleAVR) || (s.flTime != 0 && elapsed >= budget)) {
      request = 1;
    } else if (Options[kOptTwoK] == 0 && total >= s.ScaleAVR && cycleShots != 0) {
      // Portions taken, in cycles of the pass; none counted without cycles.
      const int32_t q = ShotCount / cycleShots;
      if (q == columns * SumPortions)
        request = 2;
      if (q == target && columns > 1)
        request = 2;
    }
  }

  switch (request) {
  case 0: {
    const int32_t t = ShotCount + (SumTrace ? SumTrace->accumulations : 0);
    if (IsValidPointDivisor(s, t) == 0 && t >= s.ScaleAVR)
      window->viewMode = -1;
    break;
  }
  case 1:
  case 2:
    window->viewMode = 5;
    break;
  case 3:
    window->viewMode = -1;
    break;
  default:
    break;
  }

  UpdateStepWindow(*window);
  PlanReadout(a, *window);
  if (Options[kOptTwoK] != 0)
    SetModeRegister(3);

  bool finish = false;
  if (ReadPass(a) == 0) {
    // The result trace keeps what it held.
    request = 1;
    finish = true;
  } else {
    if (PassTable) {
      StoreTraceCopy(*PassTable, a, 0, PassTable->Phase);
      if (request == 1 && PassTable->Columns > 1)
        InterleaveTraces(*PassTable, a);
    }

    // Two acquisitions on grids shifted against each other.
    if (Options[kOptK2] != 0) {
      SetModeRegister(0);
      TAcqTrace b;
      b.Assign(a);
      b.zeroLevel = 0;
      ReadPass(b);
      MergeShiftedPair(a, b, 0, Serial);
      b.Clear();
      if (request == 0)
        SetModeRegister(3);
    }

    // Refreshes the unit temperature at the end of a long measurement.
    if (request == 1 && elapsed > 3000 && LastMode == 0 && Unit->U25A > 0) {
      int32_t value = 0;
      ServiceFunction(kServiceUnitTemperature, &value, nullptr);
    }

    FillResultTrace(&a, trace);
    RemovePeriodicPattern(trace);
    const double tick = 2000.0 / ClockValue();
    if (a.segMain.step == 1 && a.segMain.count > 100 && Options[kOptHwFilter] == 0 &&
        PulseTicks <= Unit->Tfrc / tick + 1.0 && Options[kOptBeard] == 0 && HwConst)
      SuppressEchoes(trace, (*HwConst)[3] + 2);

    // The second receiver channel goes into the nested trace.
    TEmbData1E* second = Options[kOptTwoK] != 0 ? trace->EmbData->FindItem("SOR") : nullptr;
    if (second != nullptr && second->GetNestedTrace() != nullptr) {
      SetModeRegister(0);
      if (TsMode == 1)
        a.segMain.start -= 2;
      a.zeroLevel = 0;
      a.relGain = 1.0;
      const int32_t read = ReadPass(a);
      if (TsMode == 1)
        a.segMain.start += 2;
      if (read != 0) {
        FillResultTrace(&a, second->GetNestedTrace());
        second->GetDataSize();
        SetModeRegister(3);
      }
    }

    if (request == 2) {
      // The next interleave phase.
      if (PassTable && PassTable->Columns > 1)
        ++PassTable->Phase;
      SetupAcquisition(s);
      request = 0;
    } else if (request == 1 || request == 3) {
      finish = true;
    }
  }

  if (finish) {
    if (Options[kOptSwFilter] != 0)
      trace->ZRVParameters->Flags |= resultnum::kFlagFiltered;
    trace->AveragingOverride = 0;
    if (trace->EmbData->GetCount() > 0)
      if (TEmbData1E* item = trace->EmbData->FindItem("SOR"))
        if (TSorData* nested = item->GetNestedTrace())
          nested->AveragingOverride = 0;
    PassTable.reset();
    SumTrace.reset();
    RefTrace.reset();
    RefTrace2.reset();
  }
  a.Clear();
  return ErrorCode;
}

// What the steps of a result trace share: the acquisition, the settings,
// the trace's blocks and the values one step leaves for the next.
struct TMeasDeviceBase::ResultFill {
  TAcqTrace& a;
  TSorData* trace;
  const TParametersMF& s;
  TUnitOTDR& unit;
  const bool vG;
  const bool vM;
  TAcqTrace* ref;
  TSorBlockZRVParameters& z;
  TSorBlockFixedParameters& f;
  TSorBlockDataPoints& d;
  // The pulse width at the fibre start, from the groups as they stand.
  const double startPulse;
  // Set by the steps in turn.
  double m = 0.0;  // the non-linearity's level at full scale, 0.001 dB
  const TLaserRecord* laser = nullptr;
  bool fast = false;
  double ms = 0.0;  // the scale's depth, dB
  int32_t total = 0;
  TSorBlockZRVParameters::ModeRecord* mode = nullptr;
  double pp = 0.0;  // point spacing
};

void TMeasDeviceBase::FillResultTrace(TAcqTrace* acquired, TSorData* trace)
{
  if (acquired == nullptr || trace == nullptr || acquired->accumulations == 0 || !MeasParams)
    return;
  TSorBlockFixedParameters& f = *trace->FixedParameters;
  ResultFill c{*acquired,
               trace,
               *MeasParams,
               *Unit,
               Options[kOptVG] != 0,
               Options[kOptVM] != 0,
               (LastMode != 0 || Options[kOptTwoK] == 0) ? RefTrace.get() : RefTraceSecondChannel.get(),
               *trace->ZRVParameters,
               f,
               *trace->DataPoints,
               f.TPW > 0 ? f.GetPulseWidthAtTime(0.0) : 0.0};
  c.z.SetLinearityFactor(c.a.linCoeff);
  c.z.Flags &= static_cast<uint16_t>(~(resultnum::kFlagModeGainJoined | resultnum::kFlagGainStepJoined));
  // The host analyses this same trace between steps, and its analysis keeps
  // the points it saw as the unfiltered copy: left in place, that copy of an
  // earlier, coarser step would come back over the fresh points at the next
  // analysis.
  trace->AltDataPoints.reset();
  trace->Analysed = 0;
  c.z.Flags &= static_cast<uint16_t>(~resultnum::kFlagFiltered);
  JoinReferences(c);
  StampResult(c);
  SetLevelWords(c);
  SetScaleDepth(c);
  SetModeAndNoise(c);
  SetWindowOffsets(c);
  SetPulseGroups(c);
  FillDataPoints(c);
}

void TMeasDeviceBase::JoinReferences(ResultFill& c)
{
  TAcqTrace& a = c.a;
  const bool vG = c.vG;
  const bool vM = c.vM;
  TAcqTrace* ref = c.ref;
  TSorBlockZRVParameters& z = c.z;
  const double startPulse = c.startPulse;
  // Joining with the reference acquisitions.
  if (ref != nullptr) {
    if (RefTrace2) {
      JoinGainStep(*ref, *RefTrace2, 0);
      RefTrace2.reset();
    }
    bool calibrated = false;
    if (Options[kOptClcOffs] != 0) {
      const double factor = SelfCalibrateNonlinearity(a, *ref, 1);
      if (factor > 0.0) {
        z.SetLinearityFactor(factor);
        calibrated = true;
      }
    }
    z.Flags = SetBit(z.Flags, resultnum::kFlagSelfCalibrated, calibrated);
    const int32_t mode = (Options[kOptVM] + 2) * Options[kOptClcOffs];
    const double r = startPulse > 80.0 ? JoinGainStepWithTail(a, *ref, mode) : JoinGainStep(a, *ref, mode);
    z.Flags = SetBit(z.Flags, resultnum::kFlagModeGainJoined, vM && r > 0.0);
    z.Flags = SetBit(z.Flags, resultnum::kFlagGainStepJoined, !vM && vG && r > 0.0);
  }
}

void TMeasDeviceBase::StampResult(ResultFill& c)
{
  TAcqTrace& a = c.a;
  const TParametersMF& s = c.s;
  TUnitOTDR& unit = c.unit;
  TSorBlockZRVParameters& z = c.z;
  TSorBlockFixedParameters& f = c.f;
  if (unit.U25A > 0)
    z.SetTemperature2(unit.Temperature2);
  f.DTS = UtcTimeNow();
  z.LDTS = static_cast<int32_t>(LocalTimeNow());
  f.NAV = a.accumulations;
  f.AR = Trunc32((s.ExtraWindow + s.LmaxNs) * 5.0);
}

void TMeasDeviceBase::SetLevelWords(ResultFill& c)
{
  TAcqTrace& a = c.a;
  TUnitOTDR& unit = c.unit;
  const bool vG = c.vG;
  const bool vM = c.vM;
  TAcqTrace* ref = c.ref;
  TSorBlockZRVParameters& z = c.z;
  TSorBlockFixedParameters& f = c.f;
  const double startPulse = c.startPulse;
  // The non-linearity's level at full scale, 0.001 dB.
  c.m = OneWayDb(a.nonlinFactor) * 1000.0;
  z.LFPO = Word16Of(c.m);

  c.laser = unit.Laser(unit.ActiveLaser);
  z.LaserRef() = static_cast<int16_t>(
      c.laser != nullptr && startPulse < c.laser->Tfrc ? Trunc32(c.laser->PowerCoef * 1000.0 + 0.5) : 0);

  const uint16_t g = Word16Of(OneWayDb(a.relGain / (ref != nullptr ? ref->relGain : 1.0)) * 1000.0);
  z.GainStepRef() = vG ? Word16Of(unit.swG_5dB * 1000.0) : 0;
  if ((z.Flags & resultnum::kFlagGainStepJoined) != 0)
    z.GainStepRef() = g;
  z.dM = static_cast<int16_t>(vM ? g : 0);
  z.ZeroRatioDiff() = static_cast<uint16_t>(Trunc32((ZeroRatio[0] - ZeroRatio[1]) * 10000.0));

  c.fast = (z.Flags & resultnum::kFlagFast) != 0;
  if (c.fast) {
    z.NoiseSteps.clear();
    z.TNL = 0;
  } else {
    f.AT = static_cast<uint16_t>((GetTickCount() - AcquisitionStartTick + 50) / 100);
  }
}

void TMeasDeviceBase::SetScaleDepth(ResultFill& c)
{
  TAcqTrace& a = c.a;
  TUnitOTDR& unit = c.unit;
  TSorBlockZRVParameters& z = c.z;
  auto& fast = c.fast;
  // The depth of the dB scale.
  if (GainRatio < 2.0)
    z.SetMaxFromLinear(kFullScaleLinear);
  else
    z.SetMaxLevel(a.relGain < 100.0 ? -45.0 : -50.0);
  if (unit.ID.Find("EL") >= 0) {
    z.SetMaxFromLinear(kOtherUnitLinear);
    z.Flags |= resultnum::kFlagOtherUnit;
  }
  if (unit.SC > 0.0) {
    if (!fast)
      z.SetMaxLevel(-unit.SC);
    if (UnitOffsetOnce != 0) {
      z.SetMaxLevel(-unit.SC);
      UnitOffsetOnce = 0;
    }
  }
  c.ms = z.MAX * static_cast<double>(z.Scale) * 1e-6;
  if (c.ms > 46.0) {
    // The range class compresses the negative levels of deep scales.
    const int32_t q = static_cast<int32_t>(std::trunc(41.0 - c.ms)) / 5;
    const int32_t rangeClass = std::min(1 - q, 3);
    z.Flags = static_cast<uint16_t>((z.Flags & ~resultnum::kFlagRangeClass) | (rangeClass << 12));
  }
}

void TMeasDeviceBase::SetModeAndNoise(ResultFill& c)
{
  TAcqTrace& a = c.a;
  const TParametersMF& s = c.s;
  TUnitOTDR& unit = c.unit;
  TSorBlockZRVParameters& z = c.z;
  auto& m = c.m;
  auto& fast = c.fast;
  c.total = a.TotalCount();
  z.ZERO = Word16Of(a.zeroRatio * 65535.0);
  c.mode = z.Modes.empty() ? nullptr : &z.Modes[0];
  if (c.mode != nullptr) {
    c.mode->NPMM = c.total;
    c.mode->AVMM = a.accumulations;
  }

  // The noise record: the signal-to-noise level of this portion.
  const uint16_t snl = Word16Of(z.LinearToRelativeLevel(TraceSnr(a)) * 1000.0 + m);
  if (a.accumulations == s.ScaleAVR) {
    z.NoiseSteps.clear();
    z.TNL = 0;
  }
  if (z.TNL == 0) {
    z.SNL = static_cast<int16_t>(snl);
    z.NASF = static_cast<uint16_t>(a.accumulations);
  }
  if (!fast)
    z.AppendAveragingStep(snl, static_cast<uint32_t>(a.accumulations));

  if (c.mode != nullptr) {
    if (HwConst) {
      const size_t at = 6 + (*HwConst)[5];
      c.mode->BWU1 = static_cast<int16_t>(at < HwConst->size() ? (*HwConst)[at] : 0);
    }
    c.mode->BWU2 = unit.BW;
    c.mode->GU = static_cast<int16_t>(Trunc32(GainStepOf(unit)));
    c.mode->SER = static_cast<int16_t>(a.segMain.step != 0 ? Serial / a.segMain.step : Serial);
  }
  z.PWM = static_cast<int16_t>(unit.PwmStep);
  if (unit.PWMax > 4)
    z.SetApdWords(unit.ApdValue1, unit.ApdValue2);
  else
    z.SetApdWords(0.0, 0.0);
}

void TMeasDeviceBase::SetWindowOffsets(ResultFill& c)
{
  TAcqTrace& a = c.a;
  TSorData* trace = c.trace;
  const TParametersMF& s = c.s;
  TUnitOTDR& unit = c.unit;
  TSorBlockZRVParameters& z = c.z;
  TSorBlockFixedParameters& f = c.f;
  auto& laser = c.laser;
  // Offsets of the window and of the first point, 100 ps one-way.
  c.pp = PointSpacing();
  const double t0 = StartSample * (2000.0 / ClockValue()) + StartDelay();
  const TAcqSegment& head = a.segFirst.samples ? a.segFirst : a.segMain;
  const TAcqSegment& tail = a.segLast.samples ? a.segLast : a.segMain;
  const double tFirst = head.start * c.pp + t0;
  const double tLast = (tail.start + static_cast<double>(tail.step) * tail.count) * c.pp + t0;
  z.dOwt0 = static_cast<int16_t>(Word16Of((trace->MeasuredWindowStart - tFirst) * 5.0));
  z.dOwt1 = static_cast<int16_t>(Word16Of((trace->MeasuredWindowEnd - tLast) * 5.0));
  double ao = tFirst * 5.0;
  if (TsMode == 2 && LastMode != 0)
    ao += unit.Atp.L0;
  f.AO = Trunc32(Trunc32(ao) - resultnum::FibreOffset(unit, s.GI, laser));
  if (f.AO < 0)
    f.FPO = -f.AO;
}

void TMeasDeviceBase::SetPulseGroups(ResultFill& c)
{
  TAcqTrace& a = c.a;
  TSorBlockZRVParameters& z = c.z;
  TSorBlockFixedParameters& f = c.f;
  auto& m = c.m;
  auto& total = c.total;
  auto& pp = c.pp;
  // One pulse-width group per segment, each with its own spacing.
  const int16_t pulse = f.TPW > 0 && !f.PWU.empty() ? f.PWU[0] : 0;
  const int32_t groups = 1 + (a.segFirst.count > 0) + (a.segLast.count > 0);
  f.SetPulseWidthsCount(groups);
  std::fill(f.PWU.begin(), f.PWU.end(), pulse);
  size_t g0 = 0;
  auto group = [&](const TAcqSegment& seg, int32_t phases) {
    f.DS[g0] = Trunc32(seg.step * pp / phases * 50000.0);
    f.NPPW[g0] = seg.count;
    ++g0;
  };
  if (a.segFirst.count > 0)
    group(a.segFirst, 1);
  group(a.segMain, a.segMain.phases > 0 ? a.segMain.phases : 1);
  if (a.segLast.count > 0)
    group(a.segLast, 1);

  f.NFSF = 10000;
  int16_t noise = 0;
  int32_t repetitions = 0;
  z.GetNoiseLevel(z.TNL, noise, repetitions);
  f.SetNoiseFloor(2.4 - noise * 0.001);
  if (total > 0)
    f.PO = Word16Of(5000.0 * std::log10(a.relGain) + m + 0.5);
}

void TMeasDeviceBase::FillDataPoints(ResultFill& c)
{
  TAcqTrace& a = c.a;
  TSorData* trace = c.trace;
  TUnitOTDR& unit = c.unit;
  TSorBlockZRVParameters& z = c.z;
  TSorBlockDataPoints& d = c.d;
  auto& ms = c.ms;
  auto& total = c.total;
  // The data points.
  TSorBlockDataPoints1SF& points = *d.FirstGroup();
  if (static_cast<int32_t>(points.Points.size()) != total) {
    points.Points.resize(static_cast<size_t>(std::max(total, 0)), 0);
    d.ComputeLevels();
  }
  if (points.Points.empty())
    return;
  float y = 1.0f;
  if (a.span != 0)
    y = static_cast<float>(std::pow(10.0, ms / 5.0) / a.span);
  a.BuildLevels();
  TEmbData1E* linear = trace->EmbData->FindItem("LINF");
  float* lin = nullptr;
  int32_t linCount = 0;
  if (linear != nullptr && a.levelCount > 0) {
    lin = linear->SetLinearPoints(a.levelCount);
    linCount = a.levelCount;
    std::copy(a.levels.get(), a.levels.get() + a.levelCount, lin);
    linear->DataSize = 4 * a.levelCount;
  }
  if (unit.SC <= 30.0 && TsMode != 0)
    points.SF = 500;
  const int32_t count = static_cast<int32_t>(points.Points.size());
  d.Levels.resize(points.Points.size());
  const float sf = static_cast<float>(points.SF);
  for (int32_t i = 0; i < count; ++i) {
    const float x = (i < a.levelCount ? a.levels[i] : 0.0f) * y;
    if (lin != nullptr && i < linCount)
      lin[i] = x;
    const float level = z.LevelFromLinear(x);
    const float raw = level / sf * -1000000.0f;
    const int32_t stored = raw > 0.0f ? static_cast<int32_t>(std::min(raw, 2147483520.0f)) : 0;
    points.Points[static_cast<size_t>(i)] = static_cast<uint16_t>(stored < 65535 ? stored : 65535);
    d.Levels[static_cast<size_t>(i)] = level;
  }
}
