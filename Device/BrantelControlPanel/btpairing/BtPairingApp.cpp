// btpairing: pairs the instrument with Bluetooth devices.
#include <afxwin.h>

#include "PairingDlg.h"
#include "PanelFrame.h"

class CBtPairingApp : public CWinApp {
public:
  CBtPairingApp() : CWinApp(u"btpairing") {}

  BOOL InitInstance() override
  {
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
