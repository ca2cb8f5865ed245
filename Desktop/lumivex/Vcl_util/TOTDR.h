// The one instrument the desktop program talks to: the entry points bound
// from the link library and the measurement module, the paths of the model
// description file, the identification record, the trace being measured,
// the live view, the unit description and the connection state.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "MeasService.h"
#include "Sd_otdr/TMeasTrace.h"
#include "ZRVDevInfo.h"
#include "otdr_unit/TRangeView.h"
#include "otdr_unit/TUnitOTDR.h"
#include "utility/TString.h"
#include "vcl/UnicodeString.h"

class TDeviceConnectionThread;
class TPort;
class TTH;

class TOTDR {
public:
  using TConnectFunction = int (*)(TPort** port, const char* name, int speed, int param);
  // The record as the link libraries take it: its bytes.
  using TGetDevInfoFunction = int (*)(TPort* port, uint8_t* record);
  using TInitDeviceFunction = int (*)(TPort* port, TZRVDevInfo* record);
  using TInitMeasureFunction = int (*)(TMeasTrace* trace, int averaging);
  using TMeasStepFunction = int (*)(TMeasTrace* trace, TRangeView* view, int* state);
  using TSetCoolingFunction = int (*)(uint8_t flag);
  using TServiceFunction = int (*)(int code, void* in, void* out);

  // Error codes besides the module's own.
  static constexpr int ErrorModelNotWritable = 9;
  static constexpr int ErrorNoModule = 24;
  // A path of the model file that does not fit its field of the record.
  static constexpr int ErrorPathTooLong = 206;

  // programFolder ends with its separator.
  TOTDR(const TString& programFolder, TTH* thresholds);
  TOTDR(const TOTDR&) = delete;
  TOTDR& operator=(const TOTDR&) = delete;
  ~TOTDR();

  int ReadModel(const TString& path, bool readActual);
  int WriteActualModel(const TString& path, int model);
  // False when a path does not fit the record (the record is left alone).
  bool ApplyDeviceModel();
  int BindMeasModule();
  int InitDevice();
  TUnitOTDR* GetModuleUnit();
  int PrepareMeasure();
  int Connect(const char* name, int speed, int param);
  int GetDevInfo();
  int MeasStep(int& state);
  int SetCooling(uint8_t flag);
  int CallService(int code, void* in, void* out) const;
  void ReleasePort();
  void StartConnection();
  void StopConnection();
  // With raise set, throws a vcl::Exception holding the text.
  void SetStateText(int state, bool raise);
  // Before the module libraries are unloaded: nothing calls into them later.
  void ClearEntryPoints();

  // The connection thread publishes its outcome here, after the state text.
  int GetConnectionStatus() const { return ConnectionStatus.load(std::memory_order_acquire); }
  void SetConnectionStatus(int status) { ConnectionStatus.store(status, std::memory_order_release); }

  TConnectFunction _Connect = nullptr;
  TGetDevInfoFunction _GetDevInfo = nullptr;
  TInitDeviceFunction _InitDevice = nullptr;
  TInitMeasureFunction _InitMeasure = nullptr;
  void* _MeasFull = nullptr;  // bound, never called
  TMeasStepFunction _MeasStep = nullptr;
  TSetCoolingFunction _SetCooling = nullptr;
  TServiceFunction _ServiceFunction = nullptr;

  TString RevisionText;
  TString ProgramFolder;
  TString ModelFile;
  TString UnitFile;
  TString UnitPatchFile;
  TString ParamDescriptionFile;  // FILE
  TString LaserFile;             // FINILAS
  TString MeasParamFile;         // FMEAS
  TString AutoMeasParamFile;     // FAUMEAS
  TString DspFile;               // FDSP
  TString InstrumentType;        // FTYP
  TString ModuleName;            // FDLL as written
  TString ModuleFile;            // lib folder + FDLL
  int Class = 500;
  int Model = 0;
  // 0 none, 1 normal stop, 3 quick stop.
  std::atomic<int> StopRequest{0};
  int Initialised = 0;
  int Error = 0;
  vcl::UnicodeString StateText;
  TString* NameText = nullptr;  // the module's, under service 1
  void* Service2Value = nullptr;
  const char* ParamDescriptionText = nullptr;  // the module's, under service 18
  vcl::UnicodeString ConnectedText;            // name, serial number and unit
  int Averaging = 0;
  std::unique_ptr<TPort> Port;
  std::unique_ptr<TMeasTrace> Trace;
  std::unique_ptr<TRangeView> LiveView;
  std::unique_ptr<TZRVDevInfo> Record;
  TTH* Thresholds = nullptr;
  std::unique_ptr<TUnitOTDR> Unit;
  TUnitOTDR* ModuleUnit = nullptr;  // the module's
  // 0 connecting, 1 succeeded, 2 failed.
  std::atomic<int> ConnectionStatus{0};
  std::unique_ptr<TDeviceConnectionThread> ConnectionThread;

private:
  void ReadUnitFile();
};

// The live view crosses into the measurement module at every step.
static_assert(sizeof(TRangeView) == 64);
static_assert(offsetof(TRangeView, viewStart) == 0 && offsetof(TRangeView, viewEnd) == 8);
static_assert(offsetof(TRangeView, viewPoints) == 56 && offsetof(TRangeView, viewMode) == 60);

// The product model text put in place of the module's name on connecting;
// empty keeps the module's.
extern const char ProductModelText[];
