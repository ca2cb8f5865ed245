// The read-out of one pass into an acquired-trace record: the plan of its
// segments from the caller's view, the read with zero, noise, corrections,
// running sum and gain, and the probe acquisition one stage a call.
#include <algorithm>
#include <cmath>

#include "AcqNumbers.h"
#include "NonlinearityCorrection.h"
#include "ParametersReader.h"
#include "RunningMeanCorrection.h"
#include "TMeasDevice.h"
#include "TraceAccumulation.h"
#include "TraceZeroNoise.h"
#include "UnitFormulas.h"

using acqnum::Trunc32;

namespace {

// Odd steps above 1 go up by one, so 3 becomes 4 while 1 stays.
int32_t RaiseToEven(int32_t step) { return step > 1 ? step + (step & 1) : step; }

}  // namespace

// Turns the view and window times into fine positions and intersects the two ranges. Counts and
// steps must be final before the segments are allocated at the end.
void TMeasDeviceBase::PlanReadout(TAcqTrace& record, const TRangeView& w)
{
  record.Clear();
  // Window times as fine positions.
  auto position = [this](double t) { return PointIndex(t, 0) * Serial; };
  int32_t p[4] = {position(w.viewStart), position(w.viewEnd), position(w.windowStart), position(w.windowEnd)};
  if (p[0] < p[1])
    p[1] += 2;
  if (p[2] < p[3])
    p[3] += 2;
  // Ends within 0.2 % of the buffer's end snap to it: with 100000 samples, everything above 99800
  // becomes 100000.
  for (int32_t& v : p)
    if (v > SampleCount || SampleCount - v < SampleCount / 500)
      v = SampleCount;
  const double pp = PointSpacing();
  const int32_t sA = (p[0] > 400 / pp && w.viewStart <= 0) ? 0 : p[0] - Serial;
  const int32_t sB = (p[2] > 400 / pp && w.windowStart <= 0) ? 0 : p[2] - Serial;
  const int32_t lo = std::max(sA, sB), hi = std::min(p[1], p[3]);
  // Noise window.
  record.noiseStart = PointIndex(w.noisePosition, PointsLast) + (ExtraSample > 0 ? 1 : 0);
  // Uses noiseStart while it still counts coarse points; only the next line turns it into fine
  // positions, so the two cannot be swapped.
  record.noiseLength = (SampleCount / std::max<int32_t>(1, Serial) - record.noiseStart + GapPoints - 2) * Serial;
  record.noiseStart *= Serial;
  // In view mode 1 the point count is a percentage of BufferLimit.
  const int32_t n = w.viewMode == 1 ? w.viewPoints * BufferLimit / 100 : w.viewPoints;
  // Main segment.
  TAcqSegment& m = record.segMain;
  m.start = lo;
  if (w.viewPoints == 0 || n <= 0) {
    m.step = hi - lo;
    m.count = 0;
  } else {
    // Division rounded up, so the view never gets more than n points: 1000 positions for n = 300
    // give step 4 and 250 points.
    m.step = (hi - lo - 1) / n + 1;
    if (m.step < 1)
      m.step = 1;
    if (Options[kOptModeZ] != 0 && m.step == 1)
      m.step = w.viewMode == 3 ? 2 : 1;
    m.step = RaiseToEven(m.step);
    m.count = std::max(0, (hi - lo) / m.step);
  }
  // Own view inside the window: the rest of the window coarser.
  if (w.viewMode == 3 && n > 0 && m.step > 0) {
    const int32_t q = RaiseToEven(std::max(1, (p[3] - sB - 1) / n + 1));
    record.segFirst.start = sB;
    record.segFirst.step = q;
    record.segFirst.count = std::max(0, (lo - sB) / q);
    // The main segment starts where the first one really ends, leaving no gap: sB = 0, lo = 105
    // and q = 10 give 10 points and a start at 100. Its count has to be taken again from there.
    m.start = sB + record.segFirst.count * q;
    m.count = std::max(0, (hi - m.start) / m.step);
    record.segLast.start = hi;
    record.segLast.step = q;
    record.segLast.count = std::max(0, (p[3] - hi) / q);
  }
  if (w.viewMode == 6)
    record.floorLevel = 1;
  record.segFirst.Allocate();
  record.segMain.Allocate();
  record.segLast.Allocate();
}

