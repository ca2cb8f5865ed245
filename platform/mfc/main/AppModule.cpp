// The start of a program built on the class library: the program's main
// (platform_win_main) calls this wWinMain, which runs the application
// object through AfxWinMain.
#include <afxwin.h>

extern "C" int WINAPI wWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR lpCmdLine, int nShowCmd)
{
  return AfxWinMain(hInstance, hPrevInstance, lpCmdLine, nShowCmd);
}
