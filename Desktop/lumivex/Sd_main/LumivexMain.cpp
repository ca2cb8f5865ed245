// The start of lumivex: one instance per user; a later start with
// arguments hands its command line to the running one and ends.
#include <windows.h>

#include <fenv.h>
#include <clocale>

#include <cstdlib>
#include "ForwardedCommandLine.h"
#include "TfrmMain.h"
#include "toolcli/WindowedCommandLine.h"
#include "vcl/FormatSettings.h"
#include "vcl/TApplication.h"

namespace {

// The switches are the main window's (HandleCommandLine), in any case; a
// value is the next argument that is not a switch.
const toolcli::ToolInfo kTool{
    "lumivex",
    "[-n PORT] [-p SPEED] [-s TEXT] [-h TEXT] [-m] [-t] [/AUTO] [FILE]...",
    "The desktop trace viewer and analyser: opens the trace files (.sor) and reports (.pdf)\n"
    "named; a later start hands its command line to the running one.",
    {{"-n", "PORT", "the instrument's network port, kept in etc_gui/reflect.ini; the device is checked"},
     {"-p", "SPEED", "the network port's speed, kept in etc_gui/reflect.ini"},
     {"-s", "TEXT", "a text kept for the session"},
     {"-h", "TEXT", "the main window's caption becomes \"OTDR TEXT\""},
     {"-m", nullptr, "connect the instrument"},
     {"-t", nullptr, "the files behind it are opened as module files"},
     {"/AUTO", nullptr, "connect, measure once (minimised) and end"}},
    "lumivex -m span-a.sor span-b.sor",
    0,
    toolcli::kAnyCount,
    "FILE",
    nullptr,
    false,
    true};

const char16_t SingleInstanceMutexName[] = u"{CD542F65-D2EA-4541-B228-403BB55B6791}";

void SeedRandomGenerator()
{
  // The cloud sign-in seeds the process generator; until it is part of the
  // program, the start seeds it from the clock.
  std::srand(static_cast<unsigned>(GetTickCount()));
}

// The invalid-operation exception stays masked; the others as they are.
void MaskInvalidOperation() { fedisableexcept(FE_INVALID); }

}  // namespace

extern "C" int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR commandLine, int)
{
  // Help, the version and an unknown long option are answered before any
  // window opens or the line is handed to a running instance.
  toolcli::EndWhenAnswered(kTool, commandLine);
  try {
    vcl::Application->Initialize();
    SeedRandomGenerator();
    HANDLE mutex = CreateMutexW(nullptr, FALSE, SingleInstanceMutexName);
    const DWORD error = GetLastError();
    if (error == ERROR_ALREADY_EXISTS && !CommandLineIsEmpty() && ForwardCommandLine()) {
      CloseHandle(mutex);
      return 0;
    }
    vcl::Application->SetTitle(u"Lumivex Desktop");
    vcl::DecimalSeparator = u'.';
    std::setlocale(LC_NUMERIC, "C");
    MaskInvalidOperation();
    TfrmMain* main = nullptr;
    vcl::Application->CreateForm(main);
    vcl::Application->ActionUpdateDelay = 1;
    vcl::Application->Run();
  } catch (...) {
    vcl::Application->HandleException(nullptr);
  }
  // The forms go now, the trace windows before the main window, which
  // unloads the module libraries last; left to the application's static
  // end they would run after the program's own statics are gone.
  vcl::Application->DestroyComponents();
  return 0;
}
