// The root of the measurement device classes: every field of the device
// object, the hardware command primitives and the signal processor's memory
// access, which all three classes share, and the root's two operations.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

#include "MeasOp.h"
#include "ProtocolFeatures.h"
#include "TAcqTrace.h"
#include "link/DevInfoBlock.h"
#include "link/TPort.h"
#include "otdr_unit/TParametersMF.h"
#include "otdr_unit/TUnitOTDR.h"
#include "utility/TString.h"

class TLogFile;

// The host's log, set by DllInit; null until then, so every line is checked.
TLogFile* MeasHostLog();
void SetMeasHostLog(TLogFile* log);

class TMeasDeviceRoot {
public:
  // Protocol levels by code byte.
  enum Level : uint16_t { kLevel0 = 0, kLevel1 = 1, kLevel2 = 2, kLevel3 = 3 };
  static uint16_t LevelForCode(uint8_t code);
  // The features of the bound device's protocol level.
  const TProtocolFeatures& Features() const { return FeaturesOfLevel(ProtocolLevel); }

  TMeasDeviceRoot();
  TMeasDeviceRoot(const TMeasDeviceRoot&) = delete;
  TMeasDeviceRoot& operator=(const TMeasDeviceRoot&) = delete;
  virtual ~TMeasDeviceRoot();

  // Slot 0 (root and base form: load and start the program).
  virtual int32_t LoadProgram(int32_t mode);
  // Slot 1 (root form: bind the port).
  virtual int32_t InitDevice(uint8_t* block, TPort* port);

  // --- Identification block fields -------------------------------------
  uint8_t TypeByte() const { return DevInfo[devinfo::kTypeByte]; }
  uint8_t CodeByte() const { return DevInfo[devinfo::kCodeByte]; }
  void SetCodeByte(uint8_t v) { DevInfo[devinfo::kCodeByte] = v; }
  uint16_t ModelNumber() const { return Word(devinfo::kModelNumber); }
  void SetModelNumber(uint16_t v) { SetWord(devinfo::kModelNumber, v); }
  uint16_t SerialNumber() const { return Word(devinfo::kSerialNumber); }
  double ClockValue() const;
  const char* SettingsPath() const { return Text(devinfo::kSettingsPath); }
  const char* DspPath() const { return Text(devinfo::kDspPath); }
  const char* DspKind() const { return Text(devinfo::kDspKind); }
  uint16_t DspStart() const { return Word(devinfo::kDspStart); }
  uint16_t ResetWord() const { return Word(devinfo::kResetWord); }
  void SetResetWord(uint16_t v) { SetWord(devinfo::kResetWord, v); }
  uint8_t DspState() const { return DevInfo[devinfo::kDspState]; }
  void SetDspState(uint8_t v) { DevInfo[devinfo::kDspState] = v; }
  uint16_t Word(size_t at) const { return static_cast<uint16_t>(DevInfo[at] + 256 * DevInfo[at + 1]); }
  void SetWord(size_t at, uint16_t v)
  {
    DevInfo[at] = static_cast<uint8_t>(v & 0xFF);
    DevInfo[at + 1] = static_cast<uint8_t>(v >> 8);
  }
  // A text field, read only up to the end of the block.
  const char* Text(size_t at) const { return reinterpret_cast<const char*>(DevInfo.data() + at); }

  // --- The link: the module's only calls of the port ---------------------
  // Each passes the port's own result on; without a port it does nothing
  // and answers 0.
  // One Write of the whole command; 0 on a port error.
  int32_t Send(const void* bytes, int32_t count);
  int32_t SendOp(measwire::Op op) { return SendByte(measwire::Byte(op)); }
  int32_t SendByte(uint8_t value);
  int32_t SendWord(uint16_t value);  // high byte first
  // count > 0 reads exactly count bytes, count < 0 at most -count; the
  // bytes read.
  int32_t Receive(void* into, int32_t count);
  int32_t ReceiveByte(uint8_t& out);
  int32_t ReceiveWord(uint16_t& out);    // low byte first
  int32_t ReceiveWordBE(uint16_t& out);  // high byte first
  void Pause(int32_t ms);
  void WakeLink();
  void SetLinkLed(bool on);
  int32_t LinkMaxBlock() const;
  int32_t LinkSpeed() const;
  // The speeds the module measured, which the port then reports.
  int32_t LinkSpeedOverride() const;
  void SetLinkSpeedOverride(int32_t speed);
  void SetLinkExchangeSpeed(int32_t speed);

