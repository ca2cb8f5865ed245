// What the toolkit's tests share: an assertion handler that records the
// failure and unwinds, the English test library as resource module, and
// the folder the pictures go to.
#pragma once

#include <afxwin.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "devui/FatalAssertion.h"

struct FatalAssertionFailure {
  std::string expression;
  std::string file;
  int line = 0;
};

// Installs the recording handler for its lifetime.
class ScopedFatalAssertionCatcher {
public:
  ScopedFatalAssertionCatcher();
  ~ScopedFatalAssertionCatcher();

private:
  FatalAssertionHandler previous_;
};

// Runs the action and gives the assertion it failed with; fails the test
// when it does not fail.
template <typename Action>
FatalAssertionFailure ExpectFatal(Action&& action)
{
  ScopedFatalAssertionCatcher catcher;
  try {
    action();
  } catch (const FatalAssertionFailure& failure) {
    return failure;
  }
  ADD_FAILURE() << "no fatal assertion";
  return {};
}

// For failures that cannot be unwound (inside window creation, painting or
// a destructor), run in a death test: prints fatal[expression][file] to
// standard error and ends the child process with code 3.
[[noreturn]] void PrintFatalAndExit(const char* expression, const char* file, int line);

// The test library as the class library's resource module.
class ToolkitTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;
  HMODULE resources_ = nullptr;
  ScopedFatalAssertionCatcher* catcher_ = nullptr;
};

std::filesystem::path ArtifactsDir();
// Paints the window and its children now and saves it as artifacts/toolkit/<name>.
bool SaveWindowPicture(HWND window, const char* name);
// The whole screen as the user sees it: the pop-ups over a window (menus,
// the fast menu, the stylus menu) included.
bool SaveScreenPicture(const char* name);
// Lets every thread with windows handle what it has waiting.
void PumpUntilIdle();
