/*
 * Passes a command line between processes by WM_COPYDATA. ForwardCommandLine offers the record to
 * each matching top-level window in turn until one answers nonzero; ReadForwardedCommandLine
 * validates such a record before copying its text out. CommandLineIsEmpty counts the arguments
 * after the program name.
 */
#include "ForwardedCommandLine.h"

#include <cstring>
#include <vector>

#include "TCommandLine.h"

bool ReadForwardedCommandLine(const COPYDATASTRUCT* record, std::u16string& text)
{
  if (record == nullptr || record->dwData != CommandLineCopyData || record->lpData == nullptr)
    return false;
  const DWORD bytes = record->cbData;
  if (bytes < 2 || bytes % 2 != 0 || bytes > MaxForwardedBytes)
    return false;
  const auto* units = static_cast<const char16_t*>(record->lpData);
  const size_t count = bytes / 2;
  const size_t length = std::char_traits<char16_t>::find(units, count, u'\0') != nullptr
                            ? static_cast<size_t>(std::char_traits<char16_t>::find(units, count, u'\0') - units)
                            : count;
  // No NUL within the record means malformed text; 6 bytes holding "ab" and a NUL give count 3 and
  // length 2, and pass.
  if (length == count)
    return false;
  text.assign(units, length);
  return true;
}

bool CommandLineIsEmpty()
{
  TCommandLine line(GetCommandLineA());
  line.NextArg();
  int count = 0;
  while (line.NextArg() != nullptr)
    ++count;
  return count == 0;
}

bool ForwardCommandLine()
{
  const char16_t* own = GetCommandLineW();
  // The extra unit carries the NUL, without which ReadForwardedCommandLine rejects the record.
  std::vector<char16_t> copy(own, own + std::char_traits<char16_t>::length(own) + 1);
  COPYDATASTRUCT record{};
  record.dwData = CommandLineCopyData;
  record.cbData = static_cast<DWORD>(copy.size() * 2);
  record.lpData = copy.data();
  for (HWND window = FindWindowExW(nullptr, nullptr, nullptr, nullptr); window != nullptr;
       window = FindWindowExW(nullptr, window, nullptr, nullptr)) {
    char className[4096];
    if (GetClassNameA(window, className, sizeof className) == 0)
      continue;
    if (std::strcmp(className, "TfrmMain") != 0)
      continue;
    // SendMessageW blocks until the receiver has answered, so copy outlives its read.
    if (SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&record)) != 0) {
      SetForegroundWindow(window);
      return true;
    }
  }
  return false;
}
