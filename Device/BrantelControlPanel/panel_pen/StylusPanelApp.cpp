// panel_pen: the stylus double tap and the touch-screen calibration. Runs
// only while neither another copy nor panel_clock runs.
#include <afxwin.h>

#include "StylusPanelDlg.h"
#include "panelframe/PanelFrame.h"
#include "toolcli/WindowedCommandLine.h"

namespace {

const toolcli::ToolInfo kTool{
    "panel_pen", "", "The stylus double tap and the touch-screen calibration.", {}, "panel_pen", 0, 0, "no operand"};

}  // namespace

class CStylusPanelApp : public CWinApp {
public:
  CStylusPanelApp() : CWinApp(u"panel_pen") {}

  BOOL InitInstance() override
  {
    // Help, the version and a wrong command line are answered before any window opens.
    toolcli::EndWhenAnswered(kTool, m_lpCmdLine);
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
