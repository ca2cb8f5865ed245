// refview FILE.sor: one trace in a trace view box. I/O zoom in and out
// (with Shift vertically), A the whole trace, H/L scroll, R the next marker
// regime, E the next event, M moves the middle marker, arrows move markers;
// markers are dragged, left and right presses place markers 1 and 3, an
// Alt drag zooms to a band and an Alt right drag pans.
#include <windows.h>

#include <vcl.h>

#include "TfrmRefView.h"

namespace {

// The one argument, without the quotes a start puts around it.
UnicodeString FileArgument(LPWSTR commandLine)
{
  UnicodeString arg = Trim(UnicodeString(commandLine ? commandLine : u""));
  if (arg.Length() >= 2 && arg[1] == u'"' && arg[arg.Length()] == u'"')
    arg = arg.SubString(2, arg.Length() - 2);
  return arg;
}

}  // namespace

extern "C" int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR commandLine, int)
{
  Application->Initialize();
  Application->SetTitle(u"Trace view");
  const UnicodeString file = FileArgument(commandLine);
  auto* form = new TfrmRefView(Application, file);
  form->Show();
  Application->Run();
  return 0;
}
