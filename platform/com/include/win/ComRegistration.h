// Self-registration of an in-process server (the work DllRegisterServer and
// DllUnregisterServer do), under HKEY_CLASSES_ROOT:
//   CLSID\{clsid}                  default = description
//   CLSID\{clsid}\ProgID           default = progId
//   CLSID\{clsid}\VersionIndependentProgID  default = versionIndependent
//   CLSID\{clsid}\InprocServer32   default = the module's Windows path,
//                                  "ThreadingModel" = threadingModel
//   <progId>\CLSID                 default = {clsid}
//   <versionIndependent>\CurVer    default = progId (when one is given)
//   <versionIndependent>\CLSID     default = {clsid} (when one is given)
// Unregistering deletes these keys with their subkeys; absent keys are no
// error. Results: S_OK, or the registry's error as an HRESULT.
#pragma once

#include "win/objbase.h"

namespace win::com {

struct ServerRegistration {
  CLSID clsid;
  const char16_t* description;
  const char16_t* progId;              // e.g. "Sample.Counter.1"
  const char16_t* versionIndependent;  // e.g. "Sample.Counter"; may be null
  const char16_t* threadingModel;      // "Apartment", "Both", "Free"
};

HRESULT RegisterInprocServer(const ServerRegistration& server, HMODULE module);
HRESULT UnregisterInprocServer(const ServerRegistration& server);

}  // namespace win::com
