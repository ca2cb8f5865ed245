// The derived device's receiver: the switch, bias and filter registers of
// the current laser, the photodiode bias code, the offset converter and its
// calibration against the dark level, and the sensor channels.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "AcqEstimates.h"
#include "AcqNumbers.h"
#include "TMeasDevice.h"
#include "utility/TLogFile.h"

using acqnum::Trunc32;

namespace {

bool NameHas(const TString& name, const char* part) { return std::strstr(name.c_str(), part) != nullptr; }

}  // namespace

int32_t TMeasDevice::SetPath()
{
  if (ErrorCode != 0)
    return 0;
  TUnitOTDR& u = *Unit;
  const TLaserRecord* laser = u.Laser(u.ActiveLaser);
  // The pulse width in ns; none without a clock (an unidentified device).
  const double tick = SampleTick();
  const double width = std::isfinite(tick) ? PulseTicks * tick : 0.0;
  const int32_t pos = laser && laser->PLC != 0 ? laser->PLC - 1 : u.ActiveLaser;
  int32_t low = UnitLowPower != 0 ? 1 : 0;
  if (laser && laser->Tfrc > 0.1 && width <= laser->Tfrc)
    low = 1;
  int32_t dir = u.GainIndex & 1;
  if (u.swG_5dB < 0)
    dir ^= 1;
  // The optical switch code.
  const bool el = NameHas(u.ID, "EL");
  int32_t code = pos != 0 ? (5 - low) * 2 : low * 2;
  if (el)
    code = pos != 0 ? 10 : low * 6 + 2;
  if (!(el && pos == 0)) {
    if (pos == 2)
      code = low ? 1 : 3;
    else if (pos == 3)
      code = low ? 9 : 11;
  }
  // Bias.
  if (TsMode >= 2 || u.PwmStep != LastBiasStep) {
    const int32_t g = ApdGainCode(0) + CoolingOn();
    if (g != LastApdWord) {
      LastApdWord = g;
      FlexReg(static_cast<uint16_t>(0x0800 + g));
    }
    LastBiasStep = u.PwmStep;
  }
  // The switch word.
  const int32_t k = (u.NonlinearityOff == 0 && AfterStop == 0) ? 1 : 0;
  const int32_t idle = AfterStop != 0 || dir != 0 ? 1 : 0;
  const auto w = static_cast<uint16_t>(
      code + 4 * (idle + 4 * ((*HwConst)[5] + 2 * (AfterStop + 2 * (k + (PulseTicks == 0 ? 2 : 0))))));
  if (w != LastSwitchWord) {
    FlexReg(static_cast<uint16_t>(0x0A00 + w));
    LastSwitchWord = w;
  }
  // The filter word.
  UnitM2 = Options[kOptM2];
  UnitLowPower = Options[kOptLowPower];
  const int32_t f = FilterIndex(width);
  const int32_t h = (u.Wk > 0 && width > u.Twk && UnitLowPower != 0) ? 1 : 0;
  const int32_t F = h + 4 * f;
  if (F != LastFilterWord) {
    FlexReg(static_cast<uint16_t>(0x0E80 + F));
    LastFilterWord = F;
  }
  // The second switch direction drives the offset converter.
  if (u.swG2 != 0) {
    int32_t v = (u.GainIndex >> 1) & 1;
    if (u.swG2 < 0)
      v ^= 1;
    SetOffsetDac(v * 65535, 0);
  }
  // The shutter follows the laser state.
  uint16_t reading = 0;
  if (ShutterState < 0 && AfterStop != 0) {
    if (ReadAdc(129, reading) == 0)
      return 0;
    ShutterState = static_cast<int16_t>(-ShutterState);
  } else if (ShutterState > 0 && AfterStop == 0) {
    if (ReadAdc(128, reading) == 0)
      return 0;
    ShutterState = static_cast<int16_t>(-ShutterState);
  }
  Pause(5);
  return 1;
}

uint16_t TMeasDevice::ApdGainCode(int32_t mode)
{
  TUnitOTDR& u = *Unit;
  // A step beyond the unit's count is its last step: the code must stay a
  // register value (one byte), never spill into the register number.
  const int32_t n = u.PWMax, i = std::clamp(u.PwmStep, 0, std::max(0, n));
  // The top steps of 128 and of 129..254 steps would give 256 and more:
  // they stay at the highest even code (bit 0 is the cooler's).
  constexpr int32_t kTopCode = 254;
  if (n > 128) {
    const int32_t q = (n + 1) / 128;
    return static_cast<uint16_t>(mode == 0 ? std::min((i / q) * 2, kTopCode) : (i % q) * (256 / q));
  }
  if (n > 4)
    return static_cast<uint16_t>(std::min((256 / n) * i, kTopCode));
  if (n <= 0)
    return 0;
  int32_t k = (128 / n) * i;
  if (u.CoolerValue > 3.6) {
    if (u.Temperature > 35.0)
      k = 128;
    else if (u.Temperature > 32.0)
      k = 96;
  } else if (u.CoolerValue < 0.02 && u.CoolerValue >= 0) {
    if (u.Temperature < 5.0)
      k = 0;
    else if (u.Temperature < 10.0)
      k = 32;
  }
  u.PwmStep = (n * k) / 128;
  return static_cast<uint16_t>(k);
}

int32_t TMeasDevice::SetGainIndex(int32_t index)
{
  TUnitOTDR& u = *Unit;
  u.PwmStep = std::clamp(index, 0, std::max(0, u.PWMax));
  return SetOffsetDac(u.PwmStep, 2);
}

