// The command bytes the module sends to the hardware, by name. The simulated
// device keeps a table of its own under the same names: the two sides are
// separate witnesses of the protocol.
#pragma once

#include <cstdint>

namespace measwire {

enum class Op : uint8_t {
  RingOffset = 0x00,     // level 0: the ring word after a cycle's byte
  Sensors = 0x01,        // the sensor block, right after Status
  OpticalSwitch = 0x04,  // the switch position word
  Period = 0x05,         // the period word, echoed
  Idle = 0x07,
  CodeQuery = 0x08,
  StartProgram = 0x09,
  SetMode = 0x0C,
  DmAddress = 0x10,
  PmAddress = 0x11,
  SetOverload = 0x12,
  SetOverloadChecked = 0x13,
  BlockTransfer = 0x20,
  DescriptionWords = 0x21,  // the description memory by 4-byte words
  ReadDm = 0x22,
  ReadPm = 0x23,
  CheckedTransfer = 0x23,  // the same byte in the checked forms
  DescriptionText = 0x28,
  WriteDm = 0x32,
  WritePm = 0x33,
  IoExchange = 0x38,
  BlockLoad = 0x76,
  ArrayLoad = 0x77,
  Accumulate = 0x78,
  AccumulateChecked = 0x79,
  Squares = 0x7A,
  NoiseSample = 0x7B,
  NoiseStats = 0x7C,
  TypeQuery = 0x80,
  BaseSetup = 0x81,
  BufferSetup = 0x82,
  Cycles2Kind1 = 0x84,
  FlexReg = 0x85,
  Cycles2Kind2 = 0x86,
  Cycles4 = 0x88,
  Cycles8 = 0x89,
  Cycles2Kind4 = 0x8A,
  CyclesChecked = 0x8E,
  Cycles = 0x8F,
  SampleSetup = 0x90,
  StartPlan = 0x91,
  ClearOverload = 0x92,
  SetOffsetDac = 0xA3,
  ReadAdc = 0xA5,
  ReadAdcChecked = 0xA6,
  ProgramId = 0xB0,
  Status = 0xB3,
};

// The byte of a command, for the command arrays.
constexpr uint8_t Byte(Op op) { return static_cast<uint8_t>(op); }

// The device's acknowledgement.
inline constexpr uint8_t kAck = 0x07;

}  // namespace measwire
