// The derived device's service codes, its mode register, the settings
// switch and the stop at the end of a measurement.
#include <windows.h>

#include <cmath>

#include "ParametersReader.h"
#include "TMeasDevice.h"
#include "utility/TIni.h"

using measwire::Byte;
using measwire::Op;

// The option adds 4 to the mode, so mode 1 goes out as 5: as the second byte of a SetMode command,
// or as register word 0x0F05 where the checked forms exist. Only the register form skips a repeat,
// and it compares the bare mode, before the 4 is added.
int32_t TMeasDevice::SetModeRegister(int32_t mode)
{
  if (ErrorCode != 0 || !Port)
    return 0;
  const int32_t value = mode + (Options[kOptSw12] != 0 ? 4 : 0);
  if (!Features().checkedForms) {
    const uint8_t cmd[2] = {Byte(Op::SetMode), static_cast<uint8_t>(value)};
    Send(cmd, 2);
    LastMode = value;
    return 1;
  }
  if (LastMode == mode)
    return 1;
  LastMode = mode;
  return FlexReg(static_cast<uint16_t>(0x0F00 + value));
}

// A nonzero argument sends nothing and leaves the cooling flag as it was.
int32_t TMeasDevice::SetCooling(int32_t off)
{
  if (off != 0 || TsMode < 2 || ErrorCode != 0)
    return 0;
  CoolingOn() = 1;
  FlexReg(0x0841);
  return 1;
}

int32_t TMeasDevice::Stop()
{
  FlexReg(0x0E00);
  LastSwitchWord = 0;
  TLaserRecord* laser = Unit->Laser(Unit->ActiveLaser);
  if (laser && laser->FPl == 2)
    LaserOnTick = 0;
  if (TsMode == 0 || DeviceTemperature > 20.0)
    AfterStop = 1;
  if (laser && laser->FPl != 0) {
    // Laser 0 hands over to 3 and every other one back to 0; a unit with three lasers or fewer has
    // no index 3 and stays at 0. The choice comes before SetPath so that the path is set with the
    // new index in place.
    Unit->ActiveLaser = static_cast<int16_t>(Unit->ActiveLaser == 0 ? 3 : 0);
    if (Unit->ActiveLaser >= Unit->TL)
      Unit->ActiveLaser = 0;
  }
  SetPath();
  if (Options[kOptTwoK] != 0)
    SetModeRegister(0);
  return 0;
}

// Above 1 nothing is done, 0 sends a single zero byte, and 1 or a negative value loads the
// settings file and programs pulse, laser path and period from it.
int32_t TMeasDevice::SwitchSettings(int32_t in)
{
  if (DspState() < 105)
    return 0;
  if (in > 1)
    return 1;
  if (in == 0) {
    if (Port)
      SendByte(0);
    return 1;
  }
  // The old record is replaced before the file is read, so a failed read does not bring the
  // earlier settings back.
  MeasParams = std::make_unique<TParametersMF>();
  if (ReadParametersFromFile(*MeasParams, SettingsPath()) != 0)
    return 0;
  PulseTicks = PulseTicksOf(MeasParams.get());
  FlexReg(PulseTicks);
  Unit->ActiveLaser = MeasParams->NumLaser;
  SetPath();
  // The period in units of 4 sample ticks, less one.
  const double clock = ClockValue();
  // With a clock value of 100 a tick is 20 and the unit 80, so an Lmax of 1 gives 10000 / 80 - 1 =
  // 124. Converting an infinity or NaN to an integer is undefined, hence the check that sends 0
  // instead.
  const double p = MeasParams->Lmax * 10000 / ((2000 / clock) * 4) - 1;
  const uint16_t period = std::isfinite(p) ? static_cast<uint16_t>(static_cast<int64_t>(p)) : 0;
  if (!Port)
    return 0;
  SendOp(Op::Period);
  SendWord(period);
  uint16_t echo = 0;
  return ReceiveWord(echo);
}

