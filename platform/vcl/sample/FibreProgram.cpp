// The sample form program's start, as a form program of the library starts.
#include <windows.h>

#include "TfrmFibre.h"
#include "toolcli/WindowedCommandLine.h"
#include "vcl/TApplication.h"

namespace {

const toolcli::ToolInfo kTool{"vcl_sample", "", "A fibre form on the VCL-style class library.", {}, "vcl_sample", 0, 0,
                              "no operand"};

}  // namespace

extern "C" int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR commandLine, int)
{
  toolcli::WindowedCommandLine args(kTool, commandLine);
  if (args.Line().Done())
    return *args.Line().Done();
  vcl::Application->Initialize();
  vcl::Application->SetTitle(u"Fibre");
  TfrmFibre* form = nullptr;
  vcl::Application->CreateForm(form);
  vcl::Application->Run();
  return 0;
}
