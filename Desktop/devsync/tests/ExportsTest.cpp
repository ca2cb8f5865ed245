// The plug-in library through its exports, loaded as a host loads it.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "DevsyncUi.h"
#include "DevsyncWorld.h"
#include "PluginHostRecord.h"
#include "win/module.h"
#include "win/timeapi.h"
#include "win/user.h"
#include "win/userctl.h"

// Declared and never defined here: the tests pass it by pointer and need nothing of its content.
class TLogFile;

namespace {

using TextFn = int (*)(char*, unsigned*);
using KeyFn = int (*)();
using InitFn = TLogFile* (*)(TLogFile*);
using ServiceFn = int (*)(int, vcl::TApplication**, PluginHostRecord*);

// Each test gets its own copy of the library in the plugins folder of a fresh world, and reaches
// it through looked-up symbols alone, without linking to its code.
class ExportsTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    std::filesystem::copy_file(std::filesystem::path(DEVSYNC_DIR) / "devsync.so", world.Program("plugins/devsync.so"));
    module = LoadLibraryW(win::ToWindowsPath(world.Program("plugins/devsync.so")).c_str());
    ASSERT_NE(module, nullptr);
    // This export is a variable, not a function, so the lookup gives its address. Reading through
    // it shows the current window, null while there is none.
    window = reinterpret_cast<void**>(GetProcAddress(module, "_frmFilesRapi"));
    service = reinterpret_cast<ServiceFn>(GetProcAddress(module, "_ServiceFunction"));
    ASSERT_NE(window, nullptr);
    ASSERT_NE(service, nullptr);
  }
  void TearDown() override
  {
    // TearDown runs before the fixture's members are destroyed, so the library is unloaded while
    // world and ui still exist. The module is null when loading failed in SetUp.
    if (module)
      FreeLibrary(module);
  }

  // Closes the window, once it is shown, from another thread: by its Close
  // button or by its close box.
  // `seen`, when given, takes the application object in force while the
  // window is shown.
  std::thread CloseLater(bool byButton, std::atomic<vcl::TApplication*>* seen = nullptr)
  {
    return std::thread([byButton, seen] {
      // The service call does not return while its window is open, so the closing has to happen
      // beside it. The thread looks up to 500 times, 10 ms apart, and after about five seconds
      // ends without closing anything.
      for (int i = 0; i < 500; ++i) {
        if (HWND form = FindWindowW(nullptr, u"Files in device memory"); form && IsWindowVisible(form)) {
          // Stored before the close is posted, while the window is certainly still up.
          if (seen)
            *seen = vcl::Application;
          if (!byButton) {
            // Posted and not sent, so this thread can end without waiting for the window to handle
            // it.
            PostMessageW(form, WM_CLOSE, 0, 0);
            return;
          }
          HWND button = nullptr;
          EnumChildWindows(
              form,
              [](HWND child, LPARAM found) {
                char16_t text[32] = {};
                GetWindowTextW(child, text, 32);
                // The caption still holds the ampersand that marks its shortcut letter, so the
                // comparison must include it.
                if (std::u16string(text) == u"Clo&se") {
                  *reinterpret_cast<HWND*>(found) = child;
                  // Ends the enumeration at the match. Without a match the handle stays null and
                  // the outer loop tries again.
                  return FALSE;
                }
                return TRUE;
              },
              reinterpret_cast<LPARAM>(&button));
          if (button) {
            PostMessageW(button, BM_CLICK, 0, 0);
            return;
          }
        }
        Sleep(10);
      }
    });
  }

  DevsyncWorld world;
  DevsyncUi ui;
  HMODULE module = nullptr;
  void** window = nullptr;
  ServiceFn service = nullptr;
  PluginHostRecord record{};
};

TEST_F(ExportsTest, IdentityTextsNeedRoomForTheirZero)
{
  auto guid = reinterpret_cast<TextFn>(GetProcAddress(module, "_get_plugin_class_guid"));
  auto name = reinterpret_cast<TextFn>(GetProcAddress(module, "_get_plugin_name"));
  auto key = reinterpret_cast<KeyFn>(GetProcAddress(module, "_get_plugin_res_key"));
  ASSERT_TRUE(guid && name && key);
  EXPECT_EQ(key(), 11007) << "also before _DllInit";
  // The size counts the closing zero: the identifier has 38 characters and needs 39, the name has
  // 32 and needs 33. One byte less gives 0.
  struct Case {
    TextFn query;
    unsigned size;
    int result;
    const char* text;
  } cases[] = {
      {guid, 38, 0, ""},
      {guid, 39, 39, "{B16AA15C-53F8-4873-B8BF-3D8A22A8227F}"},
      {name, 32, 0, ""},
      {name, 33, 33, "Device (ActiveSync) File Manager"},
  };
  for (const Case& c : cases) {
    char buffer[64];
    // A known fill shows whether a refused query touched the buffer.
    std::memset(buffer, '#', sizeof buffer);
    unsigned size = c.size;
    EXPECT_EQ(c.query(buffer, &size), c.result) << c.size;
    EXPECT_EQ(size, c.size) << "the size is only read";
    if (c.result == 0)
      EXPECT_EQ(buffer[0], '#') << "nothing written";
    else
      EXPECT_STREQ(buffer, c.text);
  }
}

TEST_F(ExportsTest, OnlyServiceOneRunsTheWindow)
{
  vcl::TApplication* app = ui.App();
  for (int code : {0, 2})
    EXPECT_EQ(service(code, nullptr, nullptr), 0);
  EXPECT_EQ(*window, nullptr);

  world.Server().Stop();
  // The box comes up inside the service call, so its answer must be waiting before the call is
  // made.
  win::user::MessageBoxScript::QueueAnswer(IDOK);
  vcl::TApplication host(nullptr);
  vcl::TApplication* hostApp = &host;
  EXPECT_EQ(service(1, &hostApp, &record), 0);
  ASSERT_EQ(win::user::MessageBoxScript::Asked().size(), 1u);
  EXPECT_EQ(win::user::MessageBoxScript::Asked()[0].text,
            u"Connection to device is not established. Sync with device firstly.");
  EXPECT_EQ(*window, nullptr);
  EXPECT_EQ(vcl::Application, app) << "the application object is back";
}

TEST_F(ExportsTest, TheCloseButtonAnswersOneAndTheCloseBoxZero)
{
  // The host's application object is not the plug-in's own: the window runs
  // under the host's, and the plug-in's is back after the call.
  vcl::TApplication* own = ui.App();
  vcl::TApplication host(nullptr);
  host.Initialize();
  vcl::TApplication* hostApp = &host;
  auto init = reinterpret_cast<InitFn>(GetProcAddress(module, "_DllInit"));
  EXPECT_EQ(init(nullptr), nullptr);
  // Both rounds use the same loaded library, so the second also shows that the window can be
  // opened again after it was closed.
  for (bool byButton : {true, false}) {
    std::atomic<vcl::TApplication*> during{nullptr};
    std::thread closer = CloseLater(byButton, &during);
    EXPECT_EQ(service(1, &hostApp, &record), byButton ? 1 : 0);
    // Joined before the thread object leaves scope, since destroying a joinable thread ends the
    // process.
    closer.join();
    EXPECT_EQ(during.load(), &host) << "the window ran under the host's application";
    EXPECT_EQ(*window, nullptr);
    EXPECT_EQ(vcl::Application, own) << "the plug-in's application object is back";
  }
}

}  // namespace
