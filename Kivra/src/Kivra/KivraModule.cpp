/*
 * Joins the extension's DLL to the system: loading and unloading, handing out class objects, and
 * registration. DllMain stores the module handle first; the activation context and the
 * registration data are built from it later. Class requests go to _AtlModule through the object
 * map, while theApp carries the MFC side. The registration exports turn exceptions into a result
 * code and keep the text in m_LastError for DllGetLastError.
 */
#include "KivraModule.h"

#include <exception>

#include "Kivra/KivraRegistration.h"
#include "Kivra/KivraShellExt.h"
#include "Kivra/impl/PreviewPane.h"
#include "common/win/RegistryException.h"
#include "win/actctx.h"
#include "win/commctrl.h"

namespace {

HMODULE s_Module = nullptr;

BEGIN_OBJECT_MAP(s_ObjectMap)
OBJECT_ENTRY(CLSID_KivraShellExt, CKivraShellExt)
END_OBJECT_MAP()

KivraRegistration makeRegistration()
{
  return KivraRegistration({CKivraModule::getClassId(), CKivraModule::getAppId(), CKivraModule::getProjectName(),
                            CKivraModule::getClassName(), CKivraModule::getVersion(), CKivraModule::getDescription(),
                            s_Module});
}

}  // namespace

CKivraModule _AtlModule;
CKivraApp theApp;

ATL::_ATL_OBJMAP_ENTRY* CKivraModule::GetObjectMap() { return s_ObjectMap; }

HMODULE kivraModuleHandle() { return s_Module; }

// Created once, at the first call, and kept. A failure is kept too, as INVALID_HANDLE_VALUE, which
// callers must test for.
HANDLE kivraActivationContext()
{
  static const HANDLE context = [] {
    ACTCTXW description = {};
    description.cbSize = sizeof description;
    description.dwFlags = ACTCTX_FLAG_HMODULE_VALID | ACTCTX_FLAG_RESOURCE_NAME_VALID;
    description.hModule = s_Module;
    description.lpResourceName = MAKEINTRESOURCEW(2);
    return CreateActCtxW(&description);
  }();
  return context;
}

BOOL CKivraApp::InitInstance()
{
  // Registers the link control's window class, which must exist before a window with such a
  // control is created.
  INITCOMMONCONTROLSEX controls = {sizeof(INITCOMMONCONTROLSEX), ICC_LINK_CLASS};
  InitCommonControlsEx(&controls);
  return CWinApp::InitInstance();
}

extern "C" BOOL WINAPI DllMain(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID)
{
  if (fdwReason == DLL_PROCESS_ATTACH) {
    s_Module = reinterpret_cast<HMODULE>(hinstDLL);
    return AfxInitDllApp(&theApp, hinstDLL);
  }
  if (fdwReason == DLL_PROCESS_DETACH) {
    // Windows does not remove a DLL's window classes when it unloads, so the class is unregistered
    // here.
    unregisterPreviewPaneClass();
    AfxTermDllApp(&theApp);
  }
  return TRUE;
}

// Unloading is allowed only when MFC agrees, no ATL lock is held and the page count is 0.
STDAPI DllCanUnloadNow()
{
  if (AfxDllCanUnloadNow() != S_OK)
    return S_FALSE;
  return _AtlModule.GetLockCount() == 0 && __atomic_load_n(&_AtlModule.m_PageCount, __ATOMIC_SEQ_CST) == 0 ? S_OK
                                                                                                           : S_FALSE;
}

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv)
{
  return _AtlModule.DllGetClassObject(rclsid, riid, ppv);
}

// The pointer leads into m_LastError and holds only until the next registration call changes that
// string.
extern "C" __attribute__((visibility("default"))) const char* DllGetLastError()
{
  return _AtlModule.m_LastError.c_str();
}

STDAPI DllRegisterServer()
{
  _AtlModule.m_LastError.clear();
  try {
    makeRegistration().registerServer();
  } catch (const std::exception& e) {
    _AtlModule.m_LastError = e.what();
    return S_FALSE;
  }
  try {
    // A failed icon backup does not fail the registration: the result stays S_OK and only the text
    // tells of it.
    KivraRegistration::backupTraceFileIcon();
  } catch (const Quendor::Windows::RegistryException& e) {
    _AtlModule.m_LastError = e.what();
  }
  return S_OK;
}

STDAPI DllUnregisterServer()
{
  _AtlModule.m_LastError.clear();
  try {
    // Undoes the registration steps in reverse order; a later error replaces the text of this one.
    KivraRegistration::restoreTraceFileIcon();
  } catch (const Quendor::Windows::RegistryException& e) {
    _AtlModule.m_LastError = e.what();
  }
  try {
    makeRegistration().unregisterServer();
  } catch (const std::exception& e) {
    _AtlModule.m_LastError = e.what();
    return S_FALSE;
  }
  return S_OK;
}
