// panel_pen: the stylus double tap and the touch-screen calibration. Runs
// only while neither another copy nor panel_clock runs.
#include <afxwin.h>

#include "PanelFrame.h"
#include "StylusPanelDlg.h"

class CStylusPanelApp : public CWinApp {
public:
  CStylusPanelApp() : CWinApp(u"panel_pen") {}

  BOOL InitInstance() override
  {
    if (!instance_.TryAcquire())
      return FALSE;
    RequireResourceLibrary();
    CStylusPanelDlg dialog;
    m_pMainWnd = &dialog;
    dialog.DoModal();
    m_pMainWnd = nullptr;
    return FALSE;
  }

  int ExitInstance() override
  {
    instance_.Release();
    return CWinApp::ExitInstance();
  }

private:
  CPanelSingleInstance instance_;
};

CStylusPanelApp theApp;
