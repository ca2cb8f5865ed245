// The OBEX service library's exports: the class factories of the OBEX
// object, the header collection and the property bag, self-registration.
#include "net/obex/ObexObjects.h"
#include "win/ComRegistration.h"
#include "win/ServerFactory.h"
#include "win/module.h"

namespace {

struct ObexClass {
  win::com::ServerRegistration registration;
  win::com::ServerFactory* factory;
};

HMODULE g_module = nullptr;

win::com::ServerFactory g_obexFactory(&net::obex::CreateObexObject);
win::com::ServerFactory g_headersFactory(&net::obex::CreateHeaderCollectionObject);
win::com::ServerFactory g_bagFactory(&net::obex::CreatePropertyBagObject);

const ObexClass kClasses[] = {
    {{CLSID_Obex, u"OBEX service", u"Obex.Obex.1", u"Obex.Obex", u"Both"}, &g_obexFactory},
    {{CLSID_HeaderCollection, u"OBEX header collection", u"Obex.HeaderCollection.1", u"Obex.HeaderCollection", u"Both"},
     &g_headersFactory},
    {{CLSID_PropertyBag, u"OBEX property bag", u"Obex.PropertyBag.1", u"Obex.PropertyBag", u"Both"}, &g_bagFactory},
};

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
  for (const ObexClass& c : kClasses)
    if (IsEqualCLSID(rclsid, c.registration.clsid))
      return c.factory->QueryInterface(riid, ppv);
  return CLASS_E_CLASSNOTAVAILABLE;
}

// The service's threads may outlive an object's last reference: the library
// stays while the process runs.
HRESULT STDAPICALLTYPE DllCanUnloadNow() { return S_FALSE; }

HRESULT STDAPICALLTYPE DllRegisterServer()
{
  for (const ObexClass& c : kClasses) {
    const HRESULT hr = win::com::RegisterInprocServer(c.registration, g_module);
    if (FAILED(hr))
      return hr;
  }
  return S_OK;
}

HRESULT STDAPICALLTYPE DllUnregisterServer()
{
  HRESULT result = S_OK;
  for (const ObexClass& c : kClasses) {
    const HRESULT hr = win::com::UnregisterInprocServer(c.registration);
    if (FAILED(hr))
      result = hr;
  }
  return result;
}

}  // extern "C"
