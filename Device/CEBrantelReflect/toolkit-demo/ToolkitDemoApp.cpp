// The toolkit demonstration program of the instrument: loads the language
// library beside it and runs the demonstration dialog full screen.
#include <afxwin.h>

#include <optional>

#include "AppConfig.h"
#include "ApplicationMembers.h"
#include "CEMorvikReflectConfig.h"
#include "CEMorvikReflectDoc.h"
#include "DemoDialog.h"
#include "OtdrDevice.h"
#include "toolcli/WindowedCommandLine.h"
#include "win/module.h"

namespace {

// The demo's instrument: an identification and a pulse width to show.
int32_t DemoService(int32_t code, void*, void* out)
{
  if (out == nullptr)
    return -1;
  auto* text = static_cast<const char**>(out);
  if (code == 715)
    *text = "OR-720+042+SM-1.55+10001";
  else if (code == 702)
    *text = "100 ns";
  else
    return -1;
  return 0;
}

void CreateSettingsKey()
{
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\ZRV", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) ==
      ERROR_SUCCESS)
    RegCloseKey(key);
}

}  // namespace

namespace {

const toolcli::ToolInfo kTool{
    "toolkit-demo", "", "The instrument toolkit's demonstration dialog, full screen.", {}, "toolkit-demo", 0, 0,
    "no operand"};

}  // namespace

class CToolkitDemoApp : public CWinApp {
public:
  CToolkitDemoApp() : CWinApp(u"toolkit-demo") {}

  BOOL InitInstance() override
  {
    // Help, the version and a wrong command line are answered before any window opens.
    toolcli::EndWhenAnswered(kTool, m_lpCmdLine);
    HMODULE language = LoadLibraryW(u"uistrings_ru.dll");
    if (language == nullptr)
      return FALSE;
    AfxSetResourceHandle(language);
    CreateSettingsKey();
    CAppConfig store(u"Software\\ZRV");
    CCEMorvikReflectConfig config(store);
    CCEMorvikReflectDoc document;
    OtdrDevice device(&DemoService);
    SetApplicationMembers(&config, nullptr);
    SetApplicationDocument(&document);
    SetApplicationOtdrDevice(&device);
    {
      CDemoDialog dialog;
      m_pMainWnd = &dialog;
      exitCode_ = static_cast<int>(dialog.DoModal());
      m_pMainWnd = nullptr;
    }
    SetApplicationOtdrDevice(nullptr);
    SetApplicationDocument(nullptr);
    SetApplicationMembers(nullptr, nullptr);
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
