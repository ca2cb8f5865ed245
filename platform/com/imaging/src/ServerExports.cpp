// The imaging library's exports: the class factory of ImagingFactory,
// self-registration and unloading.
#include "win/ComRegistration.h"
#include "win/ServerFactory.h"
#include "win/imaging.h"
#include "win/module.h"

namespace {

const win::com::ServerRegistration kRegistration = {CLSID_ImagingFactory, u"Imaging factory", u"ImagingFactory.1",
                                                    u"ImagingFactory", u"Both"};

HMODULE g_module = nullptr;

win::com::ServerFactory g_factory([]() -> IUnknown* { return CreateImagingFactoryObject(); });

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
  if (!IsEqualCLSID(rclsid, CLSID_ImagingFactory))
    return CLASS_E_CLASSNOTAVAILABLE;
  return g_factory.QueryInterface(riid, ppv);
}

// The objects hold no module lock: the library stays while the process runs.
HRESULT STDAPICALLTYPE DllCanUnloadNow() { return S_FALSE; }

HRESULT STDAPICALLTYPE DllRegisterServer() { return win::com::RegisterInprocServer(kRegistration, g_module); }

HRESULT STDAPICALLTYPE DllUnregisterServer() { return win::com::UnregisterInprocServer(kRegistration); }

}  // extern "C"
