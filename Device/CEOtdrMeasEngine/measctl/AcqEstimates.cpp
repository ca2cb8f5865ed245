// Estimates before a measurement (time, averaging steps, reference shots,
// expected level) and the zero-level scaling of the accumulated sums.
#include <cmath>

#include "AcqEstimates.h"
#include "AcqNumbers.h"
#include "TMeasDevice.h"
#include "UnitFormulas.h"

using acqnum::OneWayDb;
using acqnum::Trunc32;

namespace {

// The read-out steps of the averaging (Part of the parameter record).
constexpr int32_t kReadoutSteps[] = {1,  2,  3,  4,  6,  8,  10, 12, 14, 16, 19, 22,
                                     25, 28, 32, 36, 40, 44, 48, 52, 56, 60, 64};

}  // namespace

double UnitAttenuation(const TUnitOTDR& unit, int32_t channel, double pulseNs)
{
  return unitformulas::ModeGain(unit, channel, 1, pulseNs);
}

// swP is in dB: a value of 3 divides the power by about 2. Without an active laser the power is 0.
double LaserPower(const TUnitOTDR& unit, int32_t lowPower)
{
  const TLaserRecord* laser = unit.Laser(unit.ActiveLaser);
  if (!laser)
    return 0.0;
  if (lowPower != 0)
    return laser->Ph_mW;
  return laser->Ph_mW / std::pow(10.0, 0.1 * laser->swP);
}

double UnitReferenceLevel(const TUnitOTDR& unit, double p)
{
  const TLaserRecord* laser = unit.Laser(unit.ActiveLaser);
  if (!laser)
    return 0.0;
  // The pulse term is 0 at 1000 ns and -5 dB at 100 ns, so with P1 -20 and no other terms a 100 ns
  // pulse gives 15. PowerCoef counts only for pulses shorter than Tfrc.
  const double u = p * 0.001;
  const double a = OneWayDb(u);
  const double q = p < laser->Tfrc ? laser->PowerCoef : 0.0;
  double v = q + a - laser->P1;
  if (unit.NonlinearityOff == 0)
    v += UnitAttenuation(unit, 0, p);
  return v - kUnitLevelTerm;
}

// Adds the shots' own time, the reference shots, a per-shot overhead factor and the read-out over
// the port, in seconds.
double TMeasDeviceBase::EstimateMeasureTime(const TParametersMF& record, int32_t shots)
{
  // Without averaging nothing is acquired.
  double base = 0.0;
  if (record.ScaleAVR != 0)
    base = (shots / record.ScaleAVR) * (record.ExtraWindow + record.LmaxNs) * record.ScaleAVR * record.Serial * 1e-9;
  // Counts the read-outs up to AVR: 20 passes the steps from 1 to 19, so 11. Each adds 500 points
  // to the transfer below.
  int32_t steps = 0;
  for (int32_t s : kReadoutSteps)
    if (s <= record.AVR)
      ++steps;
  int32_t pts = Trunc32((record.L2 - record.L1) / (record.Takt * SampleTick() / record.Serial));
  const bool vG = record.Switches.vG != 0, vM = record.Switches.vM != 0;
  if (vG || vM) {
    const int32_t reference = record.ScaleAVR != 0 ? ReferenceShots(record) / record.ScaleAVR : 0;
    base += reference * AcquisitionTime(record);
    pts = Trunc32(1.3 * pts);
    if (vG && vM) {
      base += 0.25 * reference * AcquisitionTime(record);
      pts += 800;
    }
  }
  double time = ((Options[kOptVA] != 0 ? 7.0 : 5.0) / record.Takt / Lckl + 1) * base;
  // A Takt or Lckl of 0 makes the overhead factor infinite; the bare time is used then.
  if (!std::isfinite(time))
    time = base;
  // The read-out over the port; a port that reports no speed adds none.
  if (!Port)
    return time;
  const double f = LinkMaxBlock() == -1 ? 1.0 : 0.8;
  const int32_t speed = LinkSpeed();
  if (speed <= 0)
    return time;
  // With 5000 points, 11 steps, speed 115200 and f 1, 10500 * 3 / 11520 adds about 2.7 s.
  return (pts + 500.0 * steps) * 3 / (speed * f * 0.1) + time;
}

// Inverts EstimateMeasureTime by a first guess and two corrections. Both estimates use the shots
// of m1; only AVR changes between them.
int32_t TMeasDeviceBase::AveragesForTime(const TParametersMF& record, double seconds)
{
  const float a = static_cast<float>((record.ExtraWindow + record.LmaxNs) * record.Serial * record.ScaleAVR * 1.1e-9);
  if (!(a > 0.0f))
    return 0;
  TParametersMF trial(record);
  // At a = 0.5 s per average, 60 s give m1 = 120. If the estimate says 70 s, the excess of 10 s
  // takes off 20, so m2 is 100.
  const int32_t m1 = Trunc32(seconds / a + 0.5);
  trial.AVR = static_cast<uint16_t>(m1);
  const double t1 = EstimateMeasureTime(trial, record.ScaleAVR * m1);
  const int32_t m2 = Trunc32(m1 - (static_cast<float>(t1) - seconds) / a);
  trial.AVR = static_cast<uint16_t>(m2);
  const double t2 = EstimateMeasureTime(trial, record.ScaleAVR * m1);
  return Trunc32(m1 - (static_cast<float>(t2) - seconds) / a);
}

