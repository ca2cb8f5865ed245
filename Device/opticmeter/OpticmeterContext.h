// The program-wide objects of opticmeter that its dialogs and its document
// reach: the settings store, the device manager and the results document.
// The application object sets them at start-up (tests in their fixtures).
#pragma once

class CAppConfig;
class CPMDocument;
class OpticmeterDeviceManager;

// Fatal when not set.
CAppConfig& GetOpticmeterSettings();
CPMDocument& GetOpticmeterDocument();
// May be null before the devices are initialised.
OpticmeterDeviceManager* GetOpticmeterDeviceManager();

// Not owned; null clears.
void SetOpticmeterSettings(CAppConfig* settings);
void SetOpticmeterDocument(CPMDocument* document);
void SetOpticmeterDeviceManager(OpticmeterDeviceManager* manager);
