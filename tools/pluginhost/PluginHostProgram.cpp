// The plug-in host's start.
#include <windows.h>

#include "TfrmPluginHost.h"
#include "toolcli/WindowedCommandLine.h"
#include "vcl/TApplication.h"

namespace {

const toolcli::ToolInfo kTool{"pluginhost",
                              "",
                              "A desktop host for the plug-ins of the program folder's plugins/: a menu entry per\n"
                              "plug-in, and every notification printed with the share file it names.",
                              {},
                              "pluginhost",
                              0,
                              0,
                              "no operand"};

}  // namespace

extern "C" int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR commandLine, int)
{
  toolcli::WindowedCommandLine args(kTool, commandLine);
  // When the command line settles the run by itself, the program ends here with that exit code,
  // before the application or a window is set up.
  if (args.Line().Done())
    return *args.Line().Done();
  vcl::Application->Initialize();
  vcl::Application->SetTitle(u"Plug-in host");
  TfrmPluginHost* form = nullptr;
  // The form's constructor loads the plug-ins, so their menu entries and report lines exist before
  // Run starts to handle messages.
  vcl::Application->CreateForm(form);
  vcl::Application->Run();
  return 0;
}
