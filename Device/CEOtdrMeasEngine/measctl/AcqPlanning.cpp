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
  const float x =
      static_cast<float>(Serial) * static_cast<float>(DelayPoints0) * 2.0f / static_cast<float>(Takt) + 0.4f;
  return Trunc32(x);
}

namespace {

// Settings made for another unit, or whose timing divides by zero, cannot
// describe an acquisition of this unit.
bool SettingsFitUnit(TMeasDeviceBase& d, const TParametersMF& record)
{
  if (!d.Unit->ID.Equals(record.Unit) && record.Unit.Equals("***"))
    return false;
  return record.Serial >= 1 && record.Takt >= 1 && record.Sum > 0.0 && d.ClockValue() > 0.0;
}

void PlaceBuffer(TMeasDeviceBase& d, const TParametersMF& record)
{
  const int32_t modeZ = record.Switches.ModeZ;
  const int32_t b = (d.ResetWord() + 1) / 2 * 2;
  d.SumPortions = 64;
  if (d.EaValue == 0)
    d.EaValue = b;
  d.BufferOffset = b;
  d.BufferLimit = (8192 * d.OvlLevels - b) * (modeZ != 0 ? 2 : 1);
}

void CopyUnitSwitches(TMeasDeviceBase& d, const TParametersMF& record)
{
  d.Unit->ActiveLaser = record.NumLaser;
  d.Unit->GainIndex = static_cast<int16_t>(record.Switches.lowG);
  d.UnitLowPower = record.Switches.lowPower;
  d.Unit->NonlinearityOff = static_cast<int16_t>(record.Switches.lowM);
  (*d.HwConst)[5] = static_cast<uint16_t>(record.Switches.HWFilters);
  (*d.HwConst)[10] = 0;
}

// The record's switches become the options; the CRC mode never drops below
// the module's, and the averaging options need enough averages.
void TakeOptions(TMeasDeviceBase& d, TParametersMF& record)
{
  if (d.Options[d.kOptCrcMode] > record.Switches.crcMode)
    record.Switches.crcMode = d.Options[d.kOptCrcMode];
  std::memcpy(d.Options.data(), &record.Switches, sizeof record.Switches);
  if (d.Unit->PWMax >= 127 && record.Switches.Ch2 == 0)
    d.Options[18] = 1;
  d.Options[d.kOptVA] = record.AVR < 16 ? 0 : record.Switches.vA;
  d.Options[d.kOptVZ] = record.AVR < 2 ? 0 : record.Switches.vZ;
}

// The pulse, held to the laser's longest, in sample ticks.
void SetPulse(TMeasDeviceBase& d, TParametersMF& record, double dt)
{
  if (d.Unit->LaserTableSize() > 0) {
    const TLaserRecord* laser = d.Unit->Laser(d.Unit->ActiveLaser);
    if (laser && record.PulseNs > laser->Tmax)
      record.PulseNs = laser->Tmax;
  }
  d.PulseTicks = static_cast<uint16_t>(Trunc32(record.PulseNs / dt + 0.125));
}

void TakeTiming(TMeasDeviceBase& d, const TParametersMF& record, double dt)
{
  d.RangeStep = record.dL;
  d.Serial = static_cast<uint16_t>(record.Serial);
  d.Takt = static_cast<uint16_t>(record.Takt);
  d.PointsX = record.X;
  d.SumScale = record.Sum;
  d.StartSample = 0;
  d.ExtraSample = 0;
  d.ExtraPoints = Trunc32(record.ExtraWindow / dt);
  d.GapPoints = 0;
}

// The samples of the range, the window and the extra window in the buffer:
// where sampling starts, the gap skipped inside it and the samples behind
// it. Returns the last point of the extra window.
int32_t PlanWindow(TMeasDeviceBase& d, const TParametersMF& record)
{
  const int32_t modeZ = record.Switches.ModeZ;
  const int32_t Takt = d.Takt;
  // Points of the range, the buffer and the window.
  int32_t e = d.PointIndex(record.LmaxNs, 0) + 3;
  const int32_t z = d.PointIndex(0.0, 0);
  const int32_t K = d.BufferLimit / d.Serial;
  const int32_t b1 = (16384 - d.BufferOffset) / d.Serial;
  const int32_t B = b1 * (modeZ != 0 ? 2 : 1);
  int32_t w = d.PointIndex(record.L2, 0) + 3;
  int32_t s = d.PointIndex(record.L1, 0) - 30;
  // A window inside the first bank of a longer range.
  if (w < B && B < e) {
    const int32_t e0 = e;
    e = B - 1;
    d.ExtraSample = FourUp(std::max(0, (e0 - B) * Takt));
  }
  // A short range that starts late.
  if (d.PointIndex(record.LmaxNs, 0) - z + 1 < B && e > B) {
    d.StartSample = FourUp(std::max(0, (e - B) * Takt));
    s = d.StartSample / Takt;
    w = d.PointIndex(record.L2, 0) + 3;
  }
  const int32_t x = d.PointIndex(record.ExtraWindow + record.LmaxNs, 0) + 3;
  if (s < 0)
    s = 0;
  const int32_t extra = std::max(0, x - e);
  const int32_t r = d.PointIndex(0.0, 0);
  const int32_t win = w - s;
  // A gap when the window fits a bank but the range does not.
  if (d.Zovl == 1 && e - s >= B && win < B) {
    const int32_t g0 = (modeZ != 0 && win < 0.4 * B) ? B / 2 - win : B - win;
    d.GapPoints = EvenDown(g0) - 1;
    if (d.GapPoints < 0) {
      d.GapPoints = 0;
      w = B - (r - 1);
    }
    d.ExtraSample = (e - d.GapPoints - w) * Takt;
  } else if (e - s >= K) {
    d.GapPoints = EvenDown(K - win) - 1;
    if (d.GapPoints < 0) {
      d.GapPoints = 0;
      w = K - (r - 1);
    }
    d.ExtraSample = (e - d.GapPoints - w) * Takt;
  } else {
    d.ExtraSample = 0;
  }
  // The extra window behind the range.
  if (extra > 0) {
    int32_t L = b1;
    if (d.GapPoints + win >= b1)
      L = d.GapPoints + win < B ? B : K;
    if (d.ExtraSample != 0) {
      d.ExtraSample += d.ExtraPoints;
    } else {
      d.GapPoints = 2 * (extra / 64);
      if (d.GapPoints + e < L) {
        if (extra + e >= L) {
          d.ExtraSample = (extra - d.GapPoints) * Takt;
          w = e;
          s = 0;
        } else {
          d.GapPoints = 0;
          e += extra;
        }
      } else if (win + 2 < L) {
        if (d.GapPoints + win > L)
          d.GapPoints = EvenDown(L - win);
        w = w - d.GapPoints - win + L;
        d.ExtraSample = (extra - d.GapPoints - w + e) * Takt;
      } else {
        d.ExtraPoints = 0;
      }
    }
  } else {
    d.ExtraPoints = 0;
  }
  if (d.ExtraSample == 0) {
    w = e;
    s = e - K;
  }
  s = std::max(s, 0);
  d.StartSample = FourDown(Takt * s);
  d.PointsLast = FourDown(w - s) - 1;
  d.SampleCount = d.Serial * d.PointsLast;
  d.ExtraSample = FourDown(d.ExtraSample);
  return x;
}

// Shots per cycle (the 16-bit cycle sums must not overflow) and cycles per
// pass; the record's averaging becomes what they make.
void PlanCycles(TMeasDeviceBase& d, TParametersMF& record)
{
  if (record.ScaleAVR == 0)
    record.ScaleAVR = 1;
  d.ShotsPerCycle = std::min(Trunc32(d.Lckl / d.SumScale), static_cast<int32_t>(record.ScaleAVR));
  if (d.TsMode != 2 && d.ShotsPerCycle * (*d.HwConst)[d.kFullScale] * d.SumScale > 65520)
    d.ShotsPerCycle = Trunc32(65520 / ((*d.HwConst)[d.kFullScale] * d.SumScale));
  // A cycle of no shots would never end and divides the cycle count by 0.
  if (d.ShotsPerCycle < 1)
    d.ShotsPerCycle = 1;
  d.CyclesPerPass = record.ScaleAVR / d.ShotsPerCycle;
  const int16_t q = d.Unit->PDn;
  if (q != 0 && (d.CyclesPerPass * d.ShotsPerCycle) % q != 0)
    d.CyclesPerPass = 3 * (Trunc32(static_cast<float>(record.ScaleAVR) / static_cast<float>(q) + 0.99f) / 2);
  if (d.CyclesPerPass < 1)
    d.CyclesPerPass = 1;
  record.ScaleAVR = static_cast<uint16_t>(d.ShotsPerCycle * d.CyclesPerPass);
}

}  // namespace

int32_t TMeasDeviceBase::SetupAcquisition(TParametersMF& record)
{
  if (!SettingsFitUnit(*this, record)) {
    ErrorCode = 11;
    return 0;
  }
  PlaceBuffer(*this, record);
  CopyUnitSwitches(*this, record);
  TakeOptions(*this, record);
  const double dt = SampleTick();
  SetPulse(*this, record, dt);
  if (record.Switches.twoK != 0)
    SetModeRegister(3 * record.Switches.twoK);
  TakeTiming(*this, record, dt);
  const int32_t x = PlanWindow(*this, record);
  PlanCycles(*this, record);
  BufferPos = RingStart;
  BufferBase = BufferOffset;
  const int32_t result = SetMeas(0);
  ReadLength = Takt * (x + 3) + 2 * (Window + 8);
  ShotCount = 0;
  return result;
}
