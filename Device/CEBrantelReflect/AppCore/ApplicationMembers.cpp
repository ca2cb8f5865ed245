/*
 * Keeps the application-wide objects in file-level variables, with setters to register them and
 * getters to reach them from anywhere. Nothing here creates or deletes the objects, so whoever
 * registers one must keep it alive while it is in use and replace the pointer before it goes.
 * Getters that return a reference assert that the object is set, while those that return a pointer
 * may give null and leave the check to the caller.
 */
#include "appcore/ApplicationMembers.h"

#include "appcore/CEMorvikReflectConfig.h"
#include "devui/FatalAssertion.h"
#include "devui/KeyboardSettings.h"

namespace {

constexpr const char* kAssertSource = "ApplicationMembers";

// These pointers start as null by constant initialization, before any constructor runs, so a
// setter called from another global's constructor is not undone later.
CCEMorvikReflectConfig* appConfiguration = nullptr;
PassFailThresholdsContainer* appPassFailThresholds = nullptr;
OtdrDevice* appOtdrDevice = nullptr;
OtdrDeviceManager* appDeviceManager = nullptr;
CMeasurementView* appMeasurementView = nullptr;
CFileSystem* appFileSystem = nullptr;
CReflectDialog* appTraceViewScreen = nullptr;
bool appPonMode = false;
SchemePens* appSchemePens = nullptr;
TraceReportGenerator* appReportGenerator = nullptr;

// Made on first use: the application object, a global of another file, sets
// it while being constructed, which may come before this file's globals
// (whose construction then emptied it again).
CString& AppVersion()
{
  static CString version;
  return version;
}

}  // namespace

CCEMorvikReflectConfig& GetAppConfiguration()
{
  FATAL_ASSERT_TEXT(appConfiguration, "config");
  return *appConfiguration;
}

PassFailThresholdsContainer& GetAppPassFailThresholds()
{
  FATAL_ASSERT_TEXT(appPassFailThresholds, "passFailThresholdsContainer");
  return *appPassFailThresholds;
}

// Also passes the configuration on as the keyboard settings, so the two stay in step.
void SetApplicationMembers(CCEMorvikReflectConfig* configuration, PassFailThresholdsContainer* passFailThresholds)
{
  appConfiguration = configuration;
  appPassFailThresholds = passFailThresholds;
  SetKeyboardSettings(configuration);
}

// May be null, for instance before the screen has been registered.
CReflectDialog* FindAppTraceViewScreen() { return appTraceViewScreen; }

void SetApplicationTraceViewScreen(CReflectDialog* view) { appTraceViewScreen = view; }

OtdrDevice* GetAppOtdrDevice() { return appOtdrDevice; }

void SetApplicationOtdrDevice(OtdrDevice* device) { appOtdrDevice = device; }

OtdrDeviceManager& GetAppDeviceManager()
{
  FATAL_ASSERT_TEXT(appDeviceManager, "deviceManager");
  return *appDeviceManager;
}

// For callers that can run without a device manager; GetAppDeviceManager asserts instead.
OtdrDeviceManager* FindAppDeviceManager() { return appDeviceManager; }

void SetApplicationDeviceManager(OtdrDeviceManager* manager) { appDeviceManager = manager; }

CMeasurementView& GetAppMeasurementView()
{
  FATAL_ASSERT_TEXT(appMeasurementView, "tracePlotCtrl");
  return *appMeasurementView;
}

void SetApplicationMeasurementView(CMeasurementView* view) { appMeasurementView = view; }

CFileSystem& GetAppFileSystem()
{
  FATAL_ASSERT_TEXT(appFileSystem, "fileSystem");
  return *appFileSystem;
}

void SetApplicationFileSystem(CFileSystem* fileSystem) { appFileSystem = fileSystem; }

// Returns a copy, so a caller cannot change the stored version through it. It is empty until the
// version has been set.
CString GetAppVersionString() { return AppVersion(); }

void SetApplicationVersionString(const CString& version) { AppVersion() = version; }

bool IsAppPonMode() { return appPonMode; }

void SetApplicationPonMode(bool on) { appPonMode = on; }

SchemePens& GetAppSchemePens()
{
  FATAL_ASSERT_TEXT(appSchemePens, "pens");
  return *appSchemePens;
}

void SetApplicationSchemePens(SchemePens* pens) { appSchemePens = pens; }

TraceReportGenerator* GetAppReportGenerator() { return appReportGenerator; }

void SetApplicationReportGenerator(TraceReportGenerator* generator) { appReportGenerator = generator; }
