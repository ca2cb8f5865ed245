// The server's exports: the class factory of "Excel.Application",
// self-registration and unloading.
#include <atomic>

#include "SpreadsheetObjects.h"
#include "win/ComRegistration.h"
#include "win/ServerFactory.h"
#include "win/module.h"

namespace {

// The stand-in's own class identifier.
constexpr CLSID kApplicationClsid = {0x3B9C8F2E, 0x6D41, 0x4E7A, {0x9C, 0x05, 0x2F, 0x1B, 0x8A, 0x7D, 0x6E, 0x41}};

const win::com::ServerRegistration kRegistration = {kApplicationClsid, u"Spreadsheet application",
                                                    u"Excel.Application.1", u"Excel.Application", u"Apartment"};

HMODULE g_module = nullptr;

win::com::ServerFactory g_factory([]() -> IUnknown* { return spreadsheet::NewApplication(); });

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
  if (!IsEqualCLSID(rclsid, kApplicationClsid))
    return CLASS_E_CLASSNOTAVAILABLE;
  return g_factory.QueryInterface(riid, ppv);
}

HRESULT STDAPICALLTYPE DllCanUnloadNow()
{
  return spreadsheet::LiveObjects() == 0 && g_factory.Locks() == 0 ? S_OK : S_FALSE;
}

HRESULT STDAPICALLTYPE DllRegisterServer() { return win::com::RegisterInprocServer(kRegistration, g_module); }

HRESULT STDAPICALLTYPE DllUnregisterServer() { return win::com::UnregisterInprocServer(kRegistration); }

}  // extern "C"
