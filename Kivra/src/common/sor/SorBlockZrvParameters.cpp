#include "common/sor/SorBlockZrvParameters.h"

namespace Quendor::Sor {
namespace {

uint16_t packBytes(uint8_t low, uint8_t high)
{
  return static_cast<uint16_t>(low + 256 * high);
}

}  // namespace

void SorBlockZrvParameters::readBody(SorFile& file, uint16_t r)
{
  m_Empty = false;
  uint16_t count = 0;
  file.read(Flags);
  if (r >= 201) {
    file.read(DeltaOwt[0]);
    file.read(DeltaOwt[1]);
    file.read(ActualFirstTp);
  }
  if (r >= 202)
    file.read(LinearPowerOffset);

  file.read(count);
  GroupIndexUsed.clear();
  for (uint16_t i = 0; i < count; ++i) {
    GroupIndexUsed.emplace_back();
    file.read(GroupIndexUsed.back().GroupIndex);
    file.read(GroupIndexUsed.back().NumberOfDataPoints);
  }

  file.read(count);
  MeasurementModes.clear();
  for (uint16_t i = 0; i < count; ++i) {
    MeasurementModes.emplace_back();
    ZrvMeasurementMode& mode = MeasurementModes.back();
    mode.NumberOfDataPoints = 0;
    mode.NumberOfAverages = 0;
    if (i > 0 || r >= 201) {
      file.read(mode.NumberOfDataPoints);
      file.read(mode.NumberOfAverages);
    }
    file.read(mode.Power);
    file.read(mode.Bandwidth[0]);
    file.read(mode.Bandwidth[1]);
    file.read(mode.Gain);
    file.read(mode.Undefined1);
    uint16_t word = 0;
    file.read(word);
    mode.Undefined2 = static_cast<uint8_t>(word & 0xFF);
    mode.Undefined3 = static_cast<uint8_t>(word >> 8);
  }

  file.read(MaxLevel);
  file.read(ZeroLevel);

  file.read(count);
  UndefinedBlock1.clear();
  for (uint16_t i = 0; i < count; ++i) {
    UndefinedBlock1.emplace_back();
    file.read(UndefinedBlock1.back());
  }

  file.read(NumberOfEventsThreshold);
  file.read(AttenuationCoefficientThreshold);
  file.read(BeginOfFiberThreshold);

  file.read(count);
  file.read(StartOfSnrLevel);
  file.read(AveragingScaleFactor);
  file.read(LevelScaleFactor);
  SnrInfo.clear();
  for (uint16_t i = 0; i < count; ++i) {
    uint16_t word = 0;
    file.read(word);
    SnrInfo.push_back({static_cast<uint8_t>(word & 0xFF), static_cast<uint8_t>(word >> 8)});
  }

  file.readString(Comment);

  if (r >= 203) {
    file.read(FaultLocatorFlags);
    file.read(count);
    FaultLocatorEvents.clear();
    for (uint16_t i = 0; i < count; ++i) {
      FaultLocatorEvents.emplace_back();
      file.read(FaultLocatorEvents.back().EventType);
      file.read(FaultLocatorEvents.back().PosInPoint);
    }
  }
  if (r >= 204)
    file.read(Temperature);
  if (r >= 205) {
    file.read(count);
    WavelengthLinks.clear();
    for (uint16_t i = 0; i < count; ++i) {
      WavelengthLinks.emplace_back();
      file.readString(WavelengthLinks.back());
    }
  }
  if (r >= 206) {
    file.read(FilterLevel);
    if (FilterLevel > 100)
      FilterLevel = 10;
  }
}

void SorBlockZrvParameters::writeBody(SorFile& file, uint16_t r) const
{
  file.write(Flags);
  if (r >= 201) {
    file.write(DeltaOwt[0]);
    file.write(DeltaOwt[1]);
    file.write(ActualFirstTp);
  }
  if (r >= 202)
    file.write(LinearPowerOffset);

  file.write(static_cast<uint16_t>(GroupIndexUsed.size()));
  for (const auto& entry : GroupIndexUsed) {
    file.write(entry.GroupIndex);
    file.write(entry.NumberOfDataPoints);
  }

  file.write(static_cast<uint16_t>(MeasurementModes.size()));
  for (size_t i = 0; i < MeasurementModes.size(); ++i) {
    const ZrvMeasurementMode& mode = MeasurementModes[i];
    if (i > 0 || r >= 201) {
      file.write(mode.NumberOfDataPoints);
      file.write(mode.NumberOfAverages);
    }
    file.write(mode.Power);
    file.write(mode.Bandwidth[0]);
    file.write(mode.Bandwidth[1]);
    file.write(mode.Gain);
    file.write(mode.Undefined1);
    file.write(packBytes(mode.Undefined2, mode.Undefined3));
  }

  file.write(MaxLevel);
  file.write(ZeroLevel);

  file.write(static_cast<uint16_t>(UndefinedBlock1.size()));
  for (int16_t value : UndefinedBlock1)
    file.write(value);

  file.write(NumberOfEventsThreshold);
  file.write(AttenuationCoefficientThreshold);
  file.write(BeginOfFiberThreshold);

  file.write(static_cast<uint16_t>(SnrInfo.size()));
  file.write(StartOfSnrLevel);
  file.write(AveragingScaleFactor);
  file.write(LevelScaleFactor);
  for (const auto& entry : SnrInfo)
    file.write(packBytes(entry.NumberOfAverages, entry.SignalToNoiseRatio));

  file.writeString(Comment);

  if (r >= 203) {
    file.write(FaultLocatorFlags);
    file.write(static_cast<uint16_t>(FaultLocatorEvents.size()));
    for (const auto& event : FaultLocatorEvents) {
      file.write(event.EventType);
      file.write(event.PosInPoint);
    }
  }
  if (r >= 204)
    file.write(Temperature);
  if (r >= 205) {
    file.write(static_cast<uint16_t>(WavelengthLinks.size()));
    for (const auto& link : WavelengthLinks)
      file.writeString(link);
  }
  if (r >= 206)
    file.write(FilterLevel);
}

void SorBlockZrvParameters::dump(std::ostream& out) const
{
  out << "ZRV Parameters" << std::endl;
  out << "Flags: " << Flags << std::endl;
  out << "DeltaOwt[0]: " << DeltaOwt[0] << std::endl;
  out << "DeltaOwt[1]: " << DeltaOwt[1] << std::endl;
  out << "ActualFirstTp: " << ActualFirstTp << std::endl;
  out << "LinearPowerOffset: " << LinearPowerOffset << std::endl;
  for (const auto& entry : GroupIndexUsed) {
    out << "Group Index Used" << std::endl;
    out << "Group Index: " << entry.GroupIndex << std::endl;
    out << "Number Of Data Points: " << entry.NumberOfDataPoints << std::endl;
  }
  for (const auto& mode : MeasurementModes) {
    out << "Measurement Mode" << std::endl;
    out << "Number Of Data Points: " << mode.NumberOfDataPoints << std::endl;
    out << "Number Of Averages: " << mode.NumberOfAverages << std::endl;
    out << "Power: " << mode.Power << std::endl;
    out << "Bandwidth[0]: " << mode.Bandwidth[0] << std::endl;
    out << "Bandwidth[1]: " << mode.Bandwidth[1] << std::endl;
    out << "Gain: " << mode.Gain << std::endl;
    out << "Undefined 1: " << mode.Undefined1 << std::endl;
    out << "Undefined 2: " << static_cast<char>(mode.Undefined2) << std::endl;
    out << "Undefined 3: " << static_cast<char>(mode.Undefined3) << std::endl;
  }
  out << "MaxLevel: " << MaxLevel << std::endl;
  out << "ZeroLevel: " << ZeroLevel << std::endl;
  for (int16_t value : UndefinedBlock1) {
    out << "Undefined Block 1" << std::endl;
    out << "Value: " << value << std::endl;
  }
  out << "NumberOfEventsThreshold: " << NumberOfEventsThreshold << std::endl;
  out << "AttenuationCoefficientThreshold: " << AttenuationCoefficientThreshold << std::endl;
  out << "BeginOfFiberThreshold: " << BeginOfFiberThreshold << std::endl;
  out << "Start Of Snr Level: " << StartOfSnrLevel << std::endl;
  out << "Averaging Scale Factor: " << AveragingScaleFactor << std::endl;
  out << "Level Scale Factor: " << LevelScaleFactor << std::endl;
  for (const auto& entry : SnrInfo) {
    out << "Signal To Noise Ratio Info" << std::endl;
    out << "Number Of Averages: " << static_cast<char>(entry.NumberOfAverages) << std::endl;
    out << "Signal To Noise Ratio: " << static_cast<char>(entry.SignalToNoiseRatio) << std::endl;
  }
  out << "Comment: " << Comment << std::endl;
  out << "Fault Locator Flags: " << FaultLocatorFlags << std::endl;
  for (const auto& event : FaultLocatorEvents) {
    out << "Fault Locator Event" << std::endl;
    out << "Event Type: " << event.EventType << std::endl;
    out << "Pos In Point: " << event.PosInPoint << std::endl;
  }
  out << "Temperature: " << Temperature << std::endl;
  for (const auto& link : WavelengthLinks)
    out << "Wavelength Link: " << link << std::endl;
  out << "FilterLevel: " << FilterLevel << std::endl;
}

}  // namespace Quendor::Sor
