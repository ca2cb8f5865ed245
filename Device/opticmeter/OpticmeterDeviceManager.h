// The devices of opticmeter: binds the measurement engine, opens the OTDR
// connection, creates the light source and the power meter.
#pragma once

#include <memory>
#include <string>

#include "OPMMeter.h"
#include "appcore/LightSource.h"
#include "appcore/LightSourceConfig.h"
#include "appcore/MeasurementModuleBinding.h"
#include "mfc/CString.h"

class CAppConfig;
class TLenUnit;

class OpticmeterDeviceManager {
public:
  // The settings name the link library; the engine is bound with the
  // application's length unit.
  OpticmeterDeviceManager(const CAppConfig& settings, TLenUnit& lenUnit) : settings(settings), lenUnit(lenUnit) {}
  // The meter first (it saves its settings), then the light source and its
  // configuration, then the engine binding.
  ~OpticmeterDeviceManager();
  OpticmeterDeviceManager(const OpticmeterDeviceManager&) = delete;
  OpticmeterDeviceManager& operator=(const OpticmeterDeviceManager&) = delete;

  bool Initialize();
  void LoadModule();
  void InitOtdr();
  void InitLightSource();
  void InitOpmMeter();

  CString GetDeviceId() const;
  std::string GetOpmIniPath() const;
  static void ShowError(const CString& text);

  bool IsOtdrInitialized() const { return otdrInitialized; }
  LightSourceConfig* GetLightSourceConfig() const { return lightSourceConfig.get(); }
  LightSource* GetLightSource() const { return lightSource.get(); }
  QdOPMMeter* GetOpmMeter() const { return opmMeter.get(); }

private:
  const CAppConfig& settings;
  TLenUnit& lenUnit;
  // Behind the process-wide ModuleDll while this manager lives.
  std::unique_ptr<MeasurementModuleBinding> moduleBinding;
  std::unique_ptr<LightSourceConfig> lightSourceConfig;
  std::unique_ptr<LightSource> lightSource;
  std::unique_ptr<QdOPMMeter> opmMeter;
  bool otdrInitialized = false;
};

// The engine's ServiceFunction as bound now; null while unbound.
EngineServiceProc BoundEngineService();
