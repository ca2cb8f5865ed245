// main() of a windowed program: calls the program's wWinMain or WinMain
// (win/winmain.h) as the original start-up code does.
#include <cstdio>
#include <string>

#include "win/codepage.h"
#include "win/module.h"
#include "win/process.h"
#include "win/winmain.h"

// Whichever of the two the program defines.
extern "C" __attribute__((weak)) int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int);
extern "C" __attribute__((weak)) int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int);

namespace {

// SW_SHOWDEFAULT of the window system.
constexpr int kShowDefault = 10;

// The command line after the program's name and the blanks behind it.
LPWSTR ArgumentsPart(LPWSTR line)
{
  LPWSTR p = line;
  if (*p == u'"') {
    ++p;
    while (*p && *p != u'"')
      ++p;
    if (*p)
      ++p;
  } else {
    while (*p && *p != u' ' && *p != u'\t')
      ++p;
  }
  while (*p == u' ' || *p == u'\t')
    ++p;
  return p;
}

}  // namespace

int main()
{
  HINSTANCE instance = GetModuleHandleW(nullptr);
  LPWSTR arguments = ArgumentsPart(GetCommandLineW());
  if (wWinMain)
    return wWinMain(instance, nullptr, arguments, kShowDefault);
  if (WinMain) {
    static std::string ansi = win::WideToMultiByte(CP_ACP, arguments);
    return WinMain(instance, nullptr, ansi.data(), kShowDefault);
  }
  std::fputs("the program defines neither WinMain nor wWinMain\n", stderr);
  return 1;
}
