/*
 * Holds pointers to the application's shared objects and hands them out as references. Each getter
 * asserts that its pointer is set, so an object has to be registered before its first use; the
 * context does not delete what it points to here.
 */
#include "appcore/ApplicationContext.h"

#include "appcore/CEMorvikReflectConfig.h"
#include "devui/FatalAssertion.h"
#include "devui/KeyboardSettings.h"

namespace {

constexpr const char* kAssertSource = "ApplicationMembers";

}  // namespace

CCEMorvikReflectConfig& CApplicationContext::GetAppConfiguration() const
{
  FATAL_ASSERT_TEXT(configuration, "config");
  return *configuration;
}

PassFailThresholdsContainer& CApplicationContext::GetAppPassFailThresholds() const
{
  FATAL_ASSERT_TEXT(passFailThresholds, "passFailThresholdsContainer");
  return *passFailThresholds;
}

// The configuration also serves as the keyboard settings, so both are replaced together and cannot
// point to different objects.
void CApplicationContext::SetApplicationMembers(CCEMorvikReflectConfig* value, PassFailThresholdsContainer* thresholds)
{
  configuration = value;
  passFailThresholds = thresholds;
  SetKeyboardSettings(value);
}

OtdrDeviceManager& CApplicationContext::GetAppDeviceManager() const
{
  FATAL_ASSERT_TEXT(deviceManager, "deviceManager");
  return *deviceManager;
}

CMeasurementView& CApplicationContext::GetAppMeasurementView() const
{
  FATAL_ASSERT_TEXT(measurementView, "tracePlotCtrl");
  return *measurementView;
}

CFileSystem& CApplicationContext::GetAppFileSystem() const
{
  FATAL_ASSERT_TEXT(fileSystem, "fileSystem");
  return *fileSystem;
}

SchemePens& CApplicationContext::GetAppSchemePens() const
{
  FATAL_ASSERT_TEXT(schemePens, "pens");
  return *schemePens;
}
