// Traces for the report tests: synthetic acquisitions of the simulated
// links, with key events set by hand where a test needs them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sor/TSorData.h"

namespace reporttest {

// A trace of the named link (platform/devices/otdr/tests/data/NAME.link).
std::unique_ptr<TSorData> SyntheticTrace(const std::string& link);
// Appends a key event at a distance (km) with its code, loss (0.001 dB),
// reflectance (0.001 dB), lead-in attenuation (0.001 dB/km) and the extent
// ML2 a further distance (km) beyond it.
void AddEvent(TSorData& trace, double km, const char* code, int16_t loss, int32_t reflectance = 0,
              int16_t attenuation = 0, double extentKm = 0.0);
// The bytes the trace file writer writes.
std::vector<uint8_t> WriteBytes(TSorData& trace);

}  // namespace reporttest
