// The common controls' library as a file of the system folder, for callers
// that take its functions by name: its exports are the window system's
// functions. Loading it registers the controls, as loading the original
// does.
#pragma GCC visibility push(default)
#include "win/commctrl.h"
#include "win/module.h"
#pragma GCC visibility pop

extern "C" {

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID)
{
  if (reason == DLL_PROCESS_ATTACH)
    InitCommonControls();
  return TRUE;
}

HPROPSHEETPAGE WINAPI CreatePropertySheetPageW(LPCPROPSHEETPAGEW page) { return win::user::CreateSheetPage(page); }
BOOL WINAPI DestroyPropertySheetPage(HPROPSHEETPAGE page) { return win::user::DestroySheetPage(page); }
INT_PTR WINAPI PropertySheetW(LPCPROPSHEETHEADERW header) { return win::user::RunPropertySheet(header); }

}  // extern "C"
