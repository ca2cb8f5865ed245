// Top-level windows of another process: found by class and title while
// walking the top-level windows, and reached by WM_COPYDATA, as a second
// start of a program hands its command line to the first.
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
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

// The child of these tests, spawned with its title and output file.
pid_t SpawnChild(const std::string& title, const std::filesystem::path& out)
{
  std::string child = COPYDATA_CHILD;
  std::string outPath = out.string();
  std::string titleText = title;
  char* argv[] = {child.data(), titleText.data(), outPath.data(), nullptr};
  std::vector<char*> env;
  for (char** e = environ; *e; ++e)
    env.push_back(*e);
  std::string noLeaks = "ASAN_OPTIONS=detect_leaks=0";
  env.push_back(noLeaks.data());
  env.push_back(nullptr);
  pid_t pid = 0;
  EXPECT_EQ(posix_spawn(&pid, child.c_str(), nullptr, nullptr, argv, env.data()), 0);
  return pid;
}

// The folder where this process lists its windows (it has some by now).
std::filesystem::path OwnWindowsFolder()
{
  const std::string own = std::to_string(getpid()) + ".windows";
  std::error_code ec;
  for (const std::filesystem::path& base :
       {std::filesystem::path(getenv("XDG_RUNTIME_DIR") ? getenv("XDG_RUNTIME_DIR") : ""),
        std::filesystem::temp_directory_path()})
    for (auto& entry : std::filesystem::directory_iterator(base, ec))
      if (entry.path().filename().string().rfind("winsys-", 0) == 0 && std::filesystem::exists(entry.path() / own, ec))
        return entry.path();
  return {};
}

int ConnectUnix(const std::filesystem::path& path)
{
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof(addr.sun_path) - 1);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// A connection that sends nothing does not keep the window from the next
// sender (a second start handing over its command line).
TEST_F(RemoteTest, ASilentConnectionHoldsNoOneUp)
{
  RegisterTestClass();
  HWND sender = MakeTop(u"sender", WS_OVERLAPPED);
  ASSERT_NE(sender, nullptr);
  auto dir = std::filesystem::temp_directory_path() / ("user_remote_silent_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::string title = "silent-" + std::to_string(getpid());
  pid_t pid = SpawnChild(title, dir / "received.bin");
  HWND remote = FindRemote(win::Utf8ToUtf16(title));
  ASSERT_NE(remote, nullptr);
  const std::filesystem::path folder = OwnWindowsFolder();
  ASSERT_FALSE(folder.empty());
  int silent = ConnectUnix(folder / (std::to_string(pid) + ".sock"));
  ASSERT_GE(silent, 0);
  char payload[] = "C:\\Data\\b.sor";
  COPYDATASTRUCT cds{1, sizeof(payload), payload};
  // Before the child gives up (ten seconds) the message is answered.
  EXPECT_EQ(SendMessageW(remote, WM_COPYDATA, reinterpret_cast<WPARAM>(sender), reinterpret_cast<LPARAM>(&cds)), 1);
  int status = -1;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  close(silent);
  DestroyWindow(sender);
  std::filesystem::remove_all(dir);
}

// A folder of another user (one who made it first, say) is no place for
// this user's windows: nothing is listed there, found there or sent there.
TEST_F(RemoteTest, AnotherUsersFolderIsNotUsed)
{
  if (geteuid() != 0)
    GTEST_SKIP() << "needs root to give the folder to another user";
  RegisterTestClass();
  HWND own = MakeTop(u"own", WS_OVERLAPPED);
  ASSERT_NE(own, nullptr);
  const std::filesystem::path folder = OwnWindowsFolder();
  ASSERT_FALSE(folder.empty());
  struct stat before {};
  ASSERT_EQ(lstat(folder.c_str(), &before), 0);
  // The folder now is as a squatter would have made it: theirs, open to all.
  ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
  ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
  auto dir = std::filesystem::temp_directory_path() / ("user_remote_squat_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::string title = "squat-" + std::to_string(getpid());
  pid_t pid = SpawnChild(title, dir / "received.bin");
  HWND remote = FindRemote(win::Utf8ToUtf16(title));
  EXPECT_EQ(remote, nullptr) << "a window was found through another user's folder";
  if (remote) {
    char payload[] = "C:\\Data\\c.sor";
    COPYDATASTRUCT cds{1, sizeof(payload), payload};
    SendMessageW(remote, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
  }
  int status = -1;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_FALSE(std::filesystem::exists(folder / (std::to_string(pid) + ".windows")));
  ASSERT_EQ(chown(folder.c_str(), before.st_uid, before.st_gid), 0);
  ASSERT_EQ(chmod(folder.c_str(), before.st_mode & 07777), 0);
  DestroyWindow(own);
  std::filesystem::remove_all(dir);
}

}  // namespace
