// The switching state of the configured lasers and the commands that switch
// one on (continuous or modulated at 2 kHz) or all off, through the engine.
// At most one laser is on.
#pragma once

#include <cstdint>
#include <vector>

#include "appcore/LightSourceConfig.h"

struct LaserState {
  bool on = false;
  int32_t mode = 0;  // 0 continuous wave, 1 modulated at 2 kHz
};

class LightSource {
public:
  static constexpr int32_t kLaserService = 741;

  LightSource(const LightSourceConfig& config, EngineServiceProc service);

  size_t GetLasersNum() const { return config->GetLasersNum(); }
  int32_t GetLaserWavelength(size_t laserIndex) const;
  LaserState GetLaserState(size_t laserIndex) const;
  bool IsAnyLaserOn() const;
  // False when the engine did not confirm the command; the state then shows
  // every laser off (an all-off command has been sent after it).
  bool SetLaserMode(size_t laserIndex, int32_t mode);
  bool SwitchOff();

private:
  bool Send(uint32_t word);
  void ClearStates();

  const LightSourceConfig* config;
  EngineServiceProc service;
  std::vector<LaserState> states;
};
