// The simulated OTDR hardware behind "OTD1:": the signal processor with its
// program and data memories, the registers, sensors and description memory,
// the command parser of the hardware protocol, and the acquisition that
// sums converter readings of the fibre model's light.
//
// The driver feeds it the bytes of each WriteFile call (one chunk) and takes
// reply bytes from it; time is the injected clock's, in milliseconds, handed
// in by the driver. Replies leave strictly in order; a reply may become ready
// only later (the end of an acquisition cycle).
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "otdr/FibreModel.h"
#include "otdr/device/OtdrFaults.h"
#include "otdr/device/OtdrPersonality.h"
#include "otdr/device/OtdrPlan.h"
#include "otdr/device/OtdrProtocolFeatures.h"

class OtdrDevice {
public:
  static constexpr size_t kWords = 65536;  // words per memory

  explicit OtdrDevice(const OtdrPersonality& personality = DefaultOtdrPersonality());

  const OtdrPersonality& Personality() const { return personality_; }
  int ProtocolLevel() const { return level_; }
  const OtdrProtocolFeatures& Features() const { return OtdrFeaturesOfLevel(level_); }

  // The bytes of one WriteFile call.
  void Receive(const uint8_t* data, size_t size, uint64_t nowMs);
  // Moves up to `max` bytes of replies that are ready at nowMs.
  size_t TakeReply(uint8_t* out, size_t max, uint64_t nowMs);
  // The time at which the next reply byte is ready, when one is queued.
  std::optional<uint64_t> NextReplyTime() const;

  // The reset control: empties both directions, drops any multi-step state
  // and aborts a running cycle; memories and the started program stay.
  void LineReset(uint64_t nowMs);
  // Handshakes of the Bluetooth link answered so far.
  int32_t LinkHandshakes() const;
  // Power-up: memories, registers and the program as when switched on.
  void ColdBoot();

  // Fault injection.
  void SetFaults(const OtdrFaults& faults);
  OtdrFaults Faults() const;
  // True (and counted down) when this WriteFile is to take no byte.
  bool TakeStalledWrite();

  // The indicator the LED controls switch.
  void SetLed(bool on);
  bool Led() const;
  // The light source the last light-source command chose (0: all off), and
  // whether that is the unit's 650 nm visible laser.
  int32_t LightSource() const;
  bool VflOn() const;

  // Light of another source arriving at the port (dBm), none by default;
  // may change at any time, the next port-light reading (channel 22) sees it.
  void SetForeignLight(std::optional<double> dBm);
  std::optional<double> ForeignLight() const;

  // Inspection and set-up for tests.
  uint32_t PmWord(uint16_t address) const;
  uint16_t DmWord(uint16_t address) const;
  void SetPmWord(uint16_t address, uint32_t value);
  void SetDmWord(uint16_t address, uint16_t value);
  bool ProgramStarted() const;
  uint16_t ProgramStartAddress() const;
  uint8_t Register(uint8_t reg) const;
  uint16_t OffsetDac() const;
  uint8_t ModeRegister() const;
  // The cooler: switched on by bit 0 of register 0x08, its drive now.
  bool CoolerOn() const;
  double CoolerDrive() const;
  int64_t ShotCount() const;
  std::vector<int64_t> Sums() const;
  int32_t SoftResets() const;
  // The description memory as stored ("00", check word, text, NUL).
  std::vector<uint8_t> DescriptionMemory() const;

private:
  enum class Step { None, IoExchange1, IoExchange2, CheckedWriteData };

  struct Reply {
    std::vector<uint8_t> bytes;
    uint64_t readyMs = 0;
  };

  // Parsing.
  void Feed(const uint8_t* data, size_t size);
  bool ParseOne();
  // A command as it came, for the row that runs it.
  struct Received {
    const uint8_t* c;
    size_t n;
    bool statusWasOpen;  // the byte before was the status command
  };
  struct Command;
  // The row of a command byte; null for a byte no command starts with.
  static const Command* FindCommand(uint8_t op);
  // Bytes the command at the head needs (0: not yet known), -1 unknown opcode.
  long CommandLength() const;
  void Execute(const uint8_t* c, size_t n);

