/*
 * Holds the log pointer that all devices share and sets up the root device's identification block
 * and empty unit, with the lookup from code byte to protocol level.
 */
#include "TMeasDeviceRoot.h"

#include <windows.h>

#include "utility/TLogFile.h"

namespace {
// Not owned here, so the log must outlive its use or be reset to null.
TLogFile* hostLog = nullptr;
}

TLogFile* MeasHostLog() { return hostLog; }
void SetMeasHostLog(TLogFile* log) { hostLog = log; }

// Code byte ranges of the four protocol levels.
uint16_t TMeasDeviceRoot::LevelForCode(uint8_t code)
{
  struct Row {
    uint8_t lastCode;
    uint16_t level;
  };
  static constexpr Row kLevels[] = {
      {101, kLevel0},
      {106, kLevel1},
      {107, kLevel2},
      {255, kLevel3},
  };
  // The first match wins, so rows must ascend: 107 gives level 2, 108 level 3.
  for (const Row& row : kLevels)
    if (code <= row.lastCode)
      return row.level;
  return kLevel3;
}

TMeasDeviceRoot::TMeasDeviceRoot()
{
  SetWord(devinfo::kResetWord, 1024);
  SetWord(devinfo::kDspStart, 256);
  Unit = std::make_unique<TUnitOTDR>();
}

TMeasDeviceRoot::~TMeasDeviceRoot() = default;

double TMeasDeviceRoot::ClockValue() const
{
  double v = 0.0;
  // Copying bytes avoids an unaligned double read.
  std::memcpy(&v, DevInfo.data() + devinfo::kClockValue, sizeof v);
  return v;
}

void TMeasDeviceRoot::LogError(const char* tag, const char* text) const
{
  if (TLogFile* log = MeasHostLog())
    log->Error('O', tag, text);
}

int32_t TMeasDeviceRoot::InitDevice(uint8_t* block, TPort* port) { return BindPort(block, port); }
