/*
 * Holds pointers to objects owned elsewhere and hands them out to the rest of the program. The
 * setters must run before the getters that return references, since those stop on a null pointer;
 * only the device getter passes null on to its caller.
 */
#include "ApplicationMembers.h"

#include "FatalAssertion.h"

namespace {

constexpr const char* kAssertSource = "ApplicationMembers";

CCEMorvikReflectConfig* appConfiguration = nullptr;
PassFailThresholdsContainer* appPassFailThresholds = nullptr;
CCEMorvikReflectDoc* appDocument = nullptr;
OtdrDevice* appOtdrDevice = nullptr;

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

// Both pointers are replaced together, so a null for either one clears that member.
void SetApplicationMembers(CCEMorvikReflectConfig* configuration, PassFailThresholdsContainer* passFailThresholds)
{
  appConfiguration = configuration;
  appPassFailThresholds = passFailThresholds;
}

CCEMorvikReflectDoc& GetAppDocument()
{
  FATAL_ASSERT_TEXT(appDocument, "document");
  return *appDocument;
}

OtdrDevice* GetAppOtdrDevice() { return appOtdrDevice; }

void SetApplicationDocument(CCEMorvikReflectDoc* document) { appDocument = document; }

void SetApplicationOtdrDevice(OtdrDevice* device) { appOtdrDevice = device; }
