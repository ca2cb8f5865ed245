// The visual fault locator of the instrument: the 650 nm laser of the light
// source table, switched on only while it holds the instrument lock, so that
// no measurement runs with it.
#pragma once

#include <cstdint>
#include <memory>

#include "appcore/LightSource.h"
#include "appcore/LightSourceConfig.h"

class ControlVFL {
public:
  static constexpr int32_t kVflWavelength = 650;
  static constexpr DWORD kLockTimeoutMs = 1000;

  ControlVFL() = default;
  ControlVFL(const ControlVFL&) = delete;
  ControlVFL& operator=(const ControlVFL&) = delete;
  // Switches the lasers off and gives the lock back.
  ~ControlVFL();

  // variant: the hardware code naming the file's variant section.
  void Init(const CString& variant);
  void VflOn();
  void VflOff();
  bool IsVflOn() const;
  bool HoldsLock() const { return lockHeld; }
  int32_t GetVflIndex() const { return vflIndex; }
  const LightSourceConfig* GetConfig() const { return config.get(); }

private:
  std::unique_ptr<LightSourceConfig> config;
  std::unique_ptr<LightSource> lightSource;
  int32_t vflIndex = -1;
  bool lockHeld = false;
};
