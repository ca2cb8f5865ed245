// The plug-in host's start.
#include <windows.h>

#include "TfrmPluginHost.h"
#include "vcl/TApplication.h"

extern "C" int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int)
{
  vcl::Application->Initialize();
  vcl::Application->SetTitle(u"Plug-in host");
  TfrmPluginHost* form = nullptr;
  vcl::Application->CreateForm(form);
  vcl::Application->Run();
  return 0;
}
