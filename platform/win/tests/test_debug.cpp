// Debugger calls: no debugger traces the tests, and the debugger output
// goes to the file WIN_DEBUG_LOG names, else to standard error.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <windows.h>

#include "win/TempMachine.h"

namespace {

std::string ReadAll(const std::filesystem::path& p)
{
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(Debug, NoDebuggerTracesTheTests) { EXPECT_FALSE(IsDebuggerPresent()); }

TEST(Debug, OutputGoesToTheLogFileOrStandardError)
{
  win::testing::TempMachine machine;
  auto log = machine.Root() / "debug.log";
  setenv("WIN_DEBUG_LOG", log.c_str(), 1);
  OutputDebugStringW(u"Unrecoverable error\nFile: x.cpp\n");
  OutputDebugStringA("Line: 12\n");  // the ANSI page
  OutputDebugStringW(u"Прибор\n");
  OutputDebugStringW(nullptr);
  EXPECT_EQ(ReadAll(log), "Unrecoverable error\nFile: x.cpp\nLine: 12\nПрибор\n");
  unsetenv("WIN_DEBUG_LOG");
  testing::internal::CaptureStderr();
  OutputDebugStringW(u"to the console\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "to the console\n");
}

}  // namespace
