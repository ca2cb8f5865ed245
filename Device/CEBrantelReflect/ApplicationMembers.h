// The long-lived members of the application that the core reaches through
// accessors. A missing member is a fatal error. The application object
// fills them at start-up (tests do it in their fixtures).
#pragma once

class CCEMorvikReflectConfig;
class PassFailThresholdsContainer;
class CCEMorvikReflectDoc;
class OtdrDevice;

CCEMorvikReflectConfig& GetAppConfiguration();
PassFailThresholdsContainer& GetAppPassFailThresholds();

// Not owned; null clears.
void SetApplicationMembers(CCEMorvikReflectConfig* configuration, PassFailThresholdsContainer* passFailThresholds);

// The document; fatal when none is set.
CCEMorvikReflectDoc& GetAppDocument();
// The device manager's device; null while the instrument is not set up.
OtdrDevice* GetAppOtdrDevice();
// Not owned; null clears.
void SetApplicationDocument(CCEMorvikReflectDoc* document);
void SetApplicationOtdrDevice(OtdrDevice* device);
