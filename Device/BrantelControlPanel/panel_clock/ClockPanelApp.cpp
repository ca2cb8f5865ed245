// panel_clock: the instrument's date, time and time zone. Runs only while
// neither another copy nor panel_pen runs.
#include <afxwin.h>

#include "ClockPanelDlg.h"
#include "panelframe/PanelFrame.h"
#include "toolcli/WindowedCommandLine.h"
#include "win/commctrl.h"

namespace {

const toolcli::ToolInfo kTool{"panel_clock", "", "The instrument's date, time and time zone.", {}, "panel_clock", 0, 0,
                              "no operand"};

}  // namespace

class CClockPanelApp : public CWinApp {
public:
  CClockPanelApp() : CWinApp(u"panel_clock") {}

  BOOL InitInstance() override
  {
    // Help, the version and a wrong command line are answered before any window opens.
    toolcli::EndWhenAnswered(kTool, m_lpCmdLine);
    if (!instance_.TryAcquire())
      return FALSE;
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_DATE_CLASSES};
    InitCommonControlsEx(&controls);
    CClockPanelDlg dialog;
    RequireResourceLibrary();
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

CClockPanelApp theApp;
