// The serial link library's exports: the desktop form of the link-library
// contract over TCom.
#include <windows.h>

#include "LinkLibraryFrame.h"
#include "TCom.h"
#include "link/ConnectPort.h"

class TLogFile;

extern "C" {

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID)
{
  if (reason == DLL_PROCESS_ATTACH)
    LinkFrame().Attach(module);
  else if (reason == DLL_PROCESS_DETACH)
    LinkFrame().Detach();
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
  return ConnectPort<TCom>(out, name, speed, param, TCom::kCannotOpen);
}

__declspec(dllexport) int _GetDevInfo(TPort* port, uint8_t* record) { return LinkFrame().GetDevInfo(port, record); }

__declspec(dllexport) int _ServiceFunction() { return 0; }

}  // extern "C"