// The base table is asked first, and whatever it handles is answered with 1. For the rest, value
// is both argument and result: it aliases *in, or a local zero when in is null, so a caller
// without in gets the behaviour of argument 0.
int32_t TMeasDevice::ServiceFunction(int32_t code, int32_t* in, void* out)
{
  if (BaseServiceTable(code, in, out) != 0)
    return 1;
  int32_t scratch = 0;
  int32_t& value = in ? *in : scratch;
  void** slot = static_cast<void**>(out);
  switch (code) {
  case kServiceOffsetDac:
    value = value >= 2 ? OffsetDac : static_cast<int32_t>(1000 * (Unit->TuneZ - Unit->CheckZ));
    return 1;
  case kServiceSetOffsetDac:
    OffsetDac = value;
    SetOffsetDac(value, 1);
    return 1;
  case kServiceSendOffsetDac:
    SetOffsetDac(value, 0);
    return 1;
  case kServiceCrcMode:
    return Options[kOptCrcMode] - 1;
  case kServiceTemperature: {
    if (MeasureFlag == 0 || LastState != 1)
      return 0;
    if (TsMode == 0) {
      if (Unit->U25 <= 0 && Unit->U25A <= 0)
        return 0;
      double reading = 0.0;
      const int32_t ok = ReadTemperatures(reading, 1);
      if (ok != 0)
        DeviceTemperature = reading;
      value = static_cast<int32_t>(10 * reading);
      return ok != 0 ? value : 0;
    }
    if (!Port)
      return 0;
    if (TsMode == 1 && Options[kOptTwoK] != 0)
      SetModeRegister(0);
    uint8_t status[8] = {}, sensors[9] = {};
    SendOp(Op::Status);
    Receive(status, 8);
    if (TsMode == 2)
      Pause(450);
    // In TsMode 2 the two pauses add up, 750 in all between the status block and the sensor
    // request.
    Pause(300);
    SendOp(Op::Sensors);
    Receive(sensors, 9);
    if (status[0] == 0xFF) {
      value = 10;
      return 10;
    }
    // Low byte first, and the cast keeps readings below zero negative. In TsMode 2 the bytes 0x90
    // 0x01 make 400, and 5 * 400 / 8 = 250 tenths, or 25.0 degrees; otherwise a raw 50 gives the
    // same 250.
    const int32_t v = static_cast<int16_t>(sensors[0] + 256 * sensors[1]);
    if (TsMode == 2) {
      const int32_t x = (5 * v) / 8;
      DeviceTemperature = x * 0.1;
      value = x;
      return x;
    }
    value = 5 * v;
    return value;
  }
  case kServiceUnitTemperature: {
    if (MeasureFlag == 0 || (LastState != 1 && LastState != 2) || Unit->U25A <= 0)
      return 0;
    double reading = 0.0;
    const int32_t ok = ReadTemperatures(reading, 2);
    if (ok != 0)
      DeviceTemperature = reading;
    value = static_cast<int32_t>(10 * reading);
    return ok != 0 ? value : 0;
  }
  case kServicePortLevel: {
    // A nonzero argument measures now and is overwritten with the level; zero reports
    // PortLightLevel without calling MeasurePortLevel. An out-of-range PassIndex falls back to the
    // first zero ratio.
    if (value != 0) {
      if (MeasureFlag != 2 && LastState != 7)
        return 2;
      double level = 0.0;
      const int32_t result = MeasurePortLevel(slot ? *slot : nullptr, level);
      if (result == 0)
        return 0;
      value = static_cast<int32_t>(1000 * level);
      return result;
    }
    value = static_cast<int32_t>(1000 * PortLightLevel(2));
    if (ZeroRatio[PassIndex >= 0 && PassIndex < 3 ? PassIndex : 0] > 0.999)
      return 3;
    return Unit->A25 != 0 ? 1 : 0;
  }
  case kServiceSwitchSettings:
    return SwitchSettings(value);
  case kServiceModelSettings: {
    const TString* path = slot ? static_cast<const TString*>(*slot) : nullptr;
    ExtraText = path ? *path : TString("");
    SetCodeByte(static_cast<uint8_t>(value));
    TIni ini(ExtraText.c_str());
    if (!ExtraText.IsEmpty() && ini.Load() == 0)
      ReadModelSection(ini);
    return 1;
  }
  case kServiceApdBias: {
    // 512 is answered in any state: it requests tuning, returns the start value and leaves the
    // maximum in value. Outside a measurement a value below 256 becomes the new start. During one,
    // 256 runs the adjustment and any other value is sent as a step.
    if (value == 512) {
      Unit->ApdTuneRequest = 1;
      value = Unit->PWMax;
      return Unit->PwmStart;
    }
    if (MeasureFlag != 2 && LastState != 7) {
      if (value < 256)
        Unit->PwmStart = value;
      return 0;
    }
    if (value == 256) {
      Unit->ApdTuneRequest = 1;
      value = Unit->PWMax;
      return AdjustApdBias(0);
    }
    // A step that differs from PwmStep cancels a pending tuning request.
    if (value != Unit->PwmStep)
      Unit->ApdTuneRequest = 0;
    SetOffsetDac(value, 2);
    return 1;
  }
  case kServiceSupplyVoltage: {
    if (MeasureFlag == 0 || LastState != 1)
      return 0;
    double reading = 0.0;
    const int32_t ok = ReadChannel23(reading);
    value = static_cast<int32_t>(1000 * reading);
    return ok;
  }
  case kServiceCodeQuery: {
    if (!Port)
      return 0;
    WakeLink();
    uint8_t b = 0;
    TypeQuery(b);
    SendByte(0);
    uint8_t code22 = 0;
    return CodeQuery(code22) ? code22 : 0;
  }
  case kServiceSwitch:
    return SwitchRequest(value, out);
  case kServiceCooler: {
    if (MeasureFlag == 0 || LastState != 1 || TsMode <= 1)
      return 0;
    double reading = 0.0;
    const int32_t ok = ReadCooler(reading);
    value = static_cast<int32_t>(1000 * reading);
    return ok;
  }
  case kServiceCalibrateApd:
    return CalibrateApd(value);
  case kServiceDevInfo:
    // The caller's slot must point to at least devinfo::kSize bytes, as that many are copied
    // unconditionally.
    if (slot && *slot)
      std::memcpy(DevInfo.data(), *slot, devinfo::kSize);
    return 0;
  default:
    return 0;
  }
}

