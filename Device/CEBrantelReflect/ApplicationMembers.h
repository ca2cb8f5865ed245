// The long-lived members of the application that the core reaches through
// accessors. A missing member is a fatal error. The application object
// fills them at start-up (tests do it in their fixtures).
#pragma once

class CCEMorvikReflectConfig;
class PassFailThresholdsContainer;

CCEMorvikReflectConfig& GetAppConfiguration();
PassFailThresholdsContainer& GetAppPassFailThresholds();

// Not owned; null clears.
void SetApplicationMembers(CCEMorvikReflectConfig* configuration, PassFailThresholdsContainer* passFailThresholds);
