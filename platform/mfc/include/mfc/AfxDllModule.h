// A regular library's own application object: its InitInstance runs when
// the library is loaded and its ExitInstance when it goes (the library's
// DllMain calls these), and MFC's answer to whether the library may unload.
//
// Module states are not modelled: the library's application object does
// not replace the program's (a program without one sees it as AfxGetApp),
// and the resource handle stays the program's, so the library names its own
// module where it loads resources.
#pragma once

#include "mfc/CWinApp.h"

// Sets the object's instance handle and runs InitInstance; its answer.
BOOL AfxInitDllApp(CWinApp* app, HINSTANCE dll);
// Runs ExitInstance.
void AfxTermDllApp(CWinApp* app);

// Locks that MFC's own objects of a library hold (OLE objects, pages).
void AfxOleLockApp();
void AfxOleUnlockApp();
// S_OK while no such lock is held, else S_FALSE.
HRESULT AfxDllCanUnloadNow();
