// thermo-ui: the desktop program's temperature monitoring on its own, so a
// user can try it before the main window has it.
//   thermo-ui [--config FOLDER] [--thresholds | --automation | --statistics FOLDER] [TRACE.sor]
// FOLDER is a Windows path; --config keeps Thermo.ini and ref_user.ini there
// instead of the program's etc_gui.
#include <windows.h>

#include <string>

#include "TfrmThermoUi.h"
#include "toolcli/WindowedCommandLine.h"
#include "vcl/AnsiString.h"
#include "vcl/FormatSettings.h"
#include "vcl/TApplication.h"

namespace {

const toolcli::ToolInfo kTool{
    "thermo-ui",
    "[--config FOLDER] [--thresholds | --automation | --statistics FOLDER] [TRACE.sor]",
    "The desktop program's temperature monitoring on its own, on a temperature trace.",
    {{"--config", "FOLDER", "keep Thermo.ini and ref_user.ini there (a Windows path) instead of etc_gui"},
     {"--thresholds", nullptr, "start with the thresholds form"},
     {"--automation", nullptr, "start with the set-up of the repeated measurement"},
     {"--statistics", "FOLDER", "start with the statistics of the saved traces in FOLDER (a Windows path)"}},
    "thermo-ui --config C:\\thermo link_thermo.sor",
    0,
    1,
    "TRACE.sor"};

}  // namespace

extern "C" int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR commandLine, int)
{
  toolcli::WindowedCommandLine args(kTool, commandLine);
  toolcli::ToolCommandLine& line = args.Line();
  if (line.Done())
    return *line.Done();
  ThermoUiOptions& options = TfrmThermoUi::StartOptions();
  options.configFolder = line.Value("--config", options.configFolder);
  for (const auto& given : line.Options()) {
    if (given.spelling == "--thresholds")
      options.start = ThermoUiOptions::Start::Thresholds;
    else if (given.spelling == "--automation")
      options.start = ThermoUiOptions::Start::Automation;
    else if (given.spelling == "--statistics") {
      options.start = ThermoUiOptions::Start::Statistics;
      options.statisticsFolder = given.value;
    }
  }
  if (!line.Operands().empty())
    options.trace = line.Operands()[0];
  // The monitoring's numbers are printed with a point.
  vcl::DecimalSeparator = u'.';
  vcl::Application->Initialize();
  vcl::Application->SetTitle(u"thermo-ui");
  TfrmThermoUi* form = nullptr;
  vcl::Application->CreateForm(form);
  vcl::Application->Run();
  return 0;
}
