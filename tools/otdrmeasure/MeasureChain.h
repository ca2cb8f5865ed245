// The measurement chain of the instrument on the simulated hardware: the
// engine's program folder with the libraries it binds by name, "OTD1:" with
// the link, DllInit, InitOTDR mode 109 with the local link library; then
// measurements (MeasPrepare and MeasStep to the end, or MeasFull) each
// followed by the analysis, as the instrument application runs them.
#pragma once

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "MeasureSettings.h"
#include "otdr/device/OtdrPersonality.h"
#include "sor/TLenUnit.h"

class TSorData;

class TMeasureChain {
public:
  TMeasureChain() = default;
  ~TMeasureChain();
  TMeasureChain(const TMeasureChain&) = delete;
  TMeasureChain& operator=(const TMeasureChain&) = delete;

  // Makes the instrument under root (emptied first) and starts the engine;
  // false with the reason in error.
  bool Open(const std::filesystem::path& root, const OtdrPersonality& personality, const MeasureSettings& settings,
            bool realClock, std::string& error);
  // One measurement; trace: the engine's measured trace (the engine keeps
  // it). step: called after each MeasStep with the trace so far.
  bool Measure(bool full, TSorData*& trace, std::string& error,
               const std::function<void(int32_t step, const TSorData&)>& step = {});
  // The engine's log file (host path).
  std::filesystem::path LogPath() const;
  void Close();

private:
  std::filesystem::path program_;
  HMODULE engine_ = nullptr;
  HMODULE analysis_ = nullptr;
  bool deviceRegistered_ = false;
  TLenUnit lenUnit_;
};
