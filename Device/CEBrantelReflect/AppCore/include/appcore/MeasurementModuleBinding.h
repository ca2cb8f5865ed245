// The measurement engine loaded at run time and called through entry points
// looked up by export name. An entry the library does not export stays
// null; callers check before calling.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

class TLenUnit;
class TLogFile;
class TSorData;

class MeasurementModuleBinding {
public:
  using DllInitProc = void (*)(const char* baseFolder, TLogFile* log, TLenUnit* lenUnit);
  using InitOTDRProc = int32_t (*)(int32_t mode, const char* linkName, int32_t number);
  using MeasFullProc = int32_t (*)(TSorData** trace);
  using ServiceFunctionProc = int32_t (*)(int32_t code, void* in, void* out);
  using MeasStepProc = int32_t (*)(TSorData** trace);
  using MeasStopProc = int32_t (*)(TSorData** trace, int32_t quick);
  using MeasPrepareProc = int32_t (*)(int32_t kind);

  // baseFolder ends with a separator; it is handed to the engine as well.
  explicit MeasurementModuleBinding(const std::string& baseFolder);
  ~MeasurementModuleBinding();
  MeasurementModuleBinding(const MeasurementModuleBinding&) = delete;
  MeasurementModuleBinding& operator=(const MeasurementModuleBinding&) = delete;

  bool LoadModule(const std::string& name, TLenUnit* parameter);
  bool Bind(const std::string& name, TLenUnit* parameter);

  bool IsLoaded() const { return loaded_; }
  HMODULE GetModule() const { return module_; }
  const std::string& GetBaseFolder() const { return baseFolder_; }

  InitOTDRProc InitOTDR = nullptr;
  FARPROC InitOTDREx = nullptr;
  MeasFullProc MeasFull = nullptr;
  ServiceFunctionProc ServiceFunction = nullptr;
  MeasStepProc MeasStep = nullptr;
  MeasStopProc MeasStop = nullptr;
  MeasPrepareProc MeasPrepare = nullptr;
  FARPROC MD_AddContext = nullptr;
  FARPROC MD_AddDevice = nullptr;
  FARPROC MD_DeleteContext = nullptr;
  FARPROC MD_DeleteDevice = nullptr;
  FARPROC MD_InitOTDR = nullptr;
  FARPROC MD_MeasFull = nullptr;
  FARPROC MD_ServiceFunction = nullptr;
  FARPROC MD_MeasStep = nullptr;
  FARPROC MD_MeasStop = nullptr;
  FARPROC MD_MeasPrepare = nullptr;
  FARPROC GetSorSize = nullptr;
  FARPROC GetSorData = nullptr;
  FARPROC CreateSorPtr = nullptr;
  FARPROC DestroySorPtr = nullptr;

private:
  void ReleaseModule();
  void ClearEntries();
  void LookUpEntries();

  bool loaded_ = false;
  HMODULE module_ = nullptr;
  std::string baseFolder_;
};

// The program's one binding; created by the first device initialisation.
extern MeasurementModuleBinding* ModuleDll;
