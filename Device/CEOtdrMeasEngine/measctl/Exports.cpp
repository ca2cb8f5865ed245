// The exports of measctl.so. Each forwards to a device object; exceptions
// never leave an export.
#include <windows.h>

#include <memory>

#include "TMeasModule.h"
#include "standin/text.h"
#include "utility/TLogFile.h"
#include "utility/TProjectRCVersion.h"

// Gives C callers one shared measuring module through two families of functions. The plain device
// calls go to the module's default device, while the MD_ calls that take a handle look up the
// device behind it first. The module is process-wide state: built when the library is attached,
// rebuilt on demand if absent, and dropped on detach. Calls that reach it run inside a catch-all
// that swaps an exception for a fixed result, and that result differs between functions.
class TSorData;

namespace {

std::unique_ptr<TMeasModule> module;
HMODULE moduleHandle = nullptr;

// The handle is stored before the module is built, so Module() can repeat this set-up later with
// the same handle. VersionText keeps its initial value when the version query yields no text.
void Attach(HMODULE handle)
{
  moduleHandle = handle;
  module = std::make_unique<TMeasModule>();
  TProjectRCVersion version(handle);
  const WCHAR* text = nullptr;
  if (version.GetFileVersion(&text) && text)
    module->VersionText = win::Utf16ToUtf8(text);
}

TMeasModule& Module()
{
  if (!module)
    Attach(moduleHandle);
  return *module;
}

// The callable has to contain the call to Module(), because building the module on demand can
// itself throw. The failure value is 1 for the initialise and measure calls and 0 for the version,
// service, cooling and delete calls.
template <typename F>
int32_t Guard(F&& f, int32_t failure)
{
  try {
    return f();
  } catch (...) {
    return failure;
  }
}

// The set-up of a measurement: flag 0 runs it in repeat mode.
int32_t InitMeasureOn(TMeasDevice& d, TSorData* trace, int32_t flag)
{
  d.MeasureFlag = flag;
  d.LastState = 1;
  // Cleared before InitMeasure, so a stop request left from an earlier run does not carry over
  // into the new one.
  d.StopRequest = 0;
  // The device gets the flag inverted: 0 becomes 1 and a non-zero value such as 5 becomes 0, while
  // MeasureFlag keeps the raw 5.
  return d.InitMeasure(trace, flag == 0 ? 1 : 0, d.SettingsPath());
}

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
  if (reason == DLL_PROCESS_ATTACH)
    Attach(instance);
  else if (reason == DLL_PROCESS_DETACH)
    module.reset();
  return TRUE;
}

__declspec(dllexport) void DllInit(TLogFile* log) { SetMeasHostLog(log); }

__declspec(dllexport) int32_t GetModuleVersion(char* buffer, int32_t size)
{
  return Guard([&] { return CopyVersionText(Module().VersionText, buffer, size); }, 0);
}

// The device takes the block before the port, the reverse of the parameter order here.
__declspec(dllexport) int32_t InitDevice(TPort* port, uint8_t* block)
{
  return Guard([&] { return Module().DefaultDevice().InitDevice(block, port); }, 1);
}

__declspec(dllexport) int32_t InitMeasure(TSorData* trace, int32_t flag)
{
  return Guard([&] { return InitMeasureOn(Module().DefaultDevice(), trace, flag); }, 1);
}

__declspec(dllexport) int32_t MeasStep(TSorData* trace, TRangeView* window, int32_t* state)
{
  return Guard([&] { return Module().DefaultDevice().MeasStep(trace, window, state); }, 1);
}

__declspec(dllexport) int32_t MeasFull(TSorData* trace, int32_t mode, const char* fileName)
{
  return Guard([&] { return Module().DefaultDevice().MeasFull(trace, mode, fileName); }, 1);
}

__declspec(dllexport) int32_t ServiceFunction(int32_t code, int32_t* in, void* out)
{
  return Guard([&] { return Module().DefaultDevice().ServiceFunction(code, in, out); }, 0);
}

__declspec(dllexport) int32_t SetCooling(int32_t off)
{
  return Guard([&] { return Module().DefaultDevice().SetCooling(off); }, 0);
}

// Has its own try block because it returns a handle and not Guard's int32_t; 0 reports an
// exception.
__declspec(dllexport) MeasDeviceHandle MD_AddDevice()
{
  try {
    return Module().AddDevice();
  } catch (...) {
    return 0;
  }
}

__declspec(dllexport) int32_t MD_DeleteDevice(MeasDeviceHandle handle)
{
  return Guard(
      [&] {
        Module().DeleteDevice(handle);
        return 0;
      },
      0);
}

__declspec(dllexport) int32_t MD_InitDevice(MeasDeviceHandle handle, TPort* port, uint8_t* block)
{
  return Guard(
      [&] {
        // An unresolved handle gives -1 and an exception gives 1, so the caller can tell them
        // apart.
        TMeasDevice* d = Module().Resolve(handle);
        return d ? d->InitDevice(block, port) : -1;
      },
      1);
}

__declspec(dllexport) int32_t MD_ServiceFunction(MeasDeviceHandle handle, int32_t code, int32_t* in, void* out)
{
  return Guard(
      [&] {
        // Here -1 again means an unresolved handle, but an exception gives 0.
        TMeasDevice* d = Module().Resolve(handle);
        return d ? d->ServiceFunction(code, in, out) : -1;
      },
      0);
}

__declspec(dllexport) int32_t MD_InitMeasure(MeasDeviceHandle handle, TSorData* trace, int32_t flag)
{
  return Guard(
      [&] {
        TMeasDevice* d = Module().Resolve(handle);
        return d ? InitMeasureOn(*d, trace, flag) : -1;
      },
      1);
}

__declspec(dllexport) int32_t MD_MeasStep(MeasDeviceHandle handle, TSorData* trace, TRangeView* window, int32_t* state)
{
  return Guard(
      [&] {
        TMeasDevice* d = Module().Resolve(handle);
        return d ? d->MeasStep(trace, window, state) : -1;
      },
      1);
}

__declspec(dllexport) int32_t MD_MeasFull(MeasDeviceHandle handle, TSorData* trace, int32_t mode, const char* fileName)
{
  return Guard(
      [&] {
        TMeasDevice* d = Module().Resolve(handle);
        return d ? d->MeasFull(trace, mode, fileName) : -1;
      },
      1);
}

__declspec(dllexport) int32_t MD_SetCooling(MeasDeviceHandle handle, int32_t off)
{
  return Guard(
      [&] {
        TMeasDevice* d = Module().Resolve(handle);
        return d ? d->SetCooling(off) : -1;
      },
      0);
}

}  // extern "C"
