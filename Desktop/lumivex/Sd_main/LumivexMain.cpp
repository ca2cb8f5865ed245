// The start of lumivex: one instance per user; a later start with
// arguments hands its command line to the running one and ends.
#include <windows.h>

#include <fenv.h>
#include <clocale>

#include <cstdlib>
#include "ForwardedCommandLine.h"
#include "TfrmMain.h"
#include "vcl/FormatSettings.h"
#include "vcl/TApplication.h"

namespace {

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

extern "C" int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int)
{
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