// Takes a share of ScaleAVR that depends on mode, laser and expected level, then applies a lower
// bound.
int32_t TMeasDeviceBase::ReferenceShots(const TParametersMF& record)
{
  if (Unit->LaserTableSize() == 0)
    return 0;
  const TLaserRecord* laser = Unit->Laser(record.NumLaser);
  const int32_t kind = laser ? laser->FPl : 0;
  int32_t v = 0;
  if (record.RepeatMode != 0) {
    if (record.Switches.HWFilters == 0 && Unit->dM >= 8.0 && record.ScaleAVR < 900)
      v = record.ScaleAVR / 5;
    else
      v = record.ScaleAVR / 10;
  } else if (Options[kOptModeZ] == 0 && record.Switches.lowM == 0 && kind == 0) {
    v = record.ScaleAVR / 4;
  } else {
    v = Trunc32(record.ScaleAVR / SumScale);
    if (GainRatio > 1.0) {
      if (laser && laser->FB[0] == 'M')
        v /= 2;
      // Few averages shrink the share further: AVR 2 leaves a quarter of v.
      if (record.AVR < 5)
        v = record.AVR * v / 8;
      if (ExpectedLevel(record) > Unit->dM + 2.0)
        v /= 8;
      else if (record.ExtraWindow > 0.5 * record.LmaxNs)
        v /= 2;
    }
  }
  if (record.ExtraWindow > record.LmaxNs)
    v /= 2;
  // PlanCycles caps the shots per cycle with the same quotient, so the references never fall below
  // that cap.
  const int32_t least = Trunc32(Lckl / SumScale);
  return v >= least ? v : least;
}

double TMeasDeviceBase::ExpectedLevel(const TParametersMF& record)
{
  TUnitOTDR& u = *Unit;
  const TLaserRecord* laser = u.Laser(record.NumLaser);
  if (!laser)
    return 0.0;
  const double a = UnitAttenuation(u, record.Switches.Ch2, record.PulseNs);
  const double L = laser->P1;
  if (L == 0.0)
    return 0.0;
  // P1 counts by its size, less 5 dB for each tenfold pulse above 1000 ns.
  double v = std::fabs(L) - 5 * std::log10(record.PulseNs * 0.001);
  if (laser->Tfrc >= record.PulseNs)
    v -= laser->PowerCoef;
  if (record.Switches.lowPower != 0)
    v -= laser->swP;
  // 0.01 per degree from 25, so 45 degrees add 0.2. Temperatures outside the range are ignored.
  if (u.Temperature > -30 && u.Temperature < 70 && TsMode == 0)
    v += (u.Temperature - 25) * 0.010000000000000002;
  if (record.Switches.lowM == 0 && record.Switches.vM == 0)
    v -= a;
  const bool lowG = record.Switches.lowG != 0 || record.Switches.vG != 0;
  if (a > 0.1)
    return lowG ? v + OneWayDb(unitformulas::GainRatioFactor(u)) : v;
  if (lowG)
    return v;
  v -= OneWayDb(unitformulas::GainRatioFactor(u));
  // This changes the shared unit, not a copy: the flag stays cleared after the return, and
  // UnitReferenceLevel reads it.
  u.NonlinearityOff = 0;
  const double g = unitformulas::GainRatioFactor(u);
  if (g > 0)
    v -= OneWayDb(unitformulas::LinearityGain(u, 1.0) / unitformulas::LinearityGain(u, 1.0 / g));
  return v;
}

// Fits the raw range to 24 or 27 bits. RawMax and RawOffset are shifted in place, so both must be
// set afresh before another call; otherwise SumShift would come out as 0.
void TMeasDeviceBase::SetupZeroScaling()
{
  int32_t w = acqnum::BitWidth(RawMax);
  const int32_t limit = WideSums != 0 ? 27 : 24;
  SumShift = 0;
  // A 28-bit RawMax with limit 24 loses 4 bits and gives SumShift -4 and OutShift 0. A 16-bit one
  // stays as it is and gets OutShift 8.
  if (w > limit) {
    RawMax >>= (w - limit);
    RawOffset >>= (w - limit);
    SumShift = limit - w;
    w = limit;
  }
  OutShift = limit - w;
  FullScaleLevel = OutShift >= 32 ? 0 : static_cast<int32_t>(static_cast<uint32_t>(RawMax) << OutShift);
}

void TMeasDeviceBase::RemoveRawOffset(uint32_t& value) const
{
  // Smaller values stay unchanged, since the unsigned subtraction would wrap.
  if (value >= static_cast<uint32_t>(RawOffset))
    value -= static_cast<uint32_t>(RawOffset);
}

// Uses MeasureZero's level formula, so single values and zero levels share one scale.
uint32_t TMeasDeviceBase::RawToLevel(uint32_t value) const
{
  uint32_t v = value;
  RemoveRawOffset(v);
  return acqnum::TruncU32((static_cast<double>(RawMax) - v) * std::ldexp(1.0, OutShift) + 0.5);
}

uint32_t TMeasDeviceBase::InvertSum(uint32_t value) const
{
  uint32_t x = value;
  RemoveRawOffset(x);
  const auto top = static_cast<uint32_t>(RawMax);
  // A sum above the top gives 0 instead of wrapping. With RawMax 1000, RawOffset 100 and OutShift
  // 2, 350 becomes (1000 - 250) * 4 = 3000.
  if (x > top || OutShift >= 32)
    return 0;
  return (top - x) << OutShift;
}

int32_t FilterIndex(double pulseNs)
{
  struct Row {
    double upTo;
    int32_t index;
  };
  // Rows must stay in ascending order because the first match wins; the limits are inclusive.
  static constexpr Row kFilters[] = {{30.0, 0}, {300.0, 1}, {3000.0, 2}};
  for (const Row& row : kFilters)
    if (pulseNs <= row.upTo)
      return row.index;
  return 3;
}
