// panel_display: when the display back-light switches off, and its level.
#include <afxwin.h>

#include "DisplayPanelDlg.h"
#include "panelframe/PanelFrame.h"
#include "toolcli/WindowedCommandLine.h"

namespace {

const toolcli::ToolInfo kTool{
    "panel_display", "", "When the display back-light switches off, and its level.", {}, "panel_display", 0, 0,
    "no operand"};

}  // namespace

class CDisplayPanelApp : public CWinApp {
public:
  CDisplayPanelApp() : CWinApp(u"panel_display") {}

  BOOL InitInstance() override
  {
    // Help, the version and a wrong command line are answered before any window opens.
    toolcli::EndWhenAnswered(kTool, m_lpCmdLine);
    CDisplayPanelDlg dialog;
    RequireResourceLibrary();
    m_pMainWnd = &dialog;
    dialog.DoModal();
    m_pMainWnd = nullptr;
    return FALSE;
  }
};

CDisplayPanelApp theApp;
