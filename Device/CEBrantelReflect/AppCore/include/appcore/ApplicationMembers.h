// The long-lived members of the application that the core reaches through
// accessors. A missing member is a fatal error. The application object
// fills them at start-up (tests do it in their fixtures).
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

CCEMorvikReflectConfig& GetAppConfiguration();
PassFailThresholdsContainer& GetAppPassFailThresholds();

// Not owned; null clears.
void SetApplicationMembers(CCEMorvikReflectConfig* configuration, PassFailThresholdsContainer* passFailThresholds);

// The device manager's device; null while the instrument is not set up.
OtdrDevice* GetAppOtdrDevice();
// Not owned; null clears.
void SetApplicationOtdrDevice(OtdrDevice* device);

// The device manager; fatal when none is set.
OtdrDeviceManager& GetAppDeviceManager();
OtdrDeviceManager* FindAppDeviceManager();
void SetApplicationDeviceManager(OtdrDeviceManager* manager);

// The main trace view, for the menu that hands the keys to its plot; null
// while there is none. Not owned; null clears.
CReflectDialog* FindAppTraceViewScreen();
void SetApplicationTraceViewScreen(CReflectDialog* view);

// The trace view's part in a measurement; fatal ("tracePlotCtrl") when none.
CMeasurementView& GetAppMeasurementView();
void SetApplicationMeasurementView(CMeasurementView* view);

// The storage roots; fatal when none is set.
CFileSystem& GetAppFileSystem();
void SetApplicationFileSystem(CFileSystem* fileSystem);

// The software version shown to the user and written into new traces.
CString GetAppVersionString();
void SetApplicationVersionString(const CString& version);
// The PON mode of the measurement (off until set).
bool IsAppPonMode();
void SetApplicationPonMode(bool on);

// The drawing pens of the trace plot; fatal when none is set.
SchemePens& GetAppSchemePens();
// Not owned; null clears.
void SetApplicationSchemePens(SchemePens* pens);

// The report generator of the application; null when it could not be made.
TraceReportGenerator* GetAppReportGenerator();
// Not owned; null clears.
void SetApplicationReportGenerator(TraceReportGenerator* generator);
