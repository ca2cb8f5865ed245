// The program-wide objects of opticmeter that its dialogs and its document
// reach: the settings store, the device manager and the results document.
// The application object owns one and fills it at start-up; the screen and
// the document are made with it and hand it on (tests fill one of their own).
#pragma once

class CAppConfig;
class CPMDocument;
class OpticmeterDeviceManager;

class COpticmeterContext {
public:
  COpticmeterContext() = default;
  COpticmeterContext(const COpticmeterContext&) = delete;
  COpticmeterContext& operator=(const COpticmeterContext&) = delete;

  // Fatal when not set.
  CAppConfig& GetOpticmeterSettings() const;
  CPMDocument& GetOpticmeterDocument() const;
  // May be null before the devices are initialised.
  OpticmeterDeviceManager* GetOpticmeterDeviceManager() const { return deviceManager; }

  // Not owned; null clears.
  void SetOpticmeterSettings(CAppConfig* value) { settings = value; }
  void SetOpticmeterDocument(CPMDocument* value) { document = value; }
  void SetOpticmeterDeviceManager(OpticmeterDeviceManager* value) { deviceManager = value; }

private:
  CAppConfig* settings = nullptr;
  CPMDocument* document = nullptr;
  OpticmeterDeviceManager* deviceManager = nullptr;
};
