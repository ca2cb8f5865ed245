// "meas_dM": the gain difference between the receiver's main and low-M
// modes, from the levels of one long acquisition in each mode at two
// points of the fibre.
#include <windows.h>

#include <cmath>
#include <cstdio>

#include "AcqNumbers.h"
#include "TMeasDevice.h"
#include "UnitFormulas.h"
#include "utility/TLogFile.h"

using acqnum::Trunc32;

int32_t TMeasDevice::MeasureLevels(TParametersMF& R, double& level1, double& level2, TAcqTrace& trace)
{
  const double clock = ClockValue();
  const int32_t y = R.Serial != 0 ? Trunc32((R.Takt / clock) * 2000 / R.Serial) : 0;
  if (y <= 0 || !(R.LmaxNs > 0))
    return 0;
  trace.noiseStart = Trunc32(0.9 * R.LmaxNs / y);
  const uint16_t savedReset = ResetWord();
  SetResetWord(1024);
  ProbeState = 1;
  ProbeZeroRatio(R, trace);
  SetResetWord(savedReset);
  const int32_t w = SampleCount / 40;
  // A level above the zero, linearised; 0 at or below it.
  auto level = [this, &trace](uint32_t v) {
    if (v <= trace.zeroLevel || trace.fullScale == 0)
      return 0.0;
    return unitformulas::LinearizedValue(*Unit, static_cast<double>(v - trace.zeroLevel) / trace.fullScale);
  };
  uint32_t v = 0, noise = 0, scale = 0;
  const int32_t first = MeasureZero(Trunc32(SampleCount / R.LmaxNs * R.L1), 1, w, v, noise, scale);
  if (first == 0)
    return 0;
  level1 = level(v);
  const int32_t second = MeasureZero(Trunc32(SampleCount / R.LmaxNs * R.L2), 1, w, v, noise, scale);
  level2 = second != 0 ? level(v) : 0.0;
  return second;
}

int32_t TMeasDevice::MeasDeltaM()
{
  TUnitOTDR& u = *Unit;
  const TLaserRecord* laser = u.Laser(0);
  if (!laser)
    return 0;
  // The measurement borrows laser 0 and the receiver mode; both come back.
  struct Restore {
    TUnitOTDR& unit;
    int16_t laser, mode;
    ~Restore()
    {
      unit.ActiveLaser = laser;
      unit.NonlinearityOff = mode;
    }
  } restore{u, u.ActiveLaser, u.NonlinearityOff};
  const int32_t m = u.NonlinearityOff != 0 ? 1 : 0;
  TParametersMF R;
  R.Unit = u.ID;
  R.Serial = 1;
  R.Takt = 6;
  R.ScaleAVR = 40;
  R.AVR = 1;
  R.flTime = 0;
  R.Sum = 1.5;
  R.LmaxNs = 1140000.0;
  R.L1 = 5000.0;
  R.L2 = 20000.0;
  R.ExtraWindow = 0.0;
  R.NumLaser = 0;
  R.Switches.lowPower = (!MeasParams && TsMode != 0) ? 1 : 0;
  R.Switches.lowM = m;
  u.ActiveLaser = 0;
  const double x = laser->swP * R.Switches.lowPower - laser->P1 + unitformulas::ModeGain(u, 0, 1, 1000.0);
  R.PulseNs = x > 2.5 ? 100.0 : x < 0 ? 500.0 : 200.0;
  double levels[2][2] = {{0.0, 0.0}, {0.0, 0.0}};
  TAcqTrace traces[2];
  if (MeasureLevels(R, levels[m][0], levels[m][1], traces[m]) == 0)
    return 0;
  const double g = m == 0 ? 1.0 : unitformulas::ModeGain(u, 0, 0, R.PulseNs);
  if (g * levels[m][0] < 0.01)
    return 0;
  // The other mode.
  R.Switches.lowM = 1 - m;
  if (MeasureLevels(R, levels[1 - m][0], levels[1 - m][1], traces[1 - m]) == 0)
    return 0;
  const double A0 = levels[0][0], B0 = levels[0][1], A1 = levels[1][0], B1 = levels[1][1];
  const TAcqTrace& t1 = traces[1];
  const double N = t1.fullScale != 0 ? 5.0 * t1.noiseRms / t1.fullScale : 0.0;
  const double dM1 = A1 > 0.0001 ? 5 * std::log10(A0 / A1) : 0.0;
  const double dM2 = B1 > 0.0001 ? 5 * std::log10(B0 / B1) : 0.0;
  double offset = dM2;
  int32_t result = 2;
  // Which of the two points lies in the receiver's linear range.
  const double t = g + 0.85;
  const double Am = levels[m][0], Bm = levels[m][1];
  if (Bm < t && Am < t && Am > Bm) {
    offset = B1 > N ? (dM1 + dM2) / 2 : dM1;
    result = A1 < N ? 0 : 1;
  } else if ((Bm >= t && Am >= t) || B1 < N) {
    result = 0;
  }
  // A rejected measurement keeps the offset measured before.
  if (result == 0)
    return 0;
  u.ModeOffset = offset;
  u.DmPwm = u.PwmStep;
  if (TLogFile* log = MeasHostLog()) {
    char text[64];
    std::snprintf(text, sizeof text, "%lu %4.2lf", static_cast<unsigned long>(GetTickCount() - StartTick), dM1);
    log->WriteLine("meas_dM", text);
  }
  return result;
}
