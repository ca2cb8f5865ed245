// ZRVParams: the maker's parameter block, read and written at every revision
// up to 224 in the layout of its revision (a later minor revision is read
// with the 224 layout, the map placing each block).
#pragma once

#include <array>
#include <string>
#include <vector>

#include "common/sor/SorBlock.h"

namespace Quendor::Sor {

struct ZrvGroupIndexUsed {
  int32_t GroupIndex = 0;
  int32_t NumberOfDataPoints = 0;
};

struct ZrvFaultLocatorEvent {
  int16_t EventType = 0;
  int16_t PosInPoint = 0;
};

struct ZrvMeasurementMode {
  int32_t NumberOfDataPoints = 0;
  int32_t NumberOfAverages = 0;
  int16_t Power = 0;
  int16_t Bandwidth[2] = {0, 0};
  int16_t Gain = 0;
  int16_t Undefined1 = 1;
  uint8_t Undefined2 = 1;
  uint8_t Undefined3 = 2;
};

struct ZrvSnrInfo {
  uint8_t NumberOfAverages = 0;
  uint8_t SignalToNoiseRatio = 0;
};

// The instrument's state when the trace was made (revision 212 on): nine
// 32-bit values, the fourth the record's own length; bytes the file's
// length holds beyond the nine are kept as they are.
struct ZrvServiceInfo {
  uint32_t Valid = 0;
  uint32_t ChargerConnected = 0;
  uint32_t BatteryVoltage = 0;  // mV
  uint32_t Length = 36;
  uint32_t TotalRam = 0;
  uint32_t FreeRam = 0;
  uint32_t DisplayBrightness = 0;  // per cent
  uint32_t FreeFlashDiskSpace = 0;
  uint32_t ReflectogramsInBuffer = 0;
  std::vector<uint8_t> Surplus;
};

// A record that carries its own length (span records, 12 bytes, revision
// 219 on; the PON extension, 8 bytes, revision 224 on).
struct ZrvSizedRecord {
  uint32_t Length = 0;
  int32_t Value = 0;
  uint32_t Type = 0;  // span records only
  std::vector<uint8_t> Surplus;
};

class SorBlockZrvParameters : public SorBlock {
public:
  static constexpr const char* BlockID = "ZRVParams";
  static constexpr uint16_t kMaxRevision = 224;
  // Set by this system's writers in files whose positive user offset is
  // the origin their event, marker and landmark positions count from;
  // without it such positions in this system's files lie on the trace's
  // time axis.
  static constexpr int16_t kPositionsFromOriginFlag = 0x0080;

  uint16_t getMaxRevision() const override { return kMaxRevision; }
  bool isEmpty() const override { return m_Empty; }
  void setPresent(bool present) override { m_Empty = !present; }
  std::string getID() const override { return BlockID; }
  // A block read from a file counts as present from then on.
  void readBody(SorFile& file, uint16_t revision) override;
  void writeBody(SorFile& file, uint16_t revision) const override;
  void dump(std::ostream& out) const override;

  uint16_t getAveragingScaleFactor() const { return AveragingScaleFactor; }
  // Makes the block present; one that comes into a file which had none
  // carries the origin mark, since such a file counts its positions from the
  // user-offset origin.
  void setAveragingScaleFactor(uint16_t value)
  {
    AveragingScaleFactor = value;
    if (m_Empty)
      Flags = static_cast<int16_t>(Flags | kPositionsFromOriginFlag);
    m_Empty = false;
  }

  bool m_Empty = true;
  int16_t Flags = 0;
  int16_t DeltaOwt[2] = {0, 0};
  uint16_t ActualFirstTp = 0;
  std::vector<ZrvGroupIndexUsed> GroupIndexUsed;
  std::vector<ZrvFaultLocatorEvent> FaultLocatorEvents;
  int16_t FaultLocatorFlags = 0;
  std::vector<ZrvMeasurementMode> MeasurementModes{ZrvMeasurementMode{}};
  uint16_t MaxLevel = 0;
  uint16_t ZeroLevel = 0;
  std::vector<int16_t> UndefinedBlock1;
  uint16_t NumberOfEventsThreshold = 200;
  uint16_t AttenuationCoefficientThreshold = 300;
  uint16_t BeginOfFiberThreshold = 3000;
  uint16_t StartOfSnrLevel = 0;
  uint16_t AveragingScaleFactor = 1;
  uint16_t LevelScaleFactor = 50;
  std::vector<ZrvSnrInfo> SnrInfo;
  uint16_t LinearPowerOffset = 0;
  uint16_t Temperature = 0;
  std::string Comment;
  std::vector<std::string> WavelengthLinks;
  // The links as UTF-16 texts, as revision 207 on stores them.
  std::vector<std::u16string> WavelengthLinksWide;
  int16_t FilterLevel = 0;
  std::string TraceKind = "RL";           // "TYP", revision 208 on
  uint16_t LinearityFactor = 0;           // "LF", 209 on
  uint16_t Xol = 0;                       // 210 on
  int16_t Pwm = -1;                       // 211 on
  ZrvServiceInfo ServiceInfo;             // 212 on
  int32_t CreationTime = -1;              // "LDTS", 213 on: local seconds since 1970
  int16_t Temperature2 = 0;               // 214 on, 0.01 K
  int16_t BeginLevel = 0;                 // 0.01 dB
  std::array<uint8_t, 16> Fingerprint{};  // 215 on
  uint16_t Scale = 1000;                  // 216 on
  uint32_t PonEnabled = 0;                // 217 on
  uint32_t SplitterType = 1;
  int16_t Corrections[2] = {0, 0};  // 218 on, 0.001 dB
  int16_t DM = 0;
  uint16_t UndefinedWords[4] = {0, 4095, 0, 0};
  int32_t Undefined4 = -1;  // 219 on
  ZrvSizedRecord SpanBegin{12, 0, 3, {}};
  ZrvSizedRecord SpanEnd{12, 0, 4, {}};
  int32_t IntFiber = 0;                      // 220 on
  uint16_t Undefined5 = 0;                   // 221 on
  ZrvSizedRecord PonExtension{8, 1, 0, {}};  // 224 on

private:
  void readLater(SorFile& file, uint16_t revision);
  void writeLater(SorFile& file, uint16_t revision) const;
};

}  // namespace Quendor::Sor