  // --- Hardware command primitives --------------------------------------
  int32_t Identify(uint8_t& out);
  int32_t FlexReg(uint16_t word);
  int32_t SetOverload(int32_t high, int32_t low);
  int32_t ClearOverload();
  int32_t ReadAdc(uint8_t channel, uint16_t& value);
  int32_t SetOffsetDac(int32_t value);
  // The offset command with the converter word; error 27 without the answer.
  int32_t SendOffsetDacWord(uint16_t word);
  int32_t SetPathBits();
  int32_t ReadMemoryText(int32_t mode, uint16_t address, char* buffer, int32_t length, bool textMode);
  int32_t ReadMemoryRecord(int32_t mode, TString& text);
  int32_t ReportDeviceError(const char* tag, int64_t number);
  int32_t SoftReset(uint8_t& code);
  bool TypeQuery(uint8_t& out);
  bool CodeQuery(uint8_t& out);

  // --- Signal processor memories ---------------------------------------
  enum TransferMode : int32_t { kRead = 0, kWrite = 1, kWriteVerify = 3 };
  int32_t SetAddress(const char* kind, uint16_t addr, std::string* buffer = nullptr);
  int32_t EncodeWord(const char* kind, uint32_t value, std::string* buffer = nullptr);
  int32_t PutWordBE(uint16_t value, std::string* buffer = nullptr);
  int32_t ReadWordAt(const char* kind, uint32_t& value);
  int32_t TransferBlock(uint8_t* buffer, const char* kind, uint16_t addr, int32_t mode, int32_t count);
  int32_t TransferBlockChecked(uint8_t* buffer, const char* kind, uint16_t addr, int32_t mode, int32_t count);
  int32_t ReadCounterReply(double& value, int32_t check);
  int32_t ReadFirmwareText(char* text);
  int32_t IdentifyDevice();
  int32_t ReadIdentification(uint8_t* block);
  int32_t BindPort(const uint8_t* block, TPort* port);
  int32_t BootDsp(const char* path, const char* kind, uint16_t start);
  int32_t LoadDspImage(const char* path, const char* kind, uint16_t start);
  int32_t LoadDspHexImage(const char* path);

  // Loader results.
  static constexpr int32_t kImageOk = 0;
  static constexpr int32_t kImageNotOpened = 2;
  static constexpr int32_t kImageShort = 3;
  static constexpr int32_t kImageBadSection = 4;
  static constexpr int32_t kImageVerify = 5;
  static constexpr size_t kImageBufferSize = 4096;

  // --- Identification and link ------------------------------------------
  std::array<uint8_t, devinfo::kSize> DevInfo{};
  uint16_t UnitKindCode = 0;
  uint16_t ProtocolLevel = 0;
  uint16_t ModelMin = 500;
  uint16_t ModelMax = 599;
  int32_t ProgramCheck = 1;
  int32_t ReadTimeout = 600;
  TPort* Port = nullptr;  // not owned
  int32_t ErrorCode = 0;
  uint8_t ProgramId[8] = {};

  // --- Measurement control -----------------------------------------------
  int32_t MeasureFlag = 2;
  int32_t LastState = 1;
  int32_t StopRequest = 0;
  int32_t ClearTraces = 0;
  int32_t AfterStop = 0;
  // Option words of the bound parameter record, in the switch-word order.
  std::array<int32_t, 30> Options{};
  int32_t& CoolingOn() { return Options[kOptPwdXapd]; }
  int32_t TsMode = 0;
  int32_t ShotCount = 0;
  int32_t PassIndex = 0;
  uint32_t StartTick = 0;
  std::unique_ptr<TParametersMF> MeasParams;
  int32_t DetectedLength = 0;
  int32_t UnitOffsetOnce = 0;
  double DeviceTemperature = 25.0;

  // Option word indexes used here.
  static constexpr size_t kOptVA = 0, kOptVZ = 1, kOptVA2 = 5, kOptLowPower = 7, kOptM2 = 10, kOptCrcMode = 11,
                          kOptTwoK = 19, kOptCh2 = 20, kOptSw12 = 21, kOptModeZ = 25, kOptK2 = 26, kOptPwdXapd = 27;
  static constexpr size_t kOptVG = 2, kOptVM = 3, kOptLowG = 8, kOptLowM = 9, kOptSseMode = 12, kOptHwFilter = 23;