int32_t TMeasDevice::SetOffsetDac(int32_t value, int32_t mode)
{
  if (mode != 2)
    return TMeasDeviceRoot::SetOffsetDac(value);
  TUnitOTDR& u = *Unit;
  u.PwmStep = value;
  const int32_t g = ApdGainCode(0);
  if (g != LastApdWord) {
    LastApdWord = g;
    FlexReg(static_cast<uint16_t>(0x0800 + g));
  }
  if (u.PWMax >= 128)
    FlexReg(static_cast<uint16_t>(0x0E00 + ApdGainCode(1)));
  LastBiasStep = u.PwmStep;
  return g;
}

int32_t TMeasDevice::MeasureNoiseLevel(double& mean)
{
  mean = 0.0;
  if (ErrorCode != 0)
    return 0;
  // A dark probe over the whole buffer: its zero ratio is the noise level.
  TParametersMF dark;
  dark.Unit = Unit->ID;
  dark.LmaxNs = 196608.0;
  dark.L2 = 196608.0;
  dark.L1 = 0.0;
  dark.PulseNs = 0.0;
  dark.Serial = 1;
  dark.Takt = 2;
  dark.X = 1;
  dark.Sum = 1.0;
  dark.ScaleAVR = static_cast<uint16_t>(Lckl);
  dark.AVR = 1;
  dark.flTime = 0;
  dark.NumLaser = Unit->ActiveLaser;
  dark.Switches.HWFilters = Options[kOptHwFilter];
  TAcqTrace trace;
  ProbeState = 1;
  mean = ProbeZeroRatio(dark, trace);
  return ErrorCode == 0 ? 1 : 0;
}

int32_t TMeasDevice::CalibrateOffset(double target)
{
  if (ErrorCode != 0 || Unit->LaserTableSize() == 0)
    return 0;
  // Units with a photodiode bias: the reference noise, the regulation,
  // then the quality search.
  if (Unit->PWMax > 4) {
    AdjustApdBias(1);
    AdjustApdBias(0);
    if (TLogFile* log = MeasHostLog())
      log->WriteValue("NoiseAPD", static_cast<int32_t>(GetTickCount() - StartTick));
    TuneAPD(16);
  }
  // Find an offset with a dark level inside the converter's range.
  int32_t v = OffsetDac - 4096;
  double m = 0.0;
  for (int32_t attempt = 0; attempt < 5; ++attempt) {
    if (Features().hostOffsetDac && Port) {
      // The high byte is v / 4096, which differs from the word's own high
      // byte while v is below zero.
      const auto w = static_cast<uint16_t>(v / 16);
      if (SendOffsetDacWord(static_cast<uint16_t>((((v / 4096) & 0xFF) << 8) | (w & 0xFF))) == 0)
        return 0;
    }
    Pause(20);
    v += 4096;
    MeasureNoiseLevel(m);
    if ((m >= 0.001 && m <= 0.9) || v >= 64000)
      break;
  }
  if (!Features().hostOffsetDac)
    return 1;
  // Two points give the slope; aim at the target.
  SetOffsetDac(v, 1);
  Pause(20);
  double m2 = 0.0;
  MeasureNoiseLevel(m2);
  const double slope = (m - m2) / 4096;
  if (slope != 0)
    v += Trunc32((m2 - target) / slope);
  v = std::clamp(v, 0, 65535);
  SetOffsetDac(v, 1);
  Pause(20);
  OffsetDac = v;
  OffsetSlope = slope;
  double last = 0.0;
  MeasureNoiseLevel(last);
  return 1;
}

int32_t TMeasDevice::SetOffsetLevel(double level)
{
  if (!Features().hostOffsetDac)
    return 1;
  if (ErrorCode != 0 || !Port)
    return 0;
  // Without a calibrated slope there is no offset for a level: keep it.
  if (OffsetSlope == 0.0)
    return 1;
  const int32_t value = Trunc32((ZeroRatio[0] - level) / OffsetSlope + OffsetDac);
  return SendOffsetDacWord(static_cast<uint16_t>(value / 16));
}

int32_t TMeasDevice::ReadTemperatures(double& out, int32_t mode)
{
  TUnitOTDR& u = *Unit;
  uint16_t r = 0;
  if (u.U25A > 0 && (mode == 2 || (mode == 0 && u.U25 <= 0))) {
    if (ReadAdc(16, r) == 0) {
      ErrorCode = 38;
      return 0;
    }
    const double t = (r * 0.03726783968719453 + 0.5 - u.U25A) * 0.5 + 25;
    u.Temperature2 = t;
    out = t;
  }
  if (u.U25 >= 1 && mode < 2) {
    for (int32_t attempt = 0; attempt < 3; ++attempt) {
      if (ReadAdc(21, r) == 0) {
        ErrorCode = 38;
        return 0;
      }
      const double t = (r * 0.01953154802777142 + 0.5 - u.U25) * 0.5 + 25;
      out = t;
      if (t >= -25 && t <= 70) {
        u.Temperature = t;
        break;
      }
    }
  }
  return 1;
}

int32_t TMeasDevice::ReadChannel23(double& out)
{
  if (Unit->kVcc < 0.001)
    return 0;
  uint16_t r = 0;
  if (ReadAdc(23, r) == 0)
    return 0;
  out = r * Unit->kVcc * 3.8147554741741054e-5;
  return 1;
}

int32_t TMeasDevice::ReadCooler(double& out)
{
  if (TsMode < 2 || Unit->Rt < 0)
    return 0;
  uint16_t r = 0;
  if (ReadAdc(22, r) == 0)
    return 0;
  out = std::max(0.01, (0.2188153846153846 - r * 3.7267839687194526e-5 * 0.09230769230769231) * 20);
  Unit->CoolerValue = out;
  return 1;
}
