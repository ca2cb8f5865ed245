// The libraries the engine loaded, with reference counts, so that binding a
// library twice loads it once; and the three binders.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "otdrcore/ModuleEntries.h"
#include "utility/TString.h"

class TInstrument;

class TModuleManager {
public:
  struct Entry {
    HMODULE Handle = nullptr;
    int32_t Count = 1;
    std::string NarrowPath;
    std::u16string WidePath;
  };

  TModuleManager(const char* shareFolder, const char* libFolder, const char* etcFolder);
  TModuleManager(const TModuleManager&) = delete;
  TModuleManager& operator=(const TModuleManager&) = delete;
  ~TModuleManager();

  bool LoadModule(HMODULE& slot, const std::u16string& path, const char* narrowPath);
  bool LoadModuleNarrow(HMODULE& slot, const char* path);
  void ReleaseModule(HMODULE handle);
  // One more reference to a loaded library (for an object of it kept alive).
  void AddReference(HMODULE handle);
  bool BindLinkLibrary(const char* path, TInstrument& instrument);
  bool BindMeasurementModule(const char* path, TInstrument& instrument, bool addDevice);
  bool BindAnalysisModule(const char* path);
  int32_t RunAnalysis(int32_t code, void* request);

  // The reference count of a loaded library; 0 when it is not loaded.
  int32_t CountOf(HMODULE handle) const;
  const std::vector<std::unique_ptr<Entry>>& Entries() const { return entries_; }

  TString ShareFolder;
  TString LibFolder;
  TString EtcFolder;
  HMODULE AnalysisHandle = nullptr;
  AnalysisServiceProc AnalysisService = nullptr;

private:
  std::vector<std::unique_ptr<Entry>> entries_;
};
