// regsvr32 [/u] [/s] <server>: registers an in-process server in the
// machine's registry (WIN_REGISTRY, WIN_ROOT) by calling its
// DllRegisterServer, or unregisters it with /u. /s prints nothing on
// success. Exit status 0 on success, 3 when the library cannot be loaded,
// 4 when it has no such entry, 5 when the entry fails.
#include <cstdio>
#include <cstring>
#include <string>

#include "standin/path.h"
#include "standin/text.h"
#include "win/error.h"
#include "win/module.h"
#include "win/objbase.h"

int main(int argc, char** argv)
{
  bool unregister = false, silent = false;
  const char* server = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "/u") || !std::strcmp(argv[i], "-u"))
      unregister = true;
    else if (!std::strcmp(argv[i], "/s") || !std::strcmp(argv[i], "-s"))
      silent = true;
    else
      server = argv[i];
  }
  if (!server) {
    std::fprintf(stderr, "usage: regsvr32 [/u] [/s] <server library>\n");
    return 2;
  }
  // A host path names the file as it is; LoadLibrary takes Windows paths.
  std::u16string path = win::ToWindowsPath(server);
  HMODULE module = LoadLibraryW(path.c_str());
  if (!module) {
    std::fprintf(stderr, "regsvr32: %s cannot be loaded (error %u)\n", server, static_cast<unsigned>(GetLastError()));
    return 3;
  }
  const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
  auto call = reinterpret_cast<HRESULT (*)()>(GetProcAddress(module, entry));
  if (!call) {
    std::fprintf(stderr, "regsvr32: %s has no %s\n", server, entry);
    FreeLibrary(module);
    return 4;
  }
  HRESULT hr = call();
  FreeLibrary(module);
  if (FAILED(hr)) {
    std::fprintf(stderr, "regsvr32: %s of %s failed: 0x%08X\n", entry, server, static_cast<unsigned>(hr));
    return 5;
  }
  if (!silent)
    std::printf("%s in %s succeeded.\n", entry, server);
  return 0;
}
