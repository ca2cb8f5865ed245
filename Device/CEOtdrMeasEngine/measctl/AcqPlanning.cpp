// Acquisition window planning: the time base, the start delay of the first
// sample, times and point indexes, and the plan of one acquisition in the
// signal processor's buffer.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "AcqNumbers.h"
#include "TMeasDevice.h"

using acqnum::Trunc32;

namespace {

int32_t EvenDown(int32_t x) { return 2 * (x / 2); }
int32_t FourDown(int32_t x) { return 4 * (x / 4); }
int32_t FourUp(int32_t x) { return 4 * ((x + 3) / 4); }

}  // namespace

double TMeasDeviceBase::SampleTick() const { return 2000.0 / ClockValue(); }

uint16_t TMeasDeviceBase::PulseTicksOf(const TParametersMF* record) const
{
  if (!record)
    return 1;
  return static_cast<uint16_t>(Trunc32(record->PulseNs / SampleTick() + 0.125));
}

double TMeasDeviceBase::AcquisitionTime(const TParametersMF& record) const
{
  return (record.ExtraWindow + record.LmaxNs) * record.ScaleAVR * record.Serial * 1e-9;
}

double TMeasDeviceBase::PointSpacing() const { return Takt * SampleTick() / Serial; }

double TMeasDeviceBase::StartDelay()
{
  const double dt = SampleTick();
  const TLaserRecord* laser = Unit->Laser(Unit->ActiveLaser);
  const double laserDelay = laser ? laser->dT : 0.0;
  return dt * (PulseTicks + 4 * (Takt / 4)) - (dt * (*HwConst)[3] * 0.5 + (*HwConst)[4] * 0.1) - laserDelay +
         DelayOffset;
}

double TMeasDevice::StartDelay()
{
  const double dt = SampleTick();
  int32_t k = 0;
  if (Serial == 1)
    k = (Takt - 2) / 2 - 1;
  else if (Serial > 1 && Takt > 2)
    k = Takt / 2;
  const TLaserRecord* laser = Unit->Laser(Unit->ActiveLaser);
  const double laserDelay = laser ? laser->dT : 0.0;
  return k * dt + PointSpacing() + DelayOffset - (dt * (*HwConst)[3] * 0.5 + (*HwConst)[4] * 0.1) - laserDelay -
         DelayNs;
}

int32_t TMeasDeviceBase::PointIndex(double t, int32_t k)
{
  const double s = StartDelay();
  const double dt = SampleTick();
  if (k > 0) {
    const double T = (StartSample + static_cast<double>(Takt) * k) * dt + s;
    if (t >= T) {
      if (t < ExtraSample * dt + T)
        return k;
      return Trunc32(((t - T) / dt - ExtraSample) / Takt + k);
    }
  }
  return Trunc32(((t - s) / dt - StartSample) / Takt);
}

int32_t TMeasDeviceBase::PointsBeforeZero(double, int32_t packed)
{
  const auto high = static_cast<int16_t>(static_cast<uint32_t>(packed) >> 16);
  const auto low = static_cast<int16_t>(static_cast<uint32_t>(packed) & 0xFFFF);
  return Trunc32((-StartDelay() / SampleTick()) / high * low);
}

int32_t TMeasDeviceBase::SegmentPoints(int32_t i, int32_t n) const
{
  const double modeZ = Options[kOptModeZ] != 0 ? 2.0 : 1.0;
  const double x = ((i + 1.0) * Serial * LsT / modeZ / Takt) / n + 0.4;
  if (i <= 0)
    return Trunc32(x);
  return Trunc32(x) - SegmentPoints(i - 1, n);
}

int32_t TMeasDeviceBase::DelayPointsFromDl0() const
{
  const float x = static_cast<float>(Serial) * static_cast<float>(DelayPoints0) * 2.0f / static_cast<float>(Takt) + 0.4f;
  return Trunc32(x);
}

