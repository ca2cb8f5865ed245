// The sample form program's start, as a form program of the library starts.
#include <windows.h>

#include "TfrmFibre.h"
#include "vcl/TApplication.h"

extern "C" int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int)
{
  vcl::Application->Initialize();
  vcl::Application->SetTitle(u"Fibre");
  TfrmFibre* form = nullptr;
  vcl::Application->CreateForm(form);
  vcl::Application->Run();
  return 0;
}
