// The control and report records of the fake link, measurement and analysis
// libraries: the tests set how a fake answers and read what it was asked.
#pragma once

#include <cstdint>

struct FakeLinkBehaviour {
  int32_t connectStatus = 0;
  uint32_t osError = 0;
  int32_t devInfoResult = 0;
  uint16_t modelNumber = 500;
  uint8_t codeByte = 100;
};

struct FakeLinkReport {
  int32_t dllInitCalls = 0;
  int32_t connectCalls = 0;
  int32_t portsAlive = 0;
  int32_t closeCalls = 0;
  char lastName[64] = {};
  int32_t lastSpeed = 0;
  int32_t lastParam = 0;
  void* lastPort = nullptr;
};

struct FakeMeasBehaviour {
  int32_t initDeviceError = 0;
  int32_t identityResult = 1;   // services 1 and 2
  int32_t provideUnit = 1;      // service 3 gives a description
  int32_t averagingResult = 0;  // services 8 and 16: 0 leaves the engine's formulas
  int32_t averagingValue = 0;
  int32_t lineSpeed = 115200;
  int32_t exchangeSpeed = 57600;
  char unitText[4096] = {};  // ini text of the module's own description
};

struct FakeMeasReport {
  int32_t dllInitCalls = 0;
  int32_t initDeviceCalls = 0;
  void* lastPort = nullptr;
  int32_t deleteDeviceCalls = 0;
  int32_t service29Calls = 0;
  int32_t lastCodeByte = -1;
  char settingsPath[512] = {};
  int32_t services[32] = {};  // service codes in call order
  int32_t serviceCount = 0;
};

using FakeLinkControlProc = void (*)(const FakeLinkBehaviour* behaviour, FakeLinkReport* report);
using FakeMeasControlProc = void (*)(const FakeMeasBehaviour* behaviour, FakeMeasReport* report);
using FakeAnalysisControlProc = void (*)(int32_t throwOnCall, int32_t* calls);
