// A windowed program's start for the process tests: wWinMain writes the
// process's command line, the part WinMain was given and the show command
// to the host file its first argument names, one a line (UTF-8).
#include <fstream>
#include <string>

#include <windows.h>

#include "standin/text.h"

extern "C" int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR arguments, int show)
{
  std::vector<std::u16string> parts = win::SplitCommandLine(arguments, false);
  if (parts.empty() || !instance || previous)
    return 2;
  std::ofstream out(win::Utf16ToUtf8(parts[0]), std::ios::binary);
  out << win::Utf16ToUtf8(GetCommandLineW()) << "\n" << win::Utf16ToUtf8(arguments) << "\n" << show << "\n";
  return out ? 0 : 1;
}
