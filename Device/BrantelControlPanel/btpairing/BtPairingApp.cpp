// btpairing: pairs the instrument with Bluetooth devices.
#include <afxwin.h>

#include "PairingDlg.h"
#include "panelframe/PanelFrame.h"
#include "toolcli/WindowedCommandLine.h"

namespace {

const toolcli::ToolInfo kTool{"btpairing", "", "Pairs the instrument with Bluetooth devices.", {}, "btpairing", 0, 0,
                              "no operand"};

}  // namespace

class CBtPairingApp : public CWinApp {
public:
  CBtPairingApp() : CWinApp(u"btpairing") {}

  BOOL InitInstance() override
  {
    // Help, the version and a wrong command line are answered before any window opens.
    toolcli::EndWhenAnswered(kTool, m_lpCmdLine);
    SetRegistryKey(u"BT_Pairing");
    CPairingDlg dialog;
    RequireResourceLibrary();
    m_pMainWnd = &dialog;
    dialog.DoModal();
    m_pMainWnd = nullptr;
    return FALSE;
  }
};

CBtPairingApp theApp;
