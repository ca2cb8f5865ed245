#include "ApplicationMembers.h"

#include "FatalAssertion.h"

namespace {

constexpr const char* kAssertSource = "ApplicationMembers";

CCEMorvikReflectConfig* appConfiguration = nullptr;
PassFailThresholdsContainer* appPassFailThresholds = nullptr;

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

void SetApplicationMembers(CCEMorvikReflectConfig* configuration, PassFailThresholdsContainer* passFailThresholds)
{
  appConfiguration = configuration;
  appPassFailThresholds = passFailThresholds;
}
