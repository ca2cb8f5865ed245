/*
 * Gives the base device its defaults, its start-up sequence and the service codes a host can call.
 * Start-up checks the program, loads it and, on success, builds a unit description from
 * UnitKindCode. BaseServiceTable answers requests from the device's current fields or passes them
 * to the estimates, the length detection and the link speed test. ErrorCode is shared by these
 * steps, and once it is set the program check and the mode register send nothing.
 */
#include "TMeasDeviceBase.h"

#include <windows.h>

#include <cstdio>
#include <vector>

#include "utility/TLogFile.h"

using measwire::Byte;
using measwire::Op;

namespace {

// Hardware constants of the base device; unset words are 0.
constexpr std::array<uint16_t, 13> kBaseHwConst = {2000, 0, 255, 5, 0, 0, 500, 0, 0, 0, 0, 500, 0};

// Single-laser units by (kind code / 64) when bit 0 of the code is set.
struct SingleKind {
  const char* name;
  int32_t wavelength;
};
// The row index is the low code byte / 64, which runs from 0 to 3, so these four rows must stay
// complete and in order.
constexpr SingleKind kSingleKinds[] = {
    {"SM-1.55", 1550},
    {"MM-0.85", 850},
    {"MM-1.31", 1310},
    {"SM-1.31", 1310},
};

}  // namespace

std::unique_ptr<TUnitOTDR> MakeSingleLaserUnit(const char* name, int32_t wavelength)
{
  auto unit = std::make_unique<TUnitOTDR>();
  unit->Reset();
  unit->ID = name;
  unit->SetLaserCount(1);
  unit->Lasers[0].NW = static_cast<uint16_t>(wavelength);
  // AW holds the wavelength in tenths of the NW unit: 1550 becomes 15500, which still fits 16
  // bits.
  unit->Lasers[0].AW = static_cast<uint16_t>(wavelength * 10);
  unit->SetDefaultLasers();
  return unit;
}

std::unique_ptr<TUnitOTDR> MakeDualLaserUnit(const char* name, int32_t first, int32_t second)
{
  auto unit = std::make_unique<TUnitOTDR>();
  unit->Reset();
  unit->ID = name;
  unit->SetLaserCount(2);
  unit->Lasers[0].NW = static_cast<uint16_t>(first);
  unit->Lasers[0].AW = static_cast<uint16_t>(first * 10);
  unit->Lasers[1].NW = static_cast<uint16_t>(second);
  unit->Lasers[1].AW = static_cast<uint16_t>(second * 10);
  unit->SetDefaultLasers();
  return unit;
}

// During construction the virtual ResetDefaults call runs this class's form; a derived constructor
// then sets its own values on top.
TMeasDeviceBase::TMeasDeviceBase()
{
  ModelText = "OP-2-1 ";
  SerialNumberText = "?";
  VersionText = "v1.1";
  BufferMask = 255;
  ResetDefaults(500);
}

// Ignores its argument. A later call puts these base values back over those a derived constructor
// has set, HwConst included, and restarts the tick that the elapsed-time log lines count from.
void TMeasDeviceBase::ResetDefaults(int32_t)
{
  ModelMin = 500;
  ModelMax = 599;
  MeasureFlag = 2;
  LastState = 1;
  StopRequest = 0;
  ClearTraces = 0;
  ShotCount = 0;
  PassIndex = 0;
  LastOverload = -1;
  LastApdWord = -1;
  Lckl = 64;
  PlanAddress = 0;
  BufferOffset = 1024;
  BufferLimit = 15360;
  // Needs BufferOffset set above: 16384 - 1024 = 15360, the same as BufferLimit.
  BufferSize = 16384 - BufferOffset;
  NoiseTarget = 0.05;
  ZeroRatio[0] = ZeroRatio[1] = 0.05;
  DitherLow = 0.03;
  DitherHigh = 0.11;
  ReserveLevel = 0.05;
  DelayOffset = 140.0;
  HwConst = std::make_unique<std::array<uint16_t, 13>>(kBaseHwConst);
  StartTick = GetTickCount();
}

