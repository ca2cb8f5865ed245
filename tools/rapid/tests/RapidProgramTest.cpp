// The staged connection host as a user starts it: a client that keeps
// connecting and leaving does not use up its descriptors, and a real client
// is served after it.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

// A connection; a quick one fails at once when the host's backlog is full.
int Connect(const fs::path& socket, bool quick = false)
{
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | (quick ? SOCK_NONBLOCK : 0), 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, socket.c_str());
  timeval wait{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);  // a connect to a full backlog
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// The Hello frame (length, operation, magic, version) and the first 8 bytes
// of its answer: status 0 and the magic.
bool Served(const fs::path& socket)
{
  const int fd = Connect(socket);
  if (fd < 0)
    return false;
  const uint8_t hello[13] = {9, 0, 0, 0, 1, 0x52, 0x41, 0x50, 0x49, 1, 0, 0, 0};
  uint8_t answer[12] = {};
  size_t got = 0;
  bool ok = ::send(fd, hello, sizeof hello, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof hello);
  while (ok && got < sizeof answer) {
    const ssize_t n = ::recv(fd, answer + got, sizeof answer - got, 0);
    ok = n > 0;
    got += ok ? static_cast<size_t>(n) : 0;
  }
  ::close(fd);
  return ok && answer[4] == 0 && answer[8] == 0x52 && answer[9] == 0x41;
}

size_t Descriptors(pid_t pid)
{
  std::error_code ec;
  return static_cast<size_t>(std::distance(fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec), {}));
}

TEST(RapidProgram, AClientThatKeepsComingBackDoesNotEndTheHost)
{
  const fs::path base = fs::temp_directory_path() / ("rapid_program_" + std::to_string(::getpid()));
  fs::create_directories(base / "root" / "Hard Disk");
  const fs::path socket = base / "sock" / "rapi.sock";
  const pid_t host = ::fork();
  if (host == 0) {
    // Few descriptors, so that keeping them shows soon.
    const rlimit limit{64, 64};
    ::setrlimit(RLIMIT_NOFILE, &limit);
    ::execl(RAPID_PROGRAM, "rapid", "--root", (base / "root").c_str(), "--socket", socket.c_str(), "--registry",
            (base / "device.hive").c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  bool up = false;
  for (int i = 0; i < 500 && !up; ++i) {
    up = Served(socket);
    if (!up)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(up) << "the host did not start";
  // Three times the descriptor limit of connections, each closed at once.
  int connected = 0;
  for (int i = 0; i < 200; ++i) {
    const int fd = Connect(socket, true);
    if (fd >= 0) {
      ++connected;
      ::close(fd);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  EXPECT_GT(connected, 100);
  EXPECT_TRUE(Served(socket)) << "a real client is refused";
  EXPECT_LT(Descriptors(host), 40u);
  ::kill(host, SIGTERM);
  int status = 0;
  pid_t ended = 0;
  for (int i = 0; i < 500 && ended == 0; ++i) {
    ended = ::waitpid(host, &status, WNOHANG);
    if (ended == 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (ended == 0) {
    ::kill(host, SIGKILL);
    ::waitpid(host, &status, 0);
    ADD_FAILURE() << "the host did not stop";
  } else {
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  fs::remove_all(base);
}

}  // namespace
