// A measurement module that answers the engine's initialisation as the test
// says and reports what it was asked.
#include <cstring>

#include "FakeControl.h"
#include "otdr_unit/TUnitOTDR.h"
#include "otdrcore/ModuleEntries.h"
#include "otdrcore/TDevInfoBlock.h"
#include "utility/TIni.h"
#include "utility/TString.h"

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

FakeMeasBehaviour behaviour;
FakeMeasReport report;
// Owned by this module. Service 3 lends out the bare pointer, which goes stale at the next
// successful MD_InitDevice or when the library is unloaded.
TUnitOTDR* unit = nullptr;
// Services 1 and 2 hand out the addresses of these two texts, so they must outlive the call.
const TString modelText("FAKE-OTDR");
const TString deviceNumber("0042");

#ifndef FAKE_NO_SERVICE
void Note(int32_t code)
{
  // Keeps the first 32 codes; after that serviceCount stays at 32 and later calls go unrecorded.
  if (report.serviceCount < 32)
    report.services[report.serviceCount++] = code;
}
#endif

}  // namespace

FAKE_EXPORT void FakeMeasControl(const FakeMeasBehaviour* b, FakeMeasReport* r)
{
  if (b != nullptr)
    behaviour = *b;
  if (r != nullptr)
    *r = report;
}

FAKE_EXPORT void DllInit(TLogFile*) { ++report.dllInitCalls; }

FAKE_EXPORT DeviceHandle MD_AddDevice() { return 77; }

FAKE_EXPORT int32_t MD_InitDevice(DeviceHandle, TPort* port, uint8_t*)
{
  ++report.initDeviceCalls;
  report.lastPort = port;
  // An error leaves the description of an earlier start in place.
  if (behaviour.initDeviceError != 0)
    return behaviour.initDeviceError;
  // The module's description comes from the device.
  delete unit;
  unit = new TUnitOTDR;
  TIni ini;
  ini.LoadFromText(TString(behaviour.unitText));
  unit->ReadFromIni(ini, "");
  return 0;
}

FAKE_EXPORT int32_t MD_DeleteDevice(DeviceHandle)
{
  ++report.deleteDeviceCalls;
  return 0;
}

#ifndef FAKE_NO_SERVICE
FAKE_EXPORT int32_t MD_ServiceFunction(DeviceHandle, int32_t code, int32_t* in, void* out)
{
  Note(code);
  switch (code) {
  case 1:
    *static_cast<const TString**>(out) = &modelText;
    return behaviour.identityResult;
  case 2:
    *static_cast<const TString**>(out) = &deviceNumber;
    return behaviour.identityResult;
  case 3:
    *static_cast<TUnitOTDR**>(out) = behaviour.provideUnit ? unit : nullptr;
    return 1;
  case 8:
  case 16:
    // The caller's word changes only with a nonzero result; with 0 it keeps its own value.
    if (behaviour.averagingResult != 0)
      *static_cast<int32_t*>(in) = behaviour.averagingValue;
    return behaviour.averagingResult;
  case 18: {
    // Here the second pointer is an input as well: it leads to the settings path, while the first
    // carries the code byte from the identification block.
    report.lastCodeByte = *static_cast<int32_t*>(in);
    const TString* path = *static_cast<const TString**>(out);
    std::strncpy(report.settingsPath, path->c_str(), sizeof report.settingsPath - 1);
    return 1;
  }
  case 23: {
    // The same word is question and answer: 0 asks for the line speed, another value for the
    // exchange speed, and the reply overwrites it.
    int32_t* v = static_cast<int32_t*>(in);
    *v = *v == 0 ? behaviour.lineSpeed : behaviour.exchangeSpeed;
    return 1;
  }
  case 29:
    ++report.service29Calls;
    return 1;
  default:
    return 0;
  }
}
#endif

// Runs when the library is unloaded and frees the last description, which MD_DeleteDevice leaves
// alone.
__attribute__((destructor)) static void DropUnit()
{
  delete unit;
  unit = nullptr;
}
