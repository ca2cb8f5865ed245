// A loadable module for the module tests. DllMain appends one line per call
// to the file named by FIXTURE_DLLMAIN_LOG ("<name> attach <handle>",
// "<name> detach <handle>") and refuses the attach when FIXTURE_FAIL_ATTACH
// names this module.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <windows.h>

namespace internal {

// Same name and signature in both modules: each must reach its own.
int Value() { return FIXTURE_VALUE; }

int counter = 0;

}  // namespace internal

namespace {

HINSTANCE g_instance = nullptr;

void Log(const char* event, HINSTANCE instance)
{
  const char* path = std::getenv("FIXTURE_DLLMAIN_LOG");
  if (!path)
    return;
  if (FILE* f = std::fopen(path, "a")) {
    std::fprintf(f, "%s %s %p\n", FIXTURE_NAME, event, static_cast<void*>(instance));
    std::fclose(f);
  }
}

}  // namespace

extern "C" int HiddenHelper() { return internal::Value(); }  // not exported

extern "C" __declspec(dllexport) int FixtureValue() { return internal::Value(); }

extern "C" __declspec(dllexport) int FixtureBump() { return ++internal::counter; }

extern "C" __declspec(dllexport) const char* FixtureName() { return FIXTURE_NAME; }

// The module's own file name through the instance handle its DllMain got.
extern "C" __declspec(dllexport) DWORD FixturePath(char* buffer, DWORD size)
{
  return GetModuleFileNameA(g_instance, buffer, size);
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
  if (reason == DLL_PROCESS_ATTACH) {
    g_instance = instance;
    Log("attach", instance);
    const char* fail = std::getenv("FIXTURE_FAIL_ATTACH");
    if (fail && std::strcmp(fail, FIXTURE_NAME) == 0)
      return FALSE;
  } else if (reason == DLL_PROCESS_DETACH) {
    Log("detach", instance);
  }
  return TRUE;
}
