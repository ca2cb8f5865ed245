/*
 * Keeps one caption module in a file-local handle that loading, unloading and lookup share; a null
 * handle means none is loaded.
 */
#include "tracereport/ResourceDll.h"

#include "rengine/Utf8.h"
#include "win/module.h"

namespace treport {

namespace {

HMODULE processModule = nullptr;

}  // namespace

bool LoadProcessResourceDll(const char* utf8Path)
{
  if (processModule)
    return false;
  const std::u16string path = FromUtf8(utf8Path);
  processModule = LoadLibraryW(path.c_str());
  return processModule != nullptr;
}

bool UnloadProcessResourceDll()
{
  if (!processModule)
    return false;
  const BOOL released = FreeLibrary(processModule);
  // Cleared even when FreeLibrary fails, so a later load is accepted.
  processModule = nullptr;
  return released != FALSE;
}

bool IsProcessResourceDllLoaded() { return processModule != nullptr; }

HMODULE ProcessResourceDll() { return processModule; }

}  // namespace treport