// The order matters: the zero level must be known before the echo correction shifts it, and
// earlier portions are added before the compression is corrected on the total.
int32_t TMeasDeviceBase::ReadPass(TAcqTrace& record)
{
  if (ErrorCode != 0)
    return 0;
  // Raw scaling of the sums.
  const double fullScale = (*HwConst)[kFullScale];
  RawMax = Trunc32(fullScale * ShotCount * SumScale);
  RawOffset = RawMax + Trunc32(ShotCount * SumScale);
  WideSums = 0;
  // Half the bits of shots times step plus the bits of the full scale: 20 and 14 bits give 24,
  // which is over the limit and selects wide sums.
  if (Options[kOptSseMode] != 0 && record.segMain.samples && record.segMain.count > 0 &&
      0.5 * acqnum::BitWidth(static_cast<double>(ShotCount) * record.segMain.step) +
              acqnum::BitWidth(static_cast<double>(Trunc32(fullScale * SumScale))) >
          23.0)
    WideSums = 1;
  SetupZeroScaling();
  auto measureZero = [this, &record]() {
    MeasureZero(record.noiseStart, 1, record.noiseLength, record.zeroLevel, record.noiseRms, record.fullScale);
    if (record.fullScale != 0 && PassIndex >= 0 && PassIndex < 3)
      ZeroRatio[PassIndex] = static_cast<double>(record.zeroLevel) / record.fullScale;
  };
  // A reference acquisition takes the hardware's zero first.
  if (PassIndex != 0)
    measureZero();
  LoadTrace(record);
  if (ErrorCode != 0)
    return 0;
  // At step 1 the zero and noise of the main pass come from the loaded trace itself; if the zero
  // level is still 0 after this, the measurement below supplies it.
  if (PassIndex == 0 && record.segMain.step == 1) {
    EstimateZeroLevel(record);
    EstimateNoiseRms(record);
  }
  if (record.zeroLevel == 0)
    measureZero();
  CorrectZeroAtEcho(record);
  // The receiver's slow response.
  if (PassIndex < 2 && record.TotalCount() > 0) {
    const double pp = PointSpacing();
    int32_t first = 0, last = TUnitOTDR::PairCount;
    // With TsMode set only part of the pairs applies: the first two when LastMode is 0, otherwise
    // those from index 2 on.
    if (TsMode != 0)
      LastMode != 0 ? first = 2 : last = 2;
    for (int32_t i = first; i < last; ++i)
      ApplyRunningMeanCorrection(record, &Unit->Pairs[i], pp, 1);
  }
  if (ExtraPoints != 0 && PassIndex == 0)
    RefineZeroLevel(record);
  // The running sum of the earlier portions.
  record.accumulations = ShotCount;
  if (SumTrace)
    AccumulateTrace(record, *SumTrace);
  // Keep the sum once the device's portions are all taken.
  if (Options[kOptTwoK] == 0 && CyclesPerPass > 0 && ShotsPerCycle > 0 &&
      ShotCount / CyclesPerPass / ShotsPerCycle == SumPortions) {
    if (!SumTrace)
      SumTrace = std::make_unique<TAcqTrace>();
    SumTrace->Assign(record);
  }
  const double dt = SampleTick();
  record.pulsePoints = Trunc32((PulseTicks + 0.5) * Serial / Takt + 1.0);
  record.windowPoints = Trunc32(Serial / dt * 800.0 / Takt);
  // Gain of the acquisition.
  record.gain = unitformulas::GainRatioFactor(*Unit);
  if (Unit->NonlinearityOff != 0) {
    const double g = unitformulas::ModeGain(*Unit, LastMode, 0, 0.0);
    if (g != 0.0)
      record.gain /= g;
  }
  // The receiver's compression.
  float k1 = 0.0f, k2 = 0.0f;
  int32_t use = 0;
  // With NonlinearityOff set, both coefficients and the flag go on as 0. TsMode 2 passes a single
  // coefficient, the other modes pass both.
  if (Unit->NonlinearityOff == 0) {
    const double width = PulseTicks * dt;
    if (TsMode == 2) {
      if (LastMode == 0 || Options[kOptSw12] != 0) {
        k1 = static_cast<float>(unitformulas::TailLevel(*Unit, width));
        use = 1;
      } else {
        k1 = static_cast<float>(Unit->LF2);
      }
    } else {
      k1 = static_cast<float>(unitformulas::TailLevel(*Unit, width));
      k2 = static_cast<float>(Unit->LF2);
      use = 1;
    }
  }
  CorrectNonlinearity(record, k1, k2, use);
  return ErrorCode == 0 ? 1 : 0;
}

