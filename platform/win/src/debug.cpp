// Debugger calls (win/debugapi.h).
#include "win/debugapi.h"

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>

#include "standin/text.h"
#include "win/codepage.h"

namespace {

void WriteDebugText(const std::string& text)
{
  // Keeps texts from different threads of this process from mixing.
  static std::mutex lock;
  std::lock_guard guard(lock);
  const char* file = std::getenv("WIN_DEBUG_LOG");
  // If the variable is unset or empty, or the file cannot be opened, the text goes to stderr
  // instead.
  if (file && *file) {
    if (FILE* f = std::fopen(file, "a")) {
      std::fwrite(text.data(), 1, text.size(), f);
      std::fclose(f);
      return;
    }
  }
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

extern "C" BOOL WINAPI IsDebuggerPresent(void)
{
  std::ifstream status("/proc/self/status");
  std::string line;
  // The kernel gives the tracing process's id on this line, 0 when there is none; an unreadable
  // status file counts as no debugger.
  while (std::getline(status, line))
    if (line.rfind("TracerPid:", 0) == 0)
      return std::atoi(line.c_str() + 10) != 0 ? TRUE : FALSE;
  return FALSE;
}

extern "C" void WINAPI DebugBreak(void) { raise(SIGTRAP); }

extern "C" void WINAPI OutputDebugStringW(LPCWSTR lpOutputString)
{
  if (lpOutputString)
    WriteDebugText(win::Utf16ToUtf8(lpOutputString));
}

extern "C" void WINAPI OutputDebugStringA(LPCSTR lpOutputString)
{
  // The bytes are read as code page 1251, then written as UTF-8.
  if (lpOutputString)
    WriteDebugText(win::Utf16ToUtf8(win::MultiByteToWide(CP_ACP, lpOutputString)));
}
