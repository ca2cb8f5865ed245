// ZRVParams: the maker's parameter block, understood up to revision 206.
#pragma once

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

class SorBlockZrvParameters : public SorBlock {
public:
  static constexpr const char* BlockID = "ZRVParams";
  static constexpr uint16_t kMaxRevision = 206;

  uint16_t getMaxRevision() const override { return kMaxRevision; }
  bool isEmpty() const override { return m_Empty; }
  void setPresent(bool present) override { m_Empty = !present; }
  std::string getID() const override { return BlockID; }
  // A block read from a file counts as present from then on.
  void readBody(SorFile& file, uint16_t revision) override;
  void writeBody(SorFile& file, uint16_t revision) const override;
  void dump(std::ostream& out) const override;

  uint16_t getAveragingScaleFactor() const { return AveragingScaleFactor; }
  void setAveragingScaleFactor(uint16_t value)
  {
    AveragingScaleFactor = value;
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
  int16_t FilterLevel = 0;
};

}  // namespace Quendor::Sor
