// The server module: the ATL module with its object map, the library's
// MFC application object, the page counter and the last-error text of the
// registration exports.
#pragma once

#include <atl/atlbase.h>

#include <string>

#include <afxwin.h>

class CKivraModule : public ATL::CAtlDllModuleT<CKivraModule> {
public:
  static ATL::_ATL_OBJMAP_ENTRY* GetObjectMap();

  static const char16_t* getClassId() { return u"{8309DE88-AA90-496D-A213-7E6967F50AAA}"; }
  static const char16_t* getAppId() { return u"{3015C0C1-27C2-41AB-8B0A-3C74306A957D}"; }
  static const char16_t* getProjectName() { return u"Kivra"; }
  static const char16_t* getClassName() { return u"KivraShellExt"; }
  static const char16_t* getVersion() { return u"1"; }
  static const char16_t* getDescription() { return u"Kivra Shell Extension"; }

  // Raised by the property sheet for every live page of the extension.
  UINT m_PageCount = 0;
  std::string m_LastError;
};

class CKivraApp : public CWinApp {
public:
  CKivraApp() : CWinApp(nullptr) {}
  BOOL InitInstance() override;
};

extern CKivraModule _AtlModule;

// The library's own module handle.
HMODULE kivraModuleHandle();
// The library's activation context (its manifest, resource 2: common
// controls version 6), made on first use and kept for the process.
HANDLE kivraActivationContext();
