// The one engine state of the process: folders, log, thresholds, the
// instrument, the parameter lists and the loaded libraries.
#pragma once

#include <cstdint>
#include <memory>

#include "analysis/TAutoData.h"
#include "utility/TString.h"

class TInstrument;
class TLenUnit;
class TLogFile;
class TMeasParamLists;
class TModuleManager;
class TSorData;
class TTH;

struct OtdrEngine {
  static constexpr size_t TextBufferSize = 512;

  bool Initialised = false;
  TLogFile* Logger = nullptr;
  bool HostLogger = false;
  std::unique_ptr<TLogFile> OwnLogger;
  TLenUnit* LenUnit = nullptr;
  TString ShareFolder;
  TString LibFolder;
  TString EtcFolder;
  std::unique_ptr<TTH> Thresholds;
  std::unique_ptr<TInstrument> Instrument;
  std::unique_ptr<TMeasParamLists> Services;
  std::unique_ptr<TModuleManager> Modules;
  int32_t Connected = 0;
  int32_t StateWord = 0;
  bool ViewSet = false;
  double ViewStart = 0.0;
  double ViewEnd = 0.0;
  std::unique_ptr<TSorData> Reference;
  std::unique_ptr<TSorData> Comparison;
  char TextBuffer[TextBufferSize] = {};
  // --- engine services ---
  // The request of the comparison service: its trace entry is the
  // comparison trace, its base entry the reference; no thresholds.
  TAutoData AnalysisRequest;
  // The text of the last service that answers with text.
  TString TextResult;
  // 0: the auto set-up averages by time, otherwise by count.
  int32_t AutoSetupOption = 0;
};

// Null before the library is attached.
OtdrEngine& Engine();
// The folder form of DllInit: '\' becomes '/', one '/' at the end.
TString NormaliseBaseFolder(const char* folder);
void EngineSetUp(const char* baseFolder, TLogFile* logger, TLenUnit* lenUnit);
void EngineTearDown();
// The guard of every export but DllInit: false (after the message box)
// while the engine is not initialised.
bool EngineGuard();
int32_t EngineInitOTDR(int32_t mode, const char* text, int32_t number);
void WritePortConfiguration(int32_t mode, const char* text, int32_t number);
