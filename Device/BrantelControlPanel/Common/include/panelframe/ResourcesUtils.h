// The language library of the control-panel programs: "control_panel_"
// followed by the instrument application's language library name.
#pragma once

#include <afxwin.h>

#include <optional>

// A string value under HKEY_LOCAL_MACHINE; nothing when the key or the value
// is missing.
std::optional<CString> ReadRegistryString(LPCTSTR subKey, LPCTSTR valueName);

namespace impl {
// Loads the language library and makes it the resource module; false when
// the setting or the library is missing.
bool LoadResourceDllAndMakeItCurrent();
}  // namespace impl
