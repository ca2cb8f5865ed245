// The instrument link's host program: started by winrun from a copy of its
// program folder, with the link libraries and the simulated module in lib/.
#include <windows.h>

#include "TfrmLinkHost.h"
#include "vcl/TApplication.h"

extern "C" int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int)
{
  vcl::Application->Initialize();
  vcl::Application->SetTitle(u"Instrument link");
  TfrmLinkHost* form = nullptr;
  vcl::Application->CreateForm(form);
  vcl::Application->Run();
  return 0;
}
