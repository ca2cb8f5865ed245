// panel_keys: the keyboard's auto-repeat and key click.
#include <afxwin.h>

#include "KeyboardPanelDlg.h"
#include "panelframe/PanelFrame.h"
#include "toolcli/WindowedCommandLine.h"

namespace {

const toolcli::ToolInfo kTool{"panel_keys", "", "The keyboard's auto-repeat and key click.", {}, "panel_keys", 0, 0,
                              "no operand"};

}  // namespace

class CKeyboardPanelApp : public CWinApp {
public:
  CKeyboardPanelApp() : CWinApp(u"panel_keys") {}

  BOOL InitInstance() override
  {
    // Help, the version and a wrong command line are answered before any window opens.
    toolcli::EndWhenAnswered(kTool, m_lpCmdLine);
    CKeyboardPanelDlg dialog;
    RequireResourceLibrary();
    m_pMainWnd = &dialog;
    dialog.DoModal();
    m_pMainWnd = nullptr;
    return FALSE;
  }
};

CKeyboardPanelApp theApp;