int32_t TMeasDeviceBase::SetupAcquisition(TParametersMF& record)
{
  // 1. Settings made for another unit.
  if (!Unit->ID.Equals(record.Unit) && record.Unit.Equals("***")) {
    ErrorCode = 11;
    return 0;
  }
  // Settings whose timing divides by zero are refused the same way: they
  // cannot describe an acquisition of this unit.
  if (record.Serial < 1 || record.Takt < 1 || !(record.Sum > 0.0) || !(ClockValue() > 0.0)) {
    ErrorCode = 11;
    return 0;
  }
  // 2. Buffer.
  const int32_t modeZ = record.Switches.ModeZ;
  const int32_t b = (ResetWord() + 1) / 2 * 2;
  SumPortions = 64;
  if (EaValue == 0)
    EaValue = b;
  BufferOffset = b;
  BufferLimit = (8192 * OvlLevels - b) * (modeZ != 0 ? 2 : 1);
  // 3. Unit copies of the options.
  Unit->ActiveLaser = record.NumLaser;
  Unit->GainIndex = static_cast<int16_t>(record.Switches.lowG);
  UnitLowPower = record.Switches.lowPower;
  Unit->NonlinearityOff = static_cast<int16_t>(record.Switches.lowM);
  (*HwConst)[5] = static_cast<uint16_t>(record.Switches.HWFilters);
  (*HwConst)[10] = 0;
  // 4. Options.
  if (Options[kOptCrcMode] > record.Switches.crcMode)
    record.Switches.crcMode = Options[kOptCrcMode];
  std::memcpy(Options.data(), &record.Switches, sizeof record.Switches);
  if (Unit->PWMax >= 127 && record.Switches.Ch2 == 0)
    Options[18] = 1;
  // 5.
  Options[kOptVA] = record.AVR < 16 ? 0 : record.Switches.vA;
  Options[kOptVZ] = record.AVR < 2 ? 0 : record.Switches.vZ;
  // 6. Pulse.
  const double dt = SampleTick();
  if (Unit->LaserTableSize() > 0) {
    const TLaserRecord* laser = Unit->Laser(Unit->ActiveLaser);
    if (laser && record.PulseNs > laser->Tmax)
      record.PulseNs = laser->Tmax;
  }
  PulseTicks = static_cast<uint16_t>(Trunc32(record.PulseNs / dt + 0.125));
  // 7.
  if (record.Switches.twoK != 0)
    SetModeRegister(3 * record.Switches.twoK);
  // 8.
  RangeStep = record.dL;
  Serial = static_cast<uint16_t>(record.Serial);
  Takt = static_cast<uint16_t>(record.Takt);
  PointsX = record.X;
  SumScale = record.Sum;
  StartSample = 0;
  ExtraSample = 0;
  ExtraPoints = Trunc32(record.ExtraWindow / dt);
  GapPoints = 0;
  // 9. Points of the range, the buffer and the window.
  int32_t e = PointIndex(record.LmaxNs, 0) + 3;
  const int32_t z = PointIndex(0.0, 0);
  const int32_t K = BufferLimit / Serial;
  const int32_t b1 = (16384 - BufferOffset) / Serial;
  const int32_t B = b1 * (modeZ != 0 ? 2 : 1);
  int32_t w = PointIndex(record.L2, 0) + 3;
  int32_t s = PointIndex(record.L1, 0) - 30;
  // 10. A window inside the first bank of a longer range.
  if (w < B && B < e) {
    const int32_t e0 = e;
    e = B - 1;
    ExtraSample = FourUp(std::max(0, (e0 - B) * Takt));
  }
  // 11. A short range that starts late.
  if (PointIndex(record.LmaxNs, 0) - z + 1 < B && e > B) {
    StartSample = FourUp(std::max(0, (e - B) * Takt));
    s = StartSample / Takt;
    w = PointIndex(record.L2, 0) + 3;
  }
  // 12.
  const int32_t x = PointIndex(record.ExtraWindow + record.LmaxNs, 0) + 3;
  if (s < 0)
    s = 0;
  const int32_t extra = std::max(0, x - e);
  const int32_t r = PointIndex(0.0, 0);
  const int32_t win = w - s;
  // 13. A gap when the window fits a bank but the range does not.
  if (Zovl == 1 && e - s >= B && win < B) {
    const int32_t g0 = (modeZ != 0 && win < 0.4 * B) ? B / 2 - win : B - win;
    GapPoints = EvenDown(g0) - 1;
    if (GapPoints < 0) {
      GapPoints = 0;
      w = B - (r - 1);
    }
    ExtraSample = (e - GapPoints - w) * Takt;
  } else if (e - s >= K) {
    GapPoints = EvenDown(K - win) - 1;
    if (GapPoints < 0) {
      GapPoints = 0;
      w = K - (r - 1);
    }
    ExtraSample = (e - GapPoints - w) * Takt;
  } else {
    ExtraSample = 0;
  }
  // 14. The extra window behind the range.
  if (extra > 0) {
    int32_t L = b1;
    if (GapPoints + win >= b1)
      L = GapPoints + win < B ? B : K;
    if (ExtraSample != 0) {
      ExtraSample += ExtraPoints;
    } else {
      GapPoints = 2 * (extra / 64);
      if (GapPoints + e < L) {
        if (extra + e >= L) {
          ExtraSample = (extra - GapPoints) * Takt;
          w = e;
          s = 0;
        } else {
          GapPoints = 0;
          e += extra;
        }
      } else if (win + 2 < L) {
        if (GapPoints + win > L)
          GapPoints = EvenDown(L - win);
        w = w - GapPoints - win + L;
        ExtraSample = (extra - GapPoints - w + e) * Takt;
      } else {
        ExtraPoints = 0;
      }
    }
  } else {
    ExtraPoints = 0;
  }
  // 15.
  if (ExtraSample == 0) {
    w = e;
    s = e - K;
  }
  // 16.
  s = std::max(s, 0);
  StartSample = FourDown(Takt * s);
  PointsLast = FourDown(w - s) - 1;
  SampleCount = Serial * PointsLast;
  ExtraSample = FourDown(ExtraSample);
  // 17. Shots per cycle: the 16-bit cycle sums must not overflow.
  if (record.ScaleAVR == 0)
    record.ScaleAVR = 1;
  ShotsPerCycle = std::min(Trunc32(Lckl / SumScale), static_cast<int32_t>(record.ScaleAVR));
  if (TsMode != 2 && ShotsPerCycle * (*HwConst)[kFullScale] * SumScale > 65520)
    ShotsPerCycle = Trunc32(65520 / ((*HwConst)[kFullScale] * SumScale));
  // A cycle of no shots would never end and divides the cycle count by 0.
  if (ShotsPerCycle < 1)
    ShotsPerCycle = 1;
  // 18. Cycles per pass.
  CyclesPerPass = record.ScaleAVR / ShotsPerCycle;
  const int16_t q = Unit->PDn;
  if (q != 0 && (CyclesPerPass * ShotsPerCycle) % q != 0)
    CyclesPerPass = 3 * (Trunc32(static_cast<float>(record.ScaleAVR) / static_cast<float>(q) + 0.99f) / 2);
  if (CyclesPerPass < 1)
    CyclesPerPass = 1;
  record.ScaleAVR = static_cast<uint16_t>(ShotsPerCycle * CyclesPerPass);
  // 19.
  BufferPos = RingStart;
  BufferBase = BufferOffset;
  const int32_t result = SetMeas(0);
  // 20.
  ReadLength = Takt * (x + 3) + 2 * (Window + 8);
  ShotCount = 0;
  return result;
}
