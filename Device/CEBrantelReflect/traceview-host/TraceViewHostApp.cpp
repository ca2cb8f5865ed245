// The host of the trace view panels on the instrument's screen: loads the
// language library beside it, opens one analysed trace of a simulated link
// and shows the panels full screen. "--invert" shows the dark background;
// "--plot" shows the trace plot instead, "--four" with four traces.
#include <afxwin.h>

#include <optional>

#include <windows.h>
#include "PanelsHostDialog.h"
#include "PlotHostDialog.h"
#include "SampleTrace.h"
#include "appcore/AppColors.h"
#include "appcore/ApplicationMembers.h"
#include "appcore/CEMorvikReflectConfig.h"
#include "appcore/CEMorvikReflectDoc.h"
#include "appcore/MeasurementModuleBinding.h"
#include "appcore/OtdrDeviceManager.h"
#include "appcore/PassFailThresholdsContainer.h"
#include "appcore/SchemePens.h"
#include "devui/AppConfig.h"
#include "devui/Logging.h"
#include "sor/TLenUnit.h"
#include "toolcli/WindowedCommandLine.h"
#include "toolkit-demo/DemoProgramStart.h"
#include "utility/TLogFile.h"
#include "win/module.h"

namespace {

TLenUnit lenUnit;

// Limits that let the splices pass and fail the connectors.
constexpr const char kPassFailSets[] = "[default]\nloss=0.5\nreflectance=-45\nattenuation_1550=0.3\n";
constexpr const char16_t kPassFailPath[] = u"\\panels_pass_fail.ini";

bool WritePassFailSets()
{
  HANDLE file = CreateFileW(kPassFailPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return false;
  DWORD written = 0;
  const BOOL ok = WriteFile(file, kPassFailSets, sizeof(kPassFailSets) - 1, &written, nullptr);
  CloseHandle(file);
  return ok != FALSE;
}

}  // namespace

TLenUnit* HostLenUnit() { return &lenUnit; }

namespace {

const toolcli::ToolInfo kTool{"traceview-host",
                              "[--invert] [--plot [--four]]",
                              "Shows the trace view panels of one analysed trace of a simulated link full screen.",
                              {{"--invert", nullptr, "the dark background"},
                               {"--plot", nullptr, "the trace plot instead of the panels"},
                               {"--four", nullptr, "four traces instead of one"}},
                              "traceview-host --plot --four",
                              0,
                              0,
                              "no operand"};

}  // namespace

class CTraceViewHostApp : public CWinApp {
public:
  CTraceViewHostApp() : CWinApp(u"traceview-host") {}

  BOOL InitInstance() override
  {
    toolcli::WindowedCommandLine args(kTool, m_lpCmdLine);
    // Help, the version and a wrong command line are answered before any window opens.
    args.EndWhenAnswered();
    CDemoProgramStart start;
    if (!start.Ready())
      return FALSE;
    CCEMorvikReflectConfig& config = start.Config();
    CCEMorvikReflectDoc& document = start.Document();
    config.SetInvertBackground(args.Line().Has("--invert"));
    PassFailThresholdsContainer passFail;
    if (WritePassFailSets())
      passFail.ReadFromDisk(kPassFailPath);
    start.SetPassFail(&passFail);
    const bool plotScreen = args.Line().Has("--plot");
    const int traces = args.Line().Has("--four") ? 4 : 1;
    static const char16_t* const kNames[] = {u"\\Hard Disk\\Data\\panels-8km.sor", u"\\Hard Disk\\Data\\route-1310.sor",
                                             u"\\Hard Disk\\Data\\route-1625.sor",
                                             u"\\Hard Disk\\Data\\route-plain.sor"};
    for (int i = traces - 1; i >= 0; --i) {
      auto ref = std::make_unique<CRef>(CString(kNames[i]));
      ref->Data = MakeSampleTraceOf(i);
      ref->eventsViewFactory = std::make_unique<CEventsViewFactory>(*ref->Data, config, passFail);
      document.refsList.AppendRef(ref);
    }
    if (plotScreen) {
      RunPlotScreen(document, config.GetInvertBackground());
    } else {
      CPanelsHostDialog dialog(document);
      exitCode_ = CDemoProgramStart::RunMainDialog(*this, dialog);
    }
    while (document.refsList.GetRefCount() > 0)
      document.refsList.DeleteRef(0);
    start.SetPassFail(nullptr);
    return FALSE;
  }

  int ExitInstance() override
  {
    CWinApp::ExitInstance();
    return exitCode_;
  }

private:
  // The plot needs what the application gives it: pens, the length unit,
  // the log and a measurer (idle) to ask whether a run is on.
  void RunPlotScreen(CCEMorvikReflectDoc& document, bool inverted)
  {
    CAppColors colours(this);
    colours.Load(inverted);
    SchemePens pens(colours);
    SetApplicationSchemePens(&pens);
    LenUnit = &lenUnit;
    TLogFile log("\\Hard Disk\\Software\\reflect\\traceview-host.log", true, 0);
    LogFile = &log;
    MeasurementModuleBinding binding("\\Hard Disk\\Software\\reflect\\");
    ModuleDll = &binding;
    OtdrDeviceManager manager("\\Hard Disk\\Software\\reflect\\", document);
    manager.CreateMeasurer();
    SetApplicationDeviceManager(&manager);
    {
      CPlotHostDialog dialog(document);
      exitCode_ = CDemoProgramStart::RunMainDialog(*this, dialog);
    }
    SetApplicationDeviceManager(nullptr);
    ModuleDll = nullptr;
    LogFile = nullptr;
    LenUnit = nullptr;
    SetApplicationSchemePens(nullptr);
  }

  int exitCode_ = 2;
};

CTraceViewHostApp theApp;
