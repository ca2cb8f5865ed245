// The toolkit demonstration program of the instrument: loads the language
// library beside it and runs the demonstration dialog full screen.
#include <afxwin.h>

#include "DemoDialog.h"
#include "win/module.h"

class CToolkitDemoApp : public CWinApp {
public:
  CToolkitDemoApp() : CWinApp(u"toolkit-demo") {}

  BOOL InitInstance() override
  {
    HMODULE language = LoadLibraryW(u"uistrings_ru.dll");
    if (language == nullptr)
      return FALSE;
    AfxSetResourceHandle(language);
    {
      CDemoDialog dialog;
      m_pMainWnd = &dialog;
      exitCode_ = static_cast<int>(dialog.DoModal());
      m_pMainWnd = nullptr;
    }
    AfxSetResourceHandle(nullptr);
    FreeLibrary(language);
    return FALSE;
  }

  int ExitInstance() override
  {
    CWinApp::ExitInstance();
    return exitCode_ == IDOK ? 0 : 2;
  }

private:
  int exitCode_ = 0;
};

CToolkitDemoApp theApp;