int32_t TMeasDevice::SwitchRequest(int32_t& r, void* out)
{
  if (ModelNumber() == 670) {
    // The low four bits are kept and anything above 255 adds 16: 0x105 gives 5 + 16 = 21, sent as
    // 0x0E15. A negative request selects 0.
    const int32_t b = r < 0 ? 0 : (r & 15) + (r > 255 ? 16 : 0);
    if (!Port)
      return 1;
    SetLinkLed(r > 0 ? 1 : 0);
    FlexReg(static_cast<uint16_t>(0x0E00 + b));
    Pause(5);
    uint8_t type = 0;
    return TypeQuery(type) ? 1 : 0;
  }
  if (r == -1) {
    if (!Port)
      return 0;
    WakeLink();
    uint8_t type = 0;
    if (ModelNumber() / 100 != 7)
      TypeQuery(type);
    SendByte(1);
    // Cleared before the call so that the second pass takes the ordinary position branch below and
    // the recursion ends.
    r = 0;
    return ServiceFunction(kServiceSwitch, &r, out);
  }
  if (r == -2) {
    if (Port)
      SendOp(Op::Idle);
    r = 0;
  } else if (r < 0) {
    return 1;
  }
  if (!Port)
    return 0;
  // The position travels as the high byte of r, then its low four bits moved to the upper half of
  // the last byte: 0x0102 is sent as 0x01 0x20.
  const uint8_t cmd[3] = {Byte(Op::OpticalSwitch), static_cast<uint8_t>((r >> 8) & 0xFF),
                          static_cast<uint8_t>((r * 16) & 0xFF)};
  Send(cmd, 3);
  uint8_t b = 0;
  return ReceiveByte(b) != 0 ? b : 0;
}
