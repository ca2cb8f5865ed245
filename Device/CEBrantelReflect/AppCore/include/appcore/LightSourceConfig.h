// The lasers of the built-in light source, from opm.ini ([LightSource] and
// the unit's [LightSource_<id>], the unit's entries overriding) or else
// from the engine's own laser list, with the flags of what is on board.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "mfc/CString.h"

struct LaserEntry {
  uint32_t id = 0;
  int32_t wavelength = 0;
};

class CConfigError : public std::runtime_error {
public:
  explicit CConfigError(const std::string& message) : std::runtime_error(message) {}
};

// The engine's ServiceFunction (code, in, out); null when unbound.
using EngineServiceProc = int32_t (*)(int32_t code, void* in, void* out);

// What an entry with an identifier below 1 or a negative wavelength does:
// end the list there (the power meter), or make the whole file unusable,
// as an unreadable one is (the reflectometer's VFL).
enum class BadLaserEntry { EndsList, RejectsFile };

class LightSourceConfig {
public:
  static constexpr int32_t kLaserListService = 743;

  // Throws CConfigError when the file cannot be read.
  LightSourceConfig(const std::string& iniPath, const CString& deviceId, EngineServiceProc service,
                    BadLaserEntry badEntry = BadLaserEntry::EndsList);
  LightSourceConfig(const LightSourceConfig&) = delete;
  LightSourceConfig& operator=(const LightSourceConfig&) = delete;

  size_t GetLasersNum() const { return lasers.size(); }
  const LaserEntry& GetLaser(size_t laserIndex) const;
  bool IsNoOPM() const { return noOPM; }
  bool IsNoVFL() const { return noVFL; }
  const CString& GetDeviceId() const { return deviceId; }

  static bool WriteNoOPM(const std::string& iniPath, const CString& deviceId, int value);

private:
  void ReadEngineLasers(EngineServiceProc service);

  std::vector<LaserEntry> lasers;
  CString deviceId;
  bool noOPM = false;
  bool noVFL = false;
};
