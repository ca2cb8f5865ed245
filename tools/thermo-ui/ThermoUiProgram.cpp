// thermo-ui: the desktop program's temperature monitoring on its own, so a
// user can try it before the main window has it.
//   thermo-ui [--config FOLDER] [--thresholds | --automation | --statistics FOLDER] [TRACE.sor]
// FOLDER is a Windows path; --config keeps Thermo.ini and ref_user.ini there
// instead of the program's etc_gui.
#include <windows.h>

#include <string>
#include <vector>

#include "TfrmThermoUi.h"
#include "vcl/AnsiString.h"
#include "vcl/FormatSettings.h"
#include "vcl/TApplication.h"

namespace {

std::vector<std::string> SplitCommandLine(const char16_t* line)
{
  std::vector<std::string> out;
  std::u16string cur;
  bool quoted = false, any = false;
  for (const char16_t* c = line; c && *c; ++c) {
    if (*c == u'"') {
      quoted = !quoted;
      any = true;
    } else if ((*c == u' ' || *c == u'\t') && !quoted) {
      if (any || !cur.empty())
        out.push_back(vcl::AnsiString(vcl::UnicodeString(cur)).c_str());
      cur.clear();
      any = false;
    } else {
      cur += *c;
    }
  }
  if (any || !cur.empty())
    out.push_back(vcl::AnsiString(vcl::UnicodeString(cur)).c_str());
  return out;
}

}  // namespace

extern "C" int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR commandLine, int)
{
  ThermoUiOptions& options = TfrmThermoUi::StartOptions();
  const std::vector<std::string> args = SplitCommandLine(commandLine);
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--config" && i + 1 < args.size())
      options.configFolder = args[++i];
    else if (args[i] == "--thresholds")
      options.start = ThermoUiOptions::Start::Thresholds;
    else if (args[i] == "--automation")
      options.start = ThermoUiOptions::Start::Automation;
    else if (args[i] == "--statistics" && i + 1 < args.size()) {
      options.start = ThermoUiOptions::Start::Statistics;
      options.statisticsFolder = args[++i];
    } else
      options.trace = args[i];
  }
  // The monitoring's numbers are printed with a point.
  vcl::DecimalSeparator = u'.';
  vcl::Application->Initialize();
  vcl::Application->SetTitle(u"thermo-ui");
  TfrmThermoUi* form = nullptr;
  vcl::Application->CreateForm(form);
  vcl::Application->Run();
  return 0;
}
