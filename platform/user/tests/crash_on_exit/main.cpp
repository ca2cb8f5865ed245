// A program for winrun's own test: shows one window titled "Crash on exit"
// and, after that window has closed and its message loop ended, ends by
// SIGSEGV with the argument "crash", or with code 0 without it.
#include <signal.h>
#include <sys/resource.h>

#include <cstring>

#include "win/user.h"

namespace {

LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  if (msg == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv)
{
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = Proc;
  wc.lpszClassName = u"CrashOnExitMain";
  RegisterClassExW(&wc);
  if (!CreateWindowExW(0, u"CrashOnExitMain", u"Crash on exit", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100,
                       nullptr, nullptr, nullptr, nullptr))
    return 3;
  MSG m;
  while (GetMessageW(&m, nullptr, 0, 0) > 0)
    DispatchMessageW(&m);
  if (argc > 1 && std::strcmp(argv[1], "crash") == 0) {
    // No core file in the build tree; the default action, not a
    // sanitizer's handler, which would make an exit code of it.
    rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
    signal(SIGSEGV, SIG_DFL);
    raise(SIGSEGV);
  }
  return 0;
}
