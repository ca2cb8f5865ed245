// The Bluetooth link library's exports: the desktop form of the link-library
// contract over TBtWin, and the device list.
#include <windows.h>

#include <cstring>
#include <string>

#include "LinkLibraryFrame.h"
#include "TBtDeviceList.h"
#include "TBtWin.h"
#include "link/ConnectPort.h"

namespace {

// The callers' buffers for the device texts (the port dialog passes 100
// bytes); a longer text is cut so that it never runs past them.
constexpr size_t kDeviceTextSize = 100;

void CopyDeviceText(int index, char* destination, std::string TBtDevice::*field)
{
  if (!destination)
    return;
  const TBtDevice* device = DeviceList().At(index);
  const std::string text = device ? device->*field : std::string();
  const size_t n = text.size() < kDeviceTextSize - 1 ? text.size() : kDeviceTextSize - 1;
  std::memcpy(destination, text.data(), n);
  destination[n] = '\0';
}

}  // namespace

class TLogFile;

extern "C" {

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID)
{
  if (reason == DLL_PROCESS_ATTACH) {
    LinkFrame().Attach(module);
  } else if (reason == DLL_PROCESS_DETACH) {
    DeviceList().Clear();
    LinkFrame().Detach();
  }
  return TRUE;
}

// The type the host calls it through, though the log goes unused.
__declspec(dllexport) void _DllInit(TLogFile*) {}

__declspec(dllexport) int _GetModuleVersion(char* destination, int size)
{
  return LinkFrame().GetModuleVersion(destination, size);
}

__declspec(dllexport) int _Connect(TPort** out, const char* name, int speed, int param)
{
  // A display name ends in the address in parentheses: "Name (XX:..:XX)".
  const char* address = name ? std::strchr(name, '(') : nullptr;
  return ConnectPort<TBtWin>(out, address ? address : "", speed, param, TSocketPort::kFailed);
}

__declspec(dllexport) int _GetDevInfo(TPort* port, uint8_t* record) { return LinkFrame().GetDevInfo(port, record); }

__declspec(dllexport) int _ServiceFunction() { return 0; }

__declspec(dllexport) int _InitDevicesList()
{
  try {
    DeviceList().Discover();
  } catch (...) {}
  return 1;
}

__declspec(dllexport) int _GetConnectedDevicesCount() { return DeviceList().Count(); }

__declspec(dllexport) void _GetDeviceUniqueId(int index, char* destination)
{
  CopyDeviceText(index, destination, &TBtDevice::UniqueId);
}

__declspec(dllexport) void _GetDeviceName(int index, char* destination)
{
  CopyDeviceText(index, destination, &TBtDevice::Name);
}

__declspec(dllexport) void _GetProductName(int index, char* destination)
{
  CopyDeviceText(index, destination, &TBtDevice::ProductName);
}

__declspec(dllexport) void _GetSerialNumber(int index, char* destination)
{
  CopyDeviceText(index, destination, &TBtDevice::SerialNumber);
}

__declspec(dllexport) int _FreeDevicesList()
{
  DeviceList().Clear();
  return 1;
}

}  // extern "C"
