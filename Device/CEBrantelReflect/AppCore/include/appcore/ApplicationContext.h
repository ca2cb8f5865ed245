// The long-lived members of the application that the core and the trace view
// reach: the application object owns one and fills it at start-up; the
// document is made with it and the screens reach it through the document
// they were made with (tests fill one of their own). A missing member is a
// fatal error.
#pragma once

#include <cstdint>

#include "mfc/CString.h"

class CCEMorvikReflectConfig;
class PassFailThresholdsContainer;
class OtdrDevice;
class OtdrDeviceManager;
class AnalysisThresholds;
class CFileSystem;
class CReflectDialog;
struct SchemePens;
class TraceReportGenerator;

// What the document's start of a measurement needs of the trace view's
// plot: its view saved before the run.
class CMeasurementView {
public:
  CMeasurementView() = default;
  CMeasurementView(const CMeasurementView&) = delete;
  CMeasurementView& operator=(const CMeasurementView&) = delete;
  virtual ~CMeasurementView() = default;
  virtual void SaveView() = 0;
};

class CApplicationContext {
public:
  CApplicationContext() = default;
  CApplicationContext(const CApplicationContext&) = delete;
  CApplicationContext& operator=(const CApplicationContext&) = delete;

  CCEMorvikReflectConfig& GetAppConfiguration() const;
  PassFailThresholdsContainer& GetAppPassFailThresholds() const;
  // Not owned; null clears. The toolkit's keyboards read the same settings.
  void SetApplicationMembers(CCEMorvikReflectConfig* configuration, PassFailThresholdsContainer* passFailThresholds);

  // The device manager's device; null while the instrument is not set up.
  OtdrDevice* GetAppOtdrDevice() const { return otdrDevice; }
  // Not owned; null clears.
  void SetApplicationOtdrDevice(OtdrDevice* device) { otdrDevice = device; }

  // The device manager; fatal when none is set.
  OtdrDeviceManager& GetAppDeviceManager() const;
  OtdrDeviceManager* FindAppDeviceManager() const { return deviceManager; }
  void SetApplicationDeviceManager(OtdrDeviceManager* manager) { deviceManager = manager; }

  // The main trace view, for the menu that hands the keys to its plot; null
  // while there is none. Not owned; null clears.
  CReflectDialog* FindAppTraceViewScreen() const { return traceViewScreen; }
  void SetApplicationTraceViewScreen(CReflectDialog* view) { traceViewScreen = view; }

  // The trace view's part in a measurement; fatal ("tracePlotCtrl") when none.
  CMeasurementView& GetAppMeasurementView() const;
  void SetApplicationMeasurementView(CMeasurementView* view) { measurementView = view; }

  // The storage roots; fatal when none is set.
  CFileSystem& GetAppFileSystem() const;
  void SetApplicationFileSystem(CFileSystem* value) { fileSystem = value; }

  // The software version shown to the user and written into new traces.
  CString GetAppVersionString() const { return versionString; }
  void SetApplicationVersionString(const CString& version) { versionString = version; }
  // The PON mode of the measurement (off until set).
  bool IsAppPonMode() const { return ponMode; }
  void SetApplicationPonMode(bool on) { ponMode = on; }

  // The drawing pens of the trace plot; fatal when none is set.
  SchemePens& GetAppSchemePens() const;
  // Not owned; null clears.
  void SetApplicationSchemePens(SchemePens* pens) { schemePens = pens; }

  // The report generator of the application; null when it could not be made.
  TraceReportGenerator* GetAppReportGenerator() const { return reportGenerator; }
  // Not owned; null clears.
  void SetApplicationReportGenerator(TraceReportGenerator* generator) { reportGenerator = generator; }

private:
  CCEMorvikReflectConfig* configuration = nullptr;
  PassFailThresholdsContainer* passFailThresholds = nullptr;
  OtdrDevice* otdrDevice = nullptr;
  OtdrDeviceManager* deviceManager = nullptr;
  CMeasurementView* measurementView = nullptr;
  CFileSystem* fileSystem = nullptr;
  CReflectDialog* traceViewScreen = nullptr;
  bool ponMode = false;
  SchemePens* schemePens = nullptr;
  TraceReportGenerator* reportGenerator = nullptr;
  CString versionString;
};
