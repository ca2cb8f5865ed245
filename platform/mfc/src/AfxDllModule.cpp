/*
 * Starts and ends a DLL's application object, and keeps an atomic count of locks that must reach
 * zero before the DLL reports itself unloadable.
 */
#include "mfc/AfxDllModule.h"

#include <atomic>

namespace {

std::atomic<long> g_oleLocks{0};

}  // namespace

BOOL AfxInitDllApp(CWinApp* app, HINSTANCE dll)
{
  if (!app)
    return FALSE;
  app->m_hInstance = dll;
  return app->InitInstance();
}

void AfxTermDllApp(CWinApp* app)
{
  if (app)
    app->ExitInstance();
}

void AfxOleLockApp() { ++g_oleLocks; }
void AfxOleUnlockApp() { --g_oleLocks; }
HRESULT AfxDllCanUnloadNow() { return g_oleLocks.load() == 0 ? S_OK : S_FALSE; }