// Bit 0 chooses one laser or two, and the top two bits of the low byte choose the group. Code 65
// is odd in group 1 and gives MM-0.85; code 64 gives the 850/1310 pair; code 0 is treated as 128,
// the 1310/1550 pair.
void TMeasDeviceBase::SelectUnitKind(int32_t code)
{
  if (code == 0)
    code = 128;
  // Ends the old description, so a pointer obtained through kServiceUnit must not be used after
  // this.
  Unit.reset();
  const int32_t group = (code & 0xFF) / 64;
  if (code & 1)
    Unit = MakeSingleLaserUnit(kSingleKinds[group].name, kSingleKinds[group].wavelength);
  else if (group == 2)
    Unit = MakeDualLaserUnit("SMD/1.31/1.55", 1310, 1550);
  else if (group == 1)
    Unit = MakeDualLaserUnit("MMD/0.85/1.31", 850, 1310);
  else
    // A code that names no kind keeps a plain, valid description.
    Unit = std::make_unique<TUnitOTDR>();
}

// Answers 1 when the program counts as present. With ProgramCheck 0 that needs no exchange;
// otherwise the first byte read at P 0x01AA must equal the last byte of the program's 8-byte
// identification, which stays in ProgramId for ServiceFunction.
int32_t TMeasDeviceBase::CheckProgram()
{
  if (ErrorCode != 0)
    return 0;
  if (ProgramCheck == 0)
    return 1;
  if (!Port)
    return 0;
  SetAddress("P", 0x01AA);
  SendOp(Op::ReadPm);
  uint8_t word[3] = {};
  Receive(word, 3);
  SendOp(Op::ProgramId);
  if (Receive(ProgramId, 8) < 8)
    return 0;
  return word[0] == ProgramId[7] ? 1 : 0;
}

int32_t TMeasDeviceBase::InitDevice(uint8_t* block, TPort* port)
{
  BindPort(block, port);
  if (CheckProgram() != 0)
    SerialNumberText.Format("%03d", SerialNumber());
  // The unit description is replaced only after a successful load; after a failure the previous
  // one stays.
  if (LoadProgram(1) == 0)
    SelectUnitKind(UnitKindCode != 0 ? UnitKindCode : 128);
  return ErrorCode;
}

int32_t TMeasDeviceBase::EndInit()
{
  LoadProgram(0);
  if (CheckProgram() != 0)
    SerialNumberText.Format("%03d", SerialNumber());
  if (LoadProgram(1) == 0)
    SelectUnitKind(UnitKindCode != 0 ? UnitKindCode : 128);
  return ErrorCode;
}

int32_t TMeasDeviceBase::SetPath() { return SetPathBits(); }

int32_t TMeasDeviceBase::SetModeRegister(int32_t mode)
{
  if (ErrorCode != 0 || !Port)
    return 0;
  // The option adds 4, so mode 3 is sent as 7; LastMode keeps the sum, not the bare mode.
  const int32_t value = mode + (Options[kOptSw12] != 0 ? 4 : 0);
  const uint8_t cmd[2] = {Byte(Op::SetMode), static_cast<uint8_t>(value)};
  Send(cmd, 2);
  LastMode = value;
  return 1;
}

