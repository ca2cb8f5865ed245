/*
 * Brings a connected device from its bound port to a usable state. InitDevice binds the port and
 * runs EndInit, which loads the program, reads the device's texts and unit records, and then
 * either changes the converter settings or calibrates the receiver offset. The steps report
 * through the shared ErrorCode. The constructor's values are starting points that the description
 * text and the model section can replace.
 */
#include "TMeasDevice.h"

#include <windows.h>

#include <cstdio>

#include "TUnitOTDR22.h"
#include "UnitFormulas.h"
#include "utility/TIni.h"
#include "utility/TLogFile.h"

namespace {

// Hardware constants of the derived device.
constexpr std::array<uint16_t, 13> kDerivedHwConst = {1360, 0, 4095, 12, 100, 0, 2000, 1000, 1000, 700, 0, 0, 150};

// The unsigned subtraction keeps the elapsed milliseconds right even when GetTickCount wraps
// between the two readings.
void LogValue(const char* name, uint32_t since)
{
  if (TLogFile* log = MeasHostLog())
    log->WriteValue(name, static_cast<int32_t>(GetTickCount() - since));
}

}  // namespace

TMeasDevice::TMeasDevice()
{
  ModelText.Format("OR-%3d ", 0);
  ModelMin = 611;
  ModelMax = 799;
  ProgramCheck = 0;
  Window = 420;
  OvlLevels = 2;
  BufferOffset = 1024;
  Lckl = 15;
  OffsetDac = 22528;
  NoiseTarget = 0.13;
  BufferMask = 511;
  PlanAddress = 16128;
  DelayOffset = 94.0;
  DelayNs = 232.0;
  HwConst = std::make_unique<std::array<uint16_t, 13>>(kDerivedHwConst);
  AfterStop = 1;
  LaserOnTick = 0;
  LastSwitchWord = 0;
  LastFilterWord = 0;
  ExtraText = "";
}

// Looks for a running program before starting one. With a known model number, an answer equal to
// DspState ends the call at once; a zero answer or one unlike CodeByte leads to a full
// identification and the model range check. Mode 0 never boots an image.
int32_t TMeasDevice::LoadProgram(int32_t mode)
{
  if (!Port)
    return 1;
  uint8_t answer = 0;
  if (ModelNumber() != 0) {
    // A pending error keeps its own code (a model outside the range stays 5).
    if (ErrorCode != 0)
      return ErrorCode;
    if (Identify(answer) == 0) {
      ErrorCode = 1;
      return 1;
    }
    if (answer == DspState())
      return 0;
  }
  // With model number 0 nothing was asked and the answer is still 0, so this branch is taken too.
  if (answer != CodeByte() || answer == 0) {
    ErrorCode = 0;
    WakeLink();
    if (IdentifyDevice() == 0 || ErrorCode != 0)
      return ErrorCode;
    if (ModelNumber() < ModelMin || ModelNumber() > ModelMax) {
      ErrorCode = 5;
      return ErrorCode;
    }
  }
  if (DspPath()[0] != '\0' && mode != 0)
    BootDsp(DspPath(), DspKind(), DspStart());
  else if (DspKind()[0] == '\0')
    SetDspState(CodeByte());
  return ErrorCode;
}

int32_t TMeasDevice::InitDevice(uint8_t* block, TPort* port)
{
  BindPort(block, port);
  if (!port)
    return 0;
  const int32_t result = EndInit();
  if (block) {
    // EndInit can change the model number, so the caller's block is brought into step, low byte
    // first: 700 is stored as 188, 2.
    const uint16_t theirs =
        static_cast<uint16_t>(block[devinfo::kModelNumber] + 256 * block[devinfo::kModelNumber + 1]);
    if (ModelNumber() != theirs) {
      block[devinfo::kModelNumber] = static_cast<uint8_t>(ModelNumber() & 0xFF);
      block[devinfo::kModelNumber + 1] = static_cast<uint8_t>(ModelNumber() >> 8);
    }
  }
  return result;
}

