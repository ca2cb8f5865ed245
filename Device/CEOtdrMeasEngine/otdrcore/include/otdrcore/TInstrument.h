// The engine's picture of the connected OTDR: the bound entry points, the
// folders and the files Model.ini names, the port, the result trace, the
// device-information block, the unit description and the thresholds.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>

#include "otdr_unit/TRangeView.h"
#include "otdr_unit/TUnitOTDR.h"
#include "otdrcore/ModuleEntries.h"
#include "otdrcore/TDevInfoBlock.h"
#include "otdrcore/TFileWorkCopy.h"
#include "utility/TString.h"

class TModuleManager;
class TPort;
class TSorData;
class TTH;

class TInstrument {
public:
  TInstrument(const char* libFolder, const char* etcFolder);
  TInstrument(const TInstrument&) = delete;
  TInstrument& operator=(const TInstrument&) = delete;
  ~TInstrument();

  bool ReadModelFile(const char* path, bool readActual);
  bool StoreModel(const char* path, int32_t number);
  bool SyncModel();
  bool BindMeasurementModule();
  // The model step of InitOTDR.
  bool InitModel();

  // Before a new Connect: the old port is closed, and deleted unless the
  // measurement module still holds it.
  void RetirePort();
  // The ports go, while the library that made them is still loaded.
  void DeletePort();
  void ReleaseLinkLibrary();
  // deleteDefaultDevice: also the module's default device (tear-down only).
  void ReleaseMeasurementModule(bool deleteDefaultDevice);
  // The port the module works on from now on.
  void HandPortToModule();
  // Before a measurement: a fresh trace set up by the module (MeasControl.cpp).
  bool PrepareMeasurement();
  // The module's answer to the last set-up (0 = ready).
  int32_t PrepareResult = 0;

  // Link library.
  ConnectProc Connect = nullptr;
  FARPROC ConnectEx = nullptr;
  GetDevInfoProc GetDevInfo = nullptr;
  // Measurement module.
  MD_InitDeviceProc MD_InitDevice = nullptr;
  MD_InitMeasureProc MD_InitMeasure = nullptr;
  MD_MeasFullProc MD_MeasFull = nullptr;
  MD_MeasStepProc MD_MeasStep = nullptr;
  MD_ServiceFunctionProc MD_ServiceFunction = nullptr;
  FARPROC MD_SetCooling = nullptr;
  MD_DeleteDeviceProc MD_DeleteDevice = nullptr;
  HMODULE LinkLibrary = nullptr;
  HMODULE MeasModule = nullptr;
  DeviceHandle Device = 0;

  TString LibFolder;
  TString EtcFolder;
  TString Version;
  TString ModelIniPath;
  TString UnitPatchPath;
  TString SettingsFilePath;
  TString PresetFilePath;
  TString AutoSetupFilePath;
  TString DspImagePath;
  TString DspKindText;
  TString ModuleLibraryPath;
  int32_t ModelClass = 500;
  int32_t ModelCode = 500;
  int32_t ErrorCode = 0;
  const TString* IdentText1 = nullptr;  // owned by the measurement module
  const TString* IdentText2 = nullptr;
  int32_t MeasureKind = 0;
  TPort* Port = nullptr;                // owned; created by Connect
  TPort* ModulePort = nullptr;          // owned; the port last handed to MD_InitDevice
  HMODULE ModulePortLibrary = nullptr;  // a reference held for ModulePort's code
  std::unique_ptr<TSorData> Trace;
  std::unique_ptr<TRangeView> RangeView;
  std::unique_ptr<TDevInfoBlock> DevInfo;
  TTH* Thresholds = nullptr;
  std::unique_ptr<TUnitOTDR> Unit;
  bool UseDefaultDevice = true;
  std::unique_ptr<TFileWorkCopy> LaserFileCopy;
  std::unique_ptr<TFileWorkCopy> MeasFileCopy;
  std::unique_ptr<TFileWorkCopy> UnitFileCopy;
  TModuleManager* Modules = nullptr;  // not owned
};

// The effective path of the laser settings file; empty without one.
TString GetLaserFilePath(const TInstrument& instrument);
