// regsvr32 [/u] [/s] <server>: registers an in-process server in the
// machine's registry (WIN_REGISTRY, WIN_ROOT) by calling its
// DllRegisterServer, or unregisters it with /u. /s prints nothing on
// success. Exit status 0 on success, 3 when the library cannot be loaded,
// 4 when it has no such entry, 5 when the entry fails.
#include <cstdio>
#include <string>

#include "standin/path.h"
#include "standin/text.h"
#include "toolcli/ToolCommandLine.h"
#include "win/error.h"
#include "win/module.h"
#include "win/objbase.h"

namespace {

const toolcli::ToolInfo kTool{
    "regsvr32",
    "[/u] [/s] SERVER",
    "Registers an in-process server in the machine's registry (WIN_REGISTRY, WIN_ROOT)\n"
    "by calling its DllRegisterServer, or unregisters it.",
    {{"-u, /u", nullptr, "unregister: call DllUnregisterServer"}, {"-s, /s", nullptr, "print nothing on success"}},
    "regsvr32 /s build/stage/system/msxml6.so",
    1,
    1,
    "SERVER",
    "Exit status: 0 done, 2 a wrong command line, 3 the library cannot be loaded,\n"
    "4 it has no such entry, 5 the entry fails."};

}  // namespace

int main(int argc, char** argv)
{
  toolcli::ToolCommandLine args(kTool, argc, argv);
  if (args.Done())
    return *args.Done();
  const bool unregister = args.Has("/u");
  const bool silent = args.Has("/s");
  const char* const server = args.Operands()[0].c_str();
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
