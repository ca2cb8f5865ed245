// The control and report records of the fake measurement cycle and of the
// recording analysis module: the tests script the states the module answers
// and read what the engine asked.
#pragma once

#include <cstdint>

// One answer of MD_MeasStep: the state it writes, its result, and the trace
// it leaves (averages and points; 0 points leaves the trace as it is).
struct FakeCycleStep {
  int32_t state = 7;
  int32_t status = 0;
  int32_t averages = 0;
  int32_t points = 0;
};

struct FakeCycleBehaviour {
  int32_t initMeasureResult = 0;
  int32_t fullStatus = 0;
  int32_t stepCount = 0;  // after the script: state 7, result 0
  FakeCycleStep steps[32];
};

struct FakeCycleReport {
  int32_t initMeasureCalls = 0;
  int32_t lastKind = -1;
  int32_t stepCalls = 0;
  int32_t wordsSeen[64] = {};  // the state word each step was given
  int32_t viewModes[64] = {};
  int32_t viewPoints[64] = {};
  double viewStart = 0.0;
  double viewEnd = 0.0;
  int32_t fullCalls = 0;
  int32_t fullMode = -1;
  char fullFile[16] = {};
};

struct FakeAnalysisRecord {
  int32_t calls = 0;
  int32_t code = -1;
  void* trace = nullptr;
  int32_t thresholdsInRequest = 0;  // entry 1 points behind the request
  double THLoss = 0.0, THRef = 0.0, THEnd = 0.0, dBkm = 0.0, Event = 0.0;
  int32_t FixedThresholds = -1;
  char fileName[32] = {};
  double dTHLoss = 0.0;
};

using FakeCycleControlProc = void (*)(const FakeCycleBehaviour* behaviour, FakeCycleReport* report);
using FakeAnalysisRecordProc = void (*)(FakeAnalysisRecord* record);
