/*
 * Shows a message through the application object's DoMessageBox when there is one, otherwise
 * directly.
 */
#include "mfc/AfxMessageBox.h"

#include "mfc/CString.h"
#include "mfc/CWinApp.h"

int AfxMessageBox(LPCTSTR lpszText, UINT nType, UINT nIDHelp)
{
  if (CWinApp* app = AfxGetApp())
    return app->DoMessageBox(lpszText, nType, nIDHelp);
  // Without an application object: a box of the active window.
  HWND owner = ::GetActiveWindow();
  return ::MessageBoxW(owner, lpszText, u"", nType);
}

int AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp)
{
  CString text;
  text.LoadString(nIDPrompt);
  // A help identifier of -1 means none was given, so the prompt's own identifier is used.
  if (nIDHelp == static_cast<UINT>(-1))
    nIDHelp = nIDPrompt;
  return AfxMessageBox(text, nType, nIDHelp);
}
