// A USB link library for the port dialog's tests: two devices, the second
// with an identifier that fills the whole 100-byte buffer unterminated.
#include <windows.h>

#include <cstring>

extern "C" {

__declspec(dllexport) int _InitDevicesList() { return 1; }

__declspec(dllexport) int _GetConnectedDevicesCount() { return 2; }

__declspec(dllexport) void _GetDeviceUniqueId(int index, char* buffer)
{
  if (index == 0)
    std::strcpy(buffer, "USB-OTDR-0001");
  else
    std::memset(buffer, 'X', 100);
}

__declspec(dllexport) int _FreeDevicesList() { return 0; }

}  // extern "C"
