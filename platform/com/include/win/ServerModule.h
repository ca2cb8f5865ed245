// The exports of an in-process server (what ATL's DLL module gives the
// originals' servers): the class objects of its creatable classes, unloading
// and self-registration. A server lists its classes in one module object and
// names it once in WIN_COM_SERVER_EXPORTS.
#pragma once

#include <initializer_list>
#include <vector>

#include "win/ComRegistration.h"
#include "win/ServerFactory.h"
#include "win/module.h"

namespace win::com {

struct ServerClass {
  ServerRegistration registration;
  ServerFactory* factory;
};

class ServerModule {
public:
  // The objects the server has alive now.
  using LiveObjects = long (*)();
  // Without a count the library stays while the process runs (its objects
  // or threads may outlive the last reference it could see).
  ServerModule(std::initializer_list<ServerClass> classes, LiveObjects live = nullptr) : classes_(classes), live_(live)
  {}

  void Attach(HMODULE module) { module_ = module; }
  HRESULT GetClassObject(REFCLSID clsid, REFIID riid, void** ppv) const;
  // S_OK only when no object is alive and no factory is locked.
  HRESULT CanUnloadNow() const;
  // Stops at the first class that fails.
  HRESULT RegisterServer() const;
  // Unregisters every class; the last failure is the result.
  HRESULT UnregisterServer() const;

private:
  std::vector<ServerClass> classes_;
  LiveObjects live_;
  HMODULE module_ = nullptr;
};

}  // namespace win::com

// The five exports of a server, forwarded to its module object.
#define WIN_COM_SERVER_EXPORTS(module)                                                 \
  extern "C" {                                                                         \
  BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)                        \
  {                                                                                    \
    if (reason == DLL_PROCESS_ATTACH)                                                  \
      (module).Attach(instance);                                                       \
    return TRUE;                                                                       \
  }                                                                                    \
  HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv)  \
  {                                                                                    \
    return (module).GetClassObject(rclsid, riid, ppv);                                 \
  }                                                                                    \
  HRESULT STDAPICALLTYPE DllCanUnloadNow() { return (module).CanUnloadNow(); }         \
  HRESULT STDAPICALLTYPE DllRegisterServer() { return (module).RegisterServer(); }     \
  HRESULT STDAPICALLTYPE DllUnregisterServer() { return (module).UnregisterServer(); } \
  }
