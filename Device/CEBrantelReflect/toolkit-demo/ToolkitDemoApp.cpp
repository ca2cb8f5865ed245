// The toolkit demonstration program of the instrument: loads the language
// library beside it and runs the demonstration dialog full screen.
#include <afxwin.h>

#include <optional>

#include "DemoDialog.h"
#include "DemoProgramStart.h"
#include "appcore/ApplicationContext.h"
#include "appcore/OtdrDevice.h"
#include "toolcli/WindowedCommandLine.h"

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
    CDemoProgramStart start;
    if (!start.Ready())
      return FALSE;
    OtdrDevice device(&DemoService);
    start.Context().SetApplicationOtdrDevice(&device);
    {
      CDemoDialog dialog(start.Document());
      exitCode_ = CDemoProgramStart::RunMainDialog(*this, dialog);
    }
    start.Context().SetApplicationOtdrDevice(nullptr);
    return FALSE;
  }

  int ExitInstance() override
  {
    CWinApp::ExitInstance();
    return exitCode_;
  }

private:
  int exitCode_ = 2;
};

CToolkitDemoApp theApp;
