// refview FILE.sor: one trace in a trace view box. I/O zoom in and out
// (with Shift vertically), A the whole trace, H/L scroll, R the next marker
// regime, E the next event, M moves the middle marker, arrows move markers;
// markers are dragged, left and right presses place markers 1 and 3, an
// Alt drag zooms to a band and an Alt right drag pans.
#include <windows.h>

#include <vcl.h>

#include "TfrmRefView.h"
#include "toolcli/WindowedCommandLine.h"

namespace {

const toolcli::ToolInfo kTool{
    "refview",
    "FILE.sor",
    "Shows one trace in a trace view box. I/O zoom in and out (with Shift vertically), A the\n"
    "whole trace, H/L scroll, R the next marker regime, E the next event, M moves the middle\n"
    "marker, arrows move markers.",
    {},
    "refview link.sor",
    1,
    1,
    "FILE.sor"};

}  // namespace

extern "C" int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR commandLine, int)
{
  toolcli::WindowedCommandLine args(kTool, commandLine);
  if (args.Line().Done())
    return *args.Line().Done();
  Application->Initialize();
  Application->SetTitle(u"Trace view");
  const UnicodeString file(args.Line().Operands()[0].c_str());
  auto* form = new TfrmRefView(Application, file);
  form->Show();
  Application->Run();
  return 0;
}
