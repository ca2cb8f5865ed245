// Top-level windows of another process: found by class and title while
// walking the top-level windows, and reached by WM_COPYDATA, as a second
// start of a program hands its command line to the first.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "standin/text.h"
#include "user_fixture.h"
#include "win/process.h"

using namespace usertest;

extern char** environ;

namespace {

class RemoteTest : public UserTest {
protected:
  void SetUp() override
  {
    UserTest::SetUp();
    win::user::SetCrossProcessWindows(true);
  }
};

HWND FindRemote(const std::u16string& title)
{
  // The walk the programs make: every top-level window in turn.
  for (int i = 0; i < 500; ++i) {
    HWND h = nullptr;
    while ((h = FindWindowExW(nullptr, h, nullptr, nullptr)) != nullptr) {
      char cls[64];
      if (GetClassNameA(h, cls, sizeof(cls)) && std::string(cls) == "RemoteTestMain") {
        WCHAR text[64];
        GetWindowTextW(h, text, 64);
        if (text == title)
          return h;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return nullptr;
}

TEST_F(RemoteTest, CopyDataReachesAWindowOfAnotherProcess)
{
  auto dir = std::filesystem::temp_directory_path() / ("user_remote_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  auto out = dir / "received.bin";
  std::string title = "first-" + std::to_string(getpid());
  std::string child = COPYDATA_CHILD;
  std::string outPath = out.string();
  char* argv[] = {child.data(), title.data(), outPath.data(), nullptr};
  // The helper's exit code is its verdict; leaks a sanitizer finds in the
  // libraries below it at exit must not change it.
  std::vector<char*> env;
  for (char** e = environ; *e; ++e)
    env.push_back(*e);
  std::string noLeaks = "ASAN_OPTIONS=detect_leaks=0";
  env.push_back(noLeaks.data());
  env.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, child.c_str(), nullptr, nullptr, argv, env.data()), 0);
  HWND remote = FindRemote(win::Utf8ToUtf16(title));
  ASSERT_NE(remote, nullptr);
  EXPECT_TRUE(IsWindow(remote));
  EXPECT_EQ(FindWindowW(u"RemoteTestMain", win::Utf8ToUtf16(title).c_str()), remote);
  // Only WM_COPYDATA crosses; pointers of other messages would mean nothing.
  EXPECT_EQ(SendMessageW(remote, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"x")), 0);
  EXPECT_FALSE(PostMessageW(remote, WM_USER, 0, 0));
  char payload[] = "/open\0C:\\Data\\a.sor";
  COPYDATASTRUCT cds{3, sizeof(payload), payload};
  // The receiver gets the sending window as a window of this process.
  RegisterTestClass();
  HWND sender = MakeTop(u"sender", WS_OVERLAPPED);
  ASSERT_NE(sender, nullptr);
  EXPECT_EQ(SendMessageW(remote, WM_COPYDATA, reinterpret_cast<WPARAM>(sender), reinterpret_cast<LPARAM>(&cds)), 1);
  int status = -1;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::ifstream f(out, std::ios::binary);
  std::string got((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  char senderText[64];
  std::snprintf(senderText, sizeof senderText, "%llx",
                static_cast<unsigned long long>((static_cast<uint64_t>(getpid()) << 32) |
                                                (reinterpret_cast<uintptr_t>(sender) & 0xFFFFFFFFu)));
  EXPECT_EQ(got, "3:" + std::string(senderText) + ":" + std::string(payload, sizeof(payload)));
  DestroyWindow(sender);
  // Its windows went with it.
  EXPECT_FALSE(IsWindow(remote));
  EXPECT_EQ(SendMessageW(remote, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)), 0);
  std::filesystem::remove_all(dir);
}

}  // namespace
