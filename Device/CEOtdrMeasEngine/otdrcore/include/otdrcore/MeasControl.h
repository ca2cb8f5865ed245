// The engine's measurement control: a stepwise measurement (prepare, step,
// stop) and a complete one followed by the analysis of its trace. Each
// returns the engine's result code and hands out the engine's own trace.
#pragma once

#include <cstdint>

class TSorData;
class TSorBlockDataPoints;

// Result codes of the measurement exports.
constexpr int32_t kMeasResultNotConnected = 876;
constexpr int32_t kMeasResultSettingsMismatch = 872;
constexpr int32_t kMeasResultModuleBase = 814;
constexpr int32_t kMeasResultEnded = 873;
constexpr int32_t kMeasResultStopAfterEnd = 875;
constexpr int32_t kMeasResultEndOfMeasurement = 10001;

// The state word shared with the measurement module.
enum MeasState : int32_t {
  kMeasStart = 1,
  kMeasReading = 2,
  kMeasAssembled = 3,
  kMeasRunning = 4,
  kMeasFinishRequest = 5,
  kMeasAbortRequest = 6,
  kMeasFinished = 7,
};

// The points of the first data set; 0 without one.
int32_t CountDataPoints(const TSorBlockDataPoints& points);

// The bodies of the exports, after the initialisation guard.
int32_t EngineMeasPrepare(int32_t kind);
int32_t EngineMeasStep(TSorData** out);
int32_t EngineMeasStop(TSorData** out, int32_t quick);
int32_t EngineMeasFull(TSorData** out);
