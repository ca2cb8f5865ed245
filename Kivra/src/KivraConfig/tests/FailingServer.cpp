// A server library whose registration fails and that tells nothing about
// why: no DllGetLastError, no DllUnregisterServer.
#include <windows.h>

extern "C" __declspec(dllexport) HRESULT DllRegisterServer() { return static_cast<HRESULT>(0x80004005); }
