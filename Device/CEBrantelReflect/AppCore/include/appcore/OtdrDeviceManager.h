// Brings the instrument up: binds the measurement engine, initialises the
// OTDR through it (one retry), and makes the measurer, the live-fibre
// detector, the light-source control and the analysis thresholds.
//
// Initialize may run again (after a failed start, before a measurement):
// the measurer stays the one object for the program's life, a running
// detector is stopped and joined before its successor starts, and every
// new object is wired to the windows through the wiring set here.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "appcore/AnalysisThresholds.h"
#include "appcore/ControlVFL.h"
#include "appcore/LiveFBDetect.h"
#include "appcore/MeasurementModuleBinding.h"
#include "appcore/OtdrDevice.h"
#include "appcore/TMeasure.h"

class CCEMorvikReflectDoc;
class TLenUnit;

// The display length unit, handed to the engine when it is bound.
extern TLenUnit* LenUnit;

class OtdrDeviceManager {
public:
  static constexpr int32_t kInitMode = 109;

  // programFolder: the folder of the engine and its etc/, ending with a
  // separator; the document is told of the initialised instrument and
  // measured for, and outlives the manager.
  OtdrDeviceManager(std::string programFolder, CCEMorvikReflectDoc& document);
  OtdrDeviceManager(const OtdrDeviceManager&) = delete;
  OtdrDeviceManager& operator=(const OtdrDeviceManager&) = delete;
  ~OtdrDeviceManager();

  bool Initialize();
  void LoadModule();
  void InitOtdr();
  void CreateMeasurer();
  void StartLiveFiberDetector();
  void InitLightSource();

  // Fatal ("otdrDevice.get()") when none was made yet.
  OtdrDevice& GetOtdrDevice() const;
  OtdrDevice* GetOtdrDeviceOrNull() const { return otdrDevice.get(); }
  TMeasure* GetMeasurer() const { return measurer.get(); }
  LiveFBDetect* GetLiveFiberDetector() const { return liveFiberDetector.get(); }
  ControlVFL* GetLightSourceControl() const { return lightSourceControl.get(); }
  const AnalysisThresholds* GetAnalysisThresholds() const { return analysisThresholds.get(); }
  bool IsInitialized() const { return initialized; }

  // Called for each measurer and detector made, before it is used.
  std::function<void(TMeasure&)> wireMeasurer;
  std::function<void(LiveFBDetect&)> wireDetector;

  bool initialized = false;

private:
  void MakeDevice();

  std::string programFolder_;
  CCEMorvikReflectDoc& document_;
  std::unique_ptr<TMeasure> measurer;
  std::unique_ptr<LiveFBDetect> liveFiberDetector;
  std::unique_ptr<OtdrDevice> otdrDevice;
  std::unique_ptr<ControlVFL> lightSourceControl;
  std::unique_ptr<AnalysisThresholds> analysisThresholds;
  // The binding this manager made (the program keeps one).
  std::unique_ptr<MeasurementModuleBinding> binding_;
};
