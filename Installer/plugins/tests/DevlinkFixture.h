// setup_devlink loaded afresh for one test, with the installer page the
// script makes and its string stack.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "NsisStack.h"
#include "rapi/RapiServer.h"
#include "standin/MessageBoxScript.h"
#include "win/TempMachine.h"
#include "win/commctrl.h"
#include "win/user.h"
#include "win/user/Screen.h"
#include "windows.h"

namespace devlink_test {

using win::user::MessageBoxScript;

// Serves the worker's calls into this thread's windows until the condition
// holds (false after the time-out).
inline bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 5000)
{
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until)
      return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    for (MSG msg; PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);)
      DispatchMessageW(&msg);
  }
  return true;
}

inline std::string TextOf(HWND h)
{
  char text[256] = {};
  GetWindowTextA(h, text, sizeof text);
  return text;
}

// The library through its exports, with the page the script makes.
class SetupDevlinkTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    win::user::SetCrossProcessWindows(false);
    MessageBoxScript::Reset();
    // A copy of its own, so that each test loads the library afresh (its
    // stop flag lasts as long as it stays loaded).
    const std::filesystem::path copy = machine.Root() / "setup_devlink.so";
    std::filesystem::copy_file(std::filesystem::path(INSTALLER_PLUGINS_DIR) / "setup_devlink.so", copy);
    // With its setting: the digest of the agent the installer ships.
    const std::filesystem::path setting = std::filesystem::path(INSTALLER_PLUGINS_DIR) / "setup_devlink.ini";
    if (std::filesystem::exists(setting))
      std::filesystem::copy_file(setting, machine.Root() / "setup_devlink.ini");
    module = LoadLibraryW(win::ToWindowsPath(copy).c_str());
    ASSERT_NE(module, nullptr);
    InitCommonControls();
    page =
        CreateWindowExW(0, u"STATIC", u"", WS_POPUP | WS_VISIBLE, 0, 0, 400, 200, nullptr, nullptr, nullptr, nullptr);
    label = CreateWindowExW(0, u"STATIC", u"", WS_CHILD | WS_VISIBLE, 10, 10, 380, 20, page, nullptr, nullptr, nullptr);
    bar = CreateWindowExW(0, PROGRESS_CLASSW, u"", WS_CHILD, 10, 40, 380, 16, page, nullptr, nullptr, nullptr);
    back =
        CreateWindowExW(0, u"BUTTON", u"Back", WS_CHILD | WS_VISIBLE, 10, 150, 80, 24, page, nullptr, nullptr, nullptr);
    retryButton = CreateWindowExW(0, u"BUTTON", u"Retry", WS_CHILD | WS_VISIBLE, 100, 150, 80, 24, page, nullptr,
                                  nullptr, nullptr);
    ASSERT_NE(bar, nullptr);
    Call("Load");
    stack.Clear();
  }
  void TearDown() override
  {
    Call("Unload");
    DestroyWindow(page);
    FreeLibrary(module);
    rapi::SetDesktopSocketPath({});
    MessageBoxScript::Reset();
  }

  void Call(const char* name)
  {
    auto function = reinterpret_cast<NsisStack::Export>(GetProcAddress(module, name));
    ASSERT_NE(function, nullptr) << name;
    stack.Call(function, page);
  }
  static std::string Number(HWND h) { return std::to_string(reinterpret_cast<uintptr_t>(h)); }
  std::string Pop()
  {
    std::string text;
    stack.Pop(text);
    return text;
  }
  // Pushes the arguments so that the first is popped first.
  void Args(std::initializer_list<std::string> args)
  {
    std::vector<std::string> list(args);
    for (auto it = list.rbegin(); it != list.rend(); ++it)
      stack.Push(*it);
  }
  void QueueTimedWait()
  {
    Args({Number(back), Number(label), Number(bar), Number(retryButton), "Connected.", "No device.", "Waiting..."});
    Call("StartWaitForConnectionTimeout");
  }

  win::testing::TempMachine machine{win::MachineKind::Desktop, "devlink"};
  HMODULE module = nullptr;
  NsisStack stack;
  HWND page = nullptr, label = nullptr, bar = nullptr, back = nullptr, retryButton = nullptr;
};

}  // namespace devlink_test
