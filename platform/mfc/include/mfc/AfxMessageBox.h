// Message boxes of the application: owned by its main window (or the active
// window), titled with its name (CWinApp::DoMessageBox). Returns the id of
// the button chosen. Tests answer them with standin/MessageBoxScript.h.
#pragma once

#include "win/user.h"

int AfxMessageBox(LPCTSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
// The text is the string resource nIDPrompt of the resource module.
int AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK, UINT nIDHelp = static_cast<UINT>(-1));