int32_t TMeasDevice::EndInit()
{
  if (ErrorCode == 0)
    SerialNumberText.Format("%03d", SerialNumber());
  // Mode 0 does not boot, so the firmware text is read before the second call may start the image.
  LoadProgram(0);
  char text[512];
  const int32_t textLength = ReadFirmwareText(text);
  LoadProgram(1);
  // Must come before the text is chosen, because the fallback reads HardwareText from the new
  // Unit.
  LoadUnitFromDevice();
  if (textLength > 0)
    ReadDescriptionText(text);
  else if (!Unit->HardwareText.IsEmpty())
    ReadDescriptionText(Unit->HardwareText.c_str());
  LogValue("\nConnect", StartTick);
  if (!Unit->MN.IsEmpty()) {
    int model = 0;
    if (std::sscanf(Unit->MN.c_str(), "%d", &model) == 1)
      SetModelNumber(static_cast<uint16_t>(model));
  }
  if (TsMode == 1) {
    if (Options[kOptTwoK] != 0) {
      SetModeRegister(3);
      uint8_t answer = 0;
      if (ErrorCode == 0)
        Identify(answer);
      if (answer != 105)
        ErrorCode = 0;
    }
    // Matches the 1023 full scale by the rule in ReadModelSection: 65280 / 1023 gives 63.
    Lckl = 63;
    (*HwConst)[kFullScale] = 1023;
  } else {
    if (TsMode == 2) {
      SetModeRegister(0);
      ReadTemperatures(DeviceTemperature, 0);
    }
    CalibrateOffset(NoiseTarget);
  }
  LogValue("EndInit", StartTick);
  return ErrorCode;
}

void TMeasDevice::LoadUnitFromDevice()
{
  // The default goes in first and the records are read into a separate object, so a failed read
  // still leaves a valid Unit.
  Unit = MakeDualLaserUnit("SMD/1.31/1.55", 1310, 1550);
  if (ErrorCode != 0)
    return;
  FlexReg(0x0A04);
  auto read = std::make_unique<TUnitOTDR22>();
  const int32_t count = ReadUnitFromDevice(*read, *this, Features().unitRecords);
  if (count >= 1)
    Unit = std::move(read);
  else
    ErrorCode = 23;
}

void TMeasDevice::ReadDescriptionText(const char* text)
{
  TIni ini;
  ini.LoadFromText(TString(text));
  TIniSection* s = ini.AddSection("");
  // The default points into the text it replaces: copy before assigning.
  auto readText = [s](const char* key, TString& field) { field = TString(s->GetString(key, field.c_str())); };
  readText("MFID", ModelText);
  readText("SN", SerialText);
  readText("SR", SrText);
  NoiseTarget = s->GetDouble("Z", NoiseTarget);
  // BW0 to BW3 land in words 6 to 9; the cast drops any fraction.
  for (int i = 0; i < 4; ++i) {
    char key[8];
    std::snprintf(key, sizeof key, "%s%d", "BW", i);
    const double current = (*HwConst)[6 + static_cast<size_t>(i)];
    (*HwConst)[6 + static_cast<size_t>(i)] = static_cast<uint16_t>(static_cast<int64_t>(s->GetDouble(key, current)));
  }
  DelayNs = s->GetInt("Dly", static_cast<int32_t>(DelayNs));
  // TS and EA default to 0, not to their current values as the other keys do.
  TsMode = s->GetInt("TS", 0);
  OvlLevels = s->GetInt("OVL", OvlLevels);
  EaValue = s->GetInt("EA", 0);
}

void TMeasDevice::ReadModelSection(TIni& ini)
{
  TIniSection* s = ini.AddSection("Model");
  OvlLevels = s->GetInt("NumOvl", OvlLevels);
  Zovl = s->GetInt("Zovl", 0);
  PlanAddress = s->GetInt("AdrPrm", PlanAddress);
  LsT = s->GetInt("lsT", 6);
  CmdOver = s->GetInt("CmdOver", CodeByte() >= 108 ? 1 : 0);
  Vf = s->GetInt("Vf", 0);
  DelayPoints0 = s->GetInt("dDL0", 0);
  (*HwConst)[kFullScale] = static_cast<uint16_t>(s->GetInt("ADC", (*HwConst)[kFullScale]));
  // A zero full scale keeps the current divisor rather than dividing by 0.
  const uint16_t fullScale = (*HwConst)[kFullScale];
  // The ADC key must be read first, since this default follows from it: 65280 / 4095 gives 15.
  const int32_t defaultLckl = fullScale != 0 ? 65280 / fullScale : Lckl;
  Lckl = s->GetInt("Lckl", defaultLckl);
}
