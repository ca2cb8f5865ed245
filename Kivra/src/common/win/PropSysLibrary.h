// The property system's functions, bound at run time from PropSys.dll of
// the system folder (never by the search order, which would take a library
// of that name from the program's or the current folder first).
#pragma once

#include <cstdint>

#include "win/propsys.h"

namespace Quendor::Windows {

class PropSysLibrary {
public:
  PropSysLibrary() { clear(); }
  PropSysLibrary(const PropSysLibrary&) = delete;
  PropSysLibrary& operator=(const PropSysLibrary&) = delete;
  ~PropSysLibrary() { unload(); }

  void clear();
  // 0 when loaded and bound; 1157 (ERROR_DLL_NOT_FOUND) or 1154
  // (ERROR_INVALID_DLL) otherwise, and the next call tries again.
  int32_t load();
  void unload();
  bool isLoaded() const { return m_Module != nullptr; }

  // load()'s error code, or the coercion's HRESULT.
  int32_t coerceToCanonicalValue(const PROPERTYKEY& key, PROPVARIANT* value);
  int32_t registerPropertySchema(const char16_t* path);
  int32_t unregisterPropertySchema(const char16_t* path);

private:
  HMODULE m_Module;
  PFN_PSRegisterPropertySchema m_Register;
  PFN_PSUnregisterPropertySchema m_Unregister;
  PFN_PSCoerceToCanonicalValue m_Coerce;
};

}  // namespace Quendor::Windows