// Repeats a transfer for at least 100 ms and returns bits per second, 1 when the protocol level
// lacks the feature, or 0 on failure. A nonzero argument times short command exchanges, 0 times
// block reads.
int32_t TMeasDeviceBase::MeasureLinkSpeed(int32_t exchange)
{
  if (!Features().linkSpeedExchange)
    return 1;
  if (ErrorCode != 0 || !Port)
    return 0;
  // A negative limit becomes 32768 bytes, and limits up to 4096 are raised to 4096.
  int32_t block = LinkMaxBlock();
  if (block < 0)
    block = 32768;
  else if (block < 4097)
    block = 4096;
  const DWORD start = GetTickCount();
  DWORD elapsed = 0;
  if (exchange != 0) {
    int64_t rounds = 0;
    do {
      for (int i = 0; i < 5; ++i) {
        uint8_t b = 0;
        if (ErrorCode != 0 || SendOp(Op::CodeQuery) == 0 || ReceiveByte(b) == 0)
          return 0;
      }
      ++rounds;
      elapsed = GetTickCount() - start;
    } while (elapsed < 100);
    // One round is five exchanges of one byte each way, 80 bits, and times 1000 ms gives 80000: 20
    // rounds in 100 ms make 16000. The loop condition keeps elapsed from being 0.
    const int32_t speed = static_cast<int32_t>(rounds * 80000 / elapsed);
    SetLinkExchangeSpeed(speed);
    return speed;
  }
  std::vector<uint8_t> buffer(static_cast<size_t>(block));
  int64_t reads = 0;
  do {
    if (TransferBlock(buffer.data(), "D", 0, kRead, block / 2) == 0)
      return 0;
    ++reads;
    elapsed = GetTickCount() - start;
  } while (elapsed < 100);
  const int32_t speed = static_cast<int32_t>(reads * block * 8000 / elapsed);
  SetLinkSpeedOverride(speed);
  return speed;
}

// The value at in serves as both argument and result, with scratch taking its place when in is
// null. Depending on the code, out either receives a pointer to an object the device still owns or
// supplies a settings record to read.
int32_t TMeasDeviceBase::BaseServiceTable(int32_t code, int32_t* in, void* out)
{
  int32_t scratch = 0;
  int32_t& value = in ? *in : scratch;
  void** slot = static_cast<void**>(out);
  switch (code) {
  case kServiceModelText:
    if (slot)
      *slot = &ModelText;
    return 1;
  case kServiceSerialText:
    if (slot)
      *slot = &SerialNumberText;
    return 1;
  case kServiceUnit:
    if (slot)
      *slot = Unit.get();
    return 1;
  case kServiceProgress: {
    // Without a record (or with zero averaging) nothing has progressed.
    const int64_t steps = MeasParams ? int64_t{MeasParams->ScaleAVR} * MeasParams->AVR : 0;
    // With ScaleAVR 4, AVR 50 and ShotCount 100 this gives 100 * 100 / 200 = 50 percent; 64-bit
    // arithmetic keeps the products from overflowing.
    value = steps > 0 ? static_cast<int32_t>(int64_t{100} * ShotCount / steps) : 0;
    return 1;
  }
  case kServiceMeasureTime:
    if (out) {
      const auto& record = *static_cast<const TParametersMF*>(out);
      value = static_cast<int32_t>(1000.0 * EstimateMeasureTime(record, record.ScaleAVR * record.AVR));
    }
    return 1;
  case kServiceReady:
    return 1;
  case kServiceAveragesForTime:
    // The value goes in as a time in seconds and comes back as a number of averages.
    if (out)
      value = AveragesForTime(*static_cast<const TParametersMF*>(out), static_cast<double>(value));
    return 1;
  case kServiceUnitOffsetOnce:
    UnitOffsetOnce = value;
    return 1;
  case kServiceLinkSpeed: {
    value = MeasureLinkSpeed(value);
    if (TLogFile* log = MeasHostLog())
      log->WriteValue("Speed ", static_cast<int32_t>(GetTickCount() - StartTick));
    return 1;
  }
  case kServiceDetectLength:
    value = DetectFibreLength(value, 0);
    return 1;
  case kServiceSetDetectedLength:
    DetectedLength = value;
    return 1;
  case kServiceDetectLengthAgain:
    value = DetectFibreLength(value, 1);
    return 1;
  default:
    return 0;
  }
}

int32_t TMeasDeviceBase::ServiceFunction(int32_t code, int32_t* in, void* out)
{
  if (BaseServiceTable(code, in, out) != 0)
    return 1;
  if (code == kServiceProgramId) {
    // This byte is 0 until CheckProgram has read the identification.
    if (in)
      *in = ProgramId[7];
    return 1;
  }
  return 0;
}
