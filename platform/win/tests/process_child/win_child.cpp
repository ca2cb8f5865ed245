// Child program of the process tests; its first argument says what to do.
//   exit N            returns N from main
//   exitprocess N     ends with ExitProcess(N)
//   signal            ends by SIGTERM
//   hold FILE         waits until the host file FILE exists, then returns 0
//   sleep             waits until it is killed
//   holddevice NAME FILE
//                     registers an exclusive driver NAME, opens it, makes
//                     the host file FILE and waits until it is killed
//   report FILE ...   writes the other arguments, WIN_ROOT and the host's
//                     current directory to FILE, one a line, then returns 0
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include <windows.h>

#include "standin/text.h"

namespace {

class HeldDriver : public win::StreamDriver {
public:
  std::unique_ptr<win::DeviceOpen> Open(DWORD, DWORD, DWORD&) override { return std::make_unique<win::DeviceOpen>(); }
  bool Exclusive() const override { return true; }
};

}  // namespace

int main(int argc, char** argv)
{
  if (argc < 2)
    return 100;
  const std::string what = argv[1];
  if (what == "exit" && argc > 2)
    return std::atoi(argv[2]);
  if (what == "exitprocess" && argc > 2)
    ExitProcess(static_cast<UINT>(std::atoi(argv[2])));
  if (what == "signal") {
    raise(SIGTERM);
    return 101;
  }
  if (what == "hold" && argc > 2) {
    // Bounded, so that a test that fails does not leave it behind for long.
    for (int i = 0; i < 6000; ++i) {
      if (std::filesystem::exists(argv[2]))
        return 0;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 102;
  }
  if (what == "sleep") {
    for (int i = 0; i < 600; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return 103;
  }
  if (what == "holddevice" && argc > 3) {
    std::u16string name = win::Utf8ToUtf16(argv[2]);
    if (!win::RegisterStreamDriver(name, std::make_shared<HeldDriver>()))
      return 105;
    HANDLE h = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
      return 106;
    std::ofstream(argv[3]).put('x');
    for (int i = 0; i < 600; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return 103;
  }
  if (what == "report" && argc > 2) {
    // Before anything of its own is open: was a descriptor inherited?
    bool inherited = false;
    for (int fd = 3; fd < 256; ++fd)
      inherited = inherited || fcntl(fd, F_GETFD) != -1;
    std::ofstream out(argv[2], std::ios::binary);
    out << "argc=" << argc - 3 << "\n";
    for (int i = 3; i < argc; ++i)
      out << "[" << argv[i] << "]\n";
    const char* root = std::getenv("WIN_ROOT");
    out << "root=" << (root ? root : "") << "\n";
    out << "cwd=" << std::filesystem::current_path().string() << "\n";
    out << "fds=" << (inherited ? "open" : "none") << "\n";
    return out ? 0 : 104;
  }
  return 100;
}