// Shifts the zero level so that the signal at the echo stands EchoLevel of full scale above it;
// answers 1 only when the shift was made.
int32_t TMeasDeviceBase::CorrectZeroAtEcho(TAcqTrace& record)
{
  if (DetectedLength <= 0 || !MeasParams || !(MeasParams->ExtraWindow > 0) || EchoPosition == 0.0)
    return 0;
  const double pp = PointSpacing();
  const int32_t i = Trunc32((EchoPosition - (StartSample * 2000.0 / ClockValue() + StartDelay())) / pp);
  const int32_t step = record.segMain.step;
  // The mean of three points one step apart lessens the effect of noise in a single one.
  const double a = (static_cast<double>(ValueAtPosition(record, i - step)) + ValueAtPosition(record, i) +
                    ValueAtPosition(record, i + step)) /
                   3.0;
  const auto corr = static_cast<int64_t>(a - record.fullScale * EchoLevel - record.zeroLevel);
  // Only shifts of up to a thousandth of full scale are accepted. Full scale 1000000, EchoLevel
  // 0.01, zero 200000 and a mean of 210500 give 500, so the zero becomes 200500.
  if (std::llabs(corr) <= static_cast<int64_t>(record.fullScale / 1000)) {
    record.zeroLevel = static_cast<uint32_t>(static_cast<int64_t>(record.zeroLevel) + corr);
    return 1;
  }
  return 0;
}

// One call sets up and starts the first cycle, the next waits for it, and the one after reads the
// pass and either starts another cycle or stops. ProbeState is back at 1 once AVR times ScaleAVR
// shots are taken; 0 is answered on an error.
int32_t TMeasDeviceBase::ProbeStep(TParametersMF& s, TAcqTrace& record)
{
  switch (ProbeState) {
  case 1:
    SetupAcquisition(s);
    ProbeState = 2;
    break;
  case 3:
    WaitCycle(s);
    if (ErrorCode != 0)
      return 0;
    ProbeState = 4;
    return 1;
  case 4:
    // Between read-out counts the segments are emptied, but ReadPass still runs for the zero level
    // and noise.
    if (IsValidPointDivisor(s, ShotCount) == 0) {
      record.segFirst.count = 0;
      record.segMain.count = 0;
      record.segLast.count = 0;
    }
    ReadPass(record);
    break;
  default:
    break;
  }
  if (ErrorCode != 0)
    return 0;
  if (ShotCount >= static_cast<int32_t>(s.AVR) * s.ScaleAVR) {
    Stop();
    ProbeState = 1;
    return 1;
  }
  SetCycle(TCycleRecord::Of(s));
  ProbeState = 3;
  return 1;
}

// Expects ProbeState 1 from the caller, so that the first step makes the setup.
double TMeasDeviceBase::ProbeZeroRatio(TParametersMF& s, TAcqTrace& record)
{
  ProbeStep(s, record);
  // Without points only the zero level is of interest; the large step also keeps ReadPass from
  // estimating it from the trace, and the noise window now reaches to the buffer's end.
  record.segFirst.count = 0;
  record.segMain.count = 0;
  record.segLast.count = 0;
  record.segMain.step = SampleCount;
  record.noiseLength = SampleCount - record.noiseStart;
  // Bounded: every stage either advances or sets ErrorCode.
  for (int32_t guard = 0; ProbeState != 1 && ErrorCode == 0 && guard < 100000; ++guard)
    if (ProbeStep(s, record) == 0)
      break;
  if (ErrorCode != 0 || record.fullScale == 0)
    return 0.0;
  return static_cast<double>(record.zeroLevel) / record.fullScale;
}
