// panel_display: when the display back-light switches off, and its level.
#include <afxwin.h>

#include "DisplayPanelDlg.h"
#include "PanelFrame.h"

class CDisplayPanelApp : public CWinApp {
public:
  CDisplayPanelApp() : CWinApp(u"panel_display") {}

  BOOL InitInstance() override
  {
    CDisplayPanelDlg dialog;
    RequireResourceLibrary();
    m_pMainWnd = &dialog;
    dialog.DoModal();
    m_pMainWnd = nullptr;
    return FALSE;
  }
};

CDisplayPanelApp theApp;
