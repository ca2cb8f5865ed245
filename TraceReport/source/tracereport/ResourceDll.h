// The process-wide caption library: one module or none, shared by every
// report builder. Not guarded: no loading or unloading while a report is made.
#pragma once

#include "win/types.h"

namespace treport {

// False when one is already loaded (it stays) or the module does not load.
bool LoadProcessResourceDll(const char* utf8Path);
// False when none is loaded; else whether releasing it succeeded.
bool UnloadProcessResourceDll();
bool IsProcessResourceDllLoaded();
// The module, or NULL.
HMODULE ProcessResourceDll();

}  // namespace treport
