// The instrument's link library: its exports over TLocalPort and the
// identification exchange.
#include <windows.h>

#include <memory>
#include <new>

#include "link/TIdentDevCom.h"
#include "TLocalPort.h"

namespace {
std::unique_ptr<TIdentDevCom> identification;
}

extern "C" {

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID)
{
  if (reason == DLL_PROCESS_ATTACH)
    identification = std::make_unique<TIdentDevCom>();
  else if (reason == DLL_PROCESS_DETACH)
    identification.reset();
  return TRUE;
}

__declspec(dllexport) void DllInit(int) {}

__declspec(dllexport) int Connect(TPort** out, const char* name, int speed, int param)
{
  try {
    auto* port = new TLocalPort;
    if (out)
      *out = port;
    port->SetParams(name, speed, param);
    port->Open();
    int status = port->Status;
    // Without an out-parameter nobody could delete the port.
    if (!out)
      delete port;
    return status;
  } catch (...) {
    if (out)
      *out = nullptr;
    return 1;
  }
}

__declspec(dllexport) int GetDevInfo(TPort* port, uint8_t* record)
{
  try {
    if (!identification)
      identification = std::make_unique<TIdentDevCom>();
    return identification->ReadDeviceIdentity(port, record);
  } catch (...) {
    return TIdentDevCom::kNoTypeByte;
  }
}

__declspec(dllexport) int ServiceFunction()
{
  return 0;
}

}  // extern "C"