  // --- Hardware settings of the current measurement ------------------------
  uint16_t PulseTicks = 0, Serial = 0, Takt = 0;
  int32_t ShotsPerCycle = 0, CyclesPerPass = 0;
  int32_t BufferPos = 0, BufferBase = 0, BufferSize = 16384 - 1024;
  int32_t BufferMask = 255, BufferOffset = 1024, BufferLimit = 15360;
  int32_t PointsLast = 0, SampleCount = 0, StartSample = 0, ExtraSample = 0, ExtraPoints = 0;
  int32_t GapPoints = 0, Window = 0, DelayPoints0 = 0, ShiftBits = 0;
  int32_t Lckl = 64;
  uint8_t Plan[92] = {};
  int32_t PlanAddress = 0;
  int32_t SumShift = 0, OutShift = 0, WideSums = 0, FullScaleLevel = 0, RawMax = 0, RawOffset = 0;
  uint16_t RingOffset = 0;

  // --- Register caches ---------------------------------------------------
  int32_t LastOverload = -1;
  int32_t LastMode = 0;
  int32_t LastApdWord = -1;
  int32_t LastSwitchWord = 0;
  int32_t LastFilterWord = 0;
  uint32_t LaserOnTick = 0;
  int32_t OffsetDac = 0;
  double OffsetSlope = 0.0;
  int32_t OvlLevels = 2;
  int32_t EaValue = 0;
  int32_t Zovl = 0;
  int32_t CmdOver = 0;
  int32_t Vf = 0;
  int32_t LsT = 6;
  double DelayNs = 0.0;

  // --- Levels and thresholds ---------------------------------------------
  double NoiseTarget = 0.05;
  double ZeroRatio[3] = {0.05, 0.05, 0.0};
  double DitherLow = 0.03;
  double DitherHigh = 0.11;
  double ReserveLevel = 0.05;
  double DelayOffset = 140.0;

  // Thirteen hardware constants; word 2 is the converter full scale.
  std::unique_ptr<std::array<uint16_t, 13>> HwConst;
  static constexpr size_t kFullScale = 2;

  // --- Texts ---------------------------------------------------------------
  TString ModelText;
  TString SerialText;
  TString SerialNumberText;
  TString VersionText;
  TString SrText;
  TString ExtraText;

  std::unique_ptr<TUnitOTDR> Unit;

  // --- Acquisition copies of the bound settings and read-out state ----------
  int32_t SumPortions = 64;
  int32_t ReadLength = 0;
  double RangeStep = 0.0;  // the settings' dL
  uint16_t PointsX = 1;    // the settings' X
  double SumScale = 1.0;   // the settings' Sum
  int32_t RingStart = 0;
  int32_t ProbeState = 1;
  double GainRatio = 1.0;
  double OverloadFactor = 0.0;
  // Run-time copies the receiver path keeps for the unit: the low-power
  // option, the M2 option, the bias step last sent and the shutter state.
  int32_t UnitLowPower = 0;
  int32_t UnitM2 = 0;
  int32_t LastBiasStep = -1;
  int16_t ShutterState = 0;
  // The fourth word of the current pass description: the ModeZ cycle
  // set-up then also sends the tick ratio and the ModeZ word.
  int32_t PassModeZWords = 0;
  // The echo the length detection found (two-way ns, 0 = none) and its level
  // as a fraction of full scale.
  double EchoPosition = 0.0;
  double EchoLevel = 0.0;
  // The running sum of the portions read so far, and the reference records.
  std::unique_ptr<TAcqTrace> SumTrace;
  std::unique_ptr<TAcqTrace> RefTrace;
  std::unique_ptr<TAcqTrace> RefTrace2;
  std::unique_ptr<TAcqTrace> RefTraceSecondChannel;

  // --- Result trace and receiver corrections -------------------------------
  // --- Measurement set-up and acquisition cycle -----------------------------
  // The pass table's type is complete only where the table is used, so the
  // table is deleted through a function of its own file.
  struct PassTableDelete {
    void operator()(class TPassTable* table) const;
  };
  std::unique_ptr<TPassTable, PassTableDelete> PassTable;
  uint32_t AcquisitionStartTick = 0;  // ms tick at the start of an acquisition
  // Results of the fibre length detection that a new measurement clears.
  float StartLossDb = 0.0f;
  float BackscatterRatio = 0.0f;

protected:
  void LogError(const char* tag, const char* text) const;
  bool HasPort() const { return Port != nullptr; }
};
