/*
 * Holds three pointers at file scope, none of them owned, through which the program reaches its
 * shared objects. Settings and document must be set before their getters run, as those assert; the
 * device manager getter simply returns null until one is set.
 */
#include "OpticmeterContext.h"

#include "devui/FatalAssertion.h"

namespace {

constexpr const char* kAssertSource = "opticmeter.cpp";

CAppConfig* settings = nullptr;
CPMDocument* document = nullptr;
OpticmeterDeviceManager* deviceManager = nullptr;

}  // namespace

CAppConfig& GetOpticmeterSettings()
{
  FATAL_ASSERT(settings);
  return *settings;
}

CPMDocument& GetOpticmeterDocument()
{
  FATAL_ASSERT(document);
  return *document;
}

OpticmeterDeviceManager* GetOpticmeterDeviceManager() { return deviceManager; }

void SetOpticmeterSettings(CAppConfig* value) { settings = value; }
void SetOpticmeterDocument(CPMDocument* value) { document = value; }
void SetOpticmeterDeviceManager(OpticmeterDeviceManager* value) { deviceManager = value; }
