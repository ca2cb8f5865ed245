// The instrument's link library: its exports over TLocalPort and the
// identification exchange.
#include <windows.h>

#include <memory>
#include <new>

#include "link/ConnectPort.h"
#include "link/TIdentDevCom.h"
#include "link_local/TLocalPort.h"

class TLogFile;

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

// The engine calls every library's DllInit with its log; the bridge with
// null. The argument goes unused, but the type must be the one called.
__declspec(dllexport) void DllInit(TLogFile*) {}

__declspec(dllexport) int Connect(TPort** out, const char* name, int speed, int param)
{
  return ConnectPort<TLocalPort>(out, name, speed, param, 1);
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

__declspec(dllexport) int ServiceFunction() { return 0; }

}  // extern "C"
