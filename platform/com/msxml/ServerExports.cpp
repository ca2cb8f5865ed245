// The server's exports: the class factory of the DOM document,
// self-registration and unloading.
#include "DomObjects.h"
#include "win/ComRegistration.h"
#include "win/ServerFactory.h"
#include "win/module.h"

namespace {

const win::com::ServerRegistration kRegistration = {CLSID_DOMDocument60, u"XML DOM Document 6.0",
                                                    u"Msxml2.DOMDocument.6.0", nullptr, u"Both"};

HMODULE g_module = nullptr;

win::com::ServerFactory g_factory([]() -> IUnknown* { return msxml::NewDocument(); });

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
  if (reason == DLL_PROCESS_ATTACH)
    g_module = instance;
  return TRUE;
}

HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv)
{
  if (!ppv)
    return E_POINTER;
  *ppv = nullptr;
  if (!IsEqualCLSID(rclsid, CLSID_DOMDocument60))
    return CLASS_E_CLASSNOTAVAILABLE;
  return g_factory.QueryInterface(riid, ppv);
}

HRESULT STDAPICALLTYPE DllCanUnloadNow()
{
  return msxml::LiveObjects() == 0 && g_factory.Locks() == 0 ? S_OK : S_FALSE;
}

HRESULT STDAPICALLTYPE DllRegisterServer() { return win::com::RegisterInprocServer(kRegistration, g_module); }

HRESULT STDAPICALLTYPE DllUnregisterServer() { return win::com::UnregisterInprocServer(kRegistration); }

}  // extern "C"