  // The line reset's work, under the lock.
  void DropLine();
  void LinkHandshake();

  // Replies.
  void Queue(std::vector<uint8_t> bytes, uint64_t readyMs = 0);
  bool CorruptCheck();

  // Commands.
  void SoftReset();
  void IdentificationShort();
  void IdentificationLong();
  void BlockTransfer(const uint8_t* c, size_t n);
  void CheckedHeader(const uint8_t* c);
  void CheckedWrite(const uint8_t* data);
  void FlexReg(uint16_t word);
  void MemoryText(uint16_t word, size_t length, size_t from);
  void ReadAdc(uint8_t channel);
  // Channel-22 counts the foreign light adds.
  double ForeignLightCounts() const;
  void StartPlanned();
  void RunCycles(uint16_t cycles);
  void Accumulator(const uint8_t* c, bool second, uint16_t meanWord, bool withMean);
  void BlockLoad(const uint8_t* c, size_t n);
  void NoiseStats(uint8_t count);
  void NoiseSample();
  void StatusBlock();
  double CoolerDriveAt(uint64_t nowMs) const;
  void SensorBlock();

  // Acquisition.
  // Logical position of a read's base word.
  int64_t Position(uint16_t base) const;
  int64_t SumAt(int64_t position) const;
  // Converter reading of one shot without noise, per logical position.
  const std::vector<double>& MeanCodes();
  double DarkZero() const;
  double NoiseSigma() const;
  double CycleMs(uint32_t shots) const;
  // Two-way time after the pulse of fine position 0 without StartSample.
  double TimeZeroNs() const;
  // Two-way time of a fine position beyond fine position 0.
  double PositionNs(double position) const;

  void ResetRegisters();
  void LoadRom();

  OtdrPersonality personality_;
  int level_ = 0;
  FibreModel fibre_;

  mutable std::mutex lock_;
  uint64_t now_ = 0;

  // Memories.
  std::vector<uint32_t> pm_;
  std::vector<uint16_t> dm_;
  std::vector<uint8_t> description_;
  uint16_t address_ = 0;
  bool started_ = false;
  uint16_t startAddress_ = 0;

  // Registers.
  uint8_t regs_[256] = {};
  uint8_t mode_ = 0;
  int32_t overload_ = -1;  // high x 16 + low, -1 none since the start
  uint16_t offsetDac_ = 22528;
  uint8_t io_ = 0;
  uint8_t lightSource_[2] = {};
  std::optional<double> foreignLightDbm_;
  bool shutterOpen_ = false;
  bool coolerOn_ = false;
  uint64_t coolerOnMs_ = 0;
  bool led_ = false;
  int32_t softResets_ = 0;
  int32_t linkHandshakes_ = 0;

  // Parser.
  std::vector<uint8_t> in_;
  Step step_ = Step::None;
  bool statusOpen_ = false;    // 0xB3 answered, 0x01 may follow
  bool ringArmed_ = false;     // level 0: a cycle-done byte awaits 0x00
  bool meanExpected_ = false;  // level 3: the two-byte mean may follow "y"
  struct CheckedWriteState {
    bool pm = false;
    uint16_t address = 0;
    uint16_t count = 0;
  } checked_;

  // Replies.
  std::deque<Reply> out_;
  size_t outOffset_ = 0;

  // Acquisition.
  std::optional<OtdrPlan> plan_;
  std::vector<int64_t> sums_;
  std::vector<int64_t> sumsBeforeCycle_;
  uint64_t cycleReadyMs_ = 0;
  bool cycleRunning_ = false;
  int64_t shots_ = 0;
  int64_t shotsBeforeCycle_ = 0;
  uint64_t cycleSerial_ = 0;
  std::vector<double> meanCodes_;
  std::string meanCodesKey_;
  struct LastAccumulator {
    bool valid = false;
    int64_t position = 0;
    uint16_t points = 1;
    uint16_t count = 0;
    int8_t shift = 0;
    uint16_t checkBase = 0;
    double mean = 0.0;
  } lastX_;
  int8_t lastSumShift_ = 0;

  OtdrFaults faults_;
};
