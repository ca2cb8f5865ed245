// panel_keys: the keyboard's auto-repeat and key click.
#include <afxwin.h>

#include "KeyboardPanelDlg.h"
#include "PanelFrame.h"

class CKeyboardPanelApp : public CWinApp {
public:
  CKeyboardPanelApp() : CWinApp(u"panel_keys") {}

  BOOL InitInstance() override
  {
    CKeyboardPanelDlg dialog;
    RequireResourceLibrary();
    m_pMainWnd = &dialog;
    dialog.DoModal();
    m_pMainWnd = nullptr;
    return FALSE;
  }
};

CKeyboardPanelApp theApp;
