// Stands in for a program the reflectometer starts (power meter, scope,
// bridge, control-panel programs, the system control panel) on a test
// machine. Copied under the program's name, it appends
//   "<name> <pid> [arguments...]"
// to started.log in the machine root, keeps running while "<name>.hold"
// lies beside it (at most a minute), and ends with the number in
// "<name>.code" beside it (0 without one).
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace fs = std::filesystem;

int main(int argc, char** argv)
{
  const fs::path self = fs::absolute(argv[0]);
  const std::string name = self.filename().string();
  const char* root = std::getenv("WIN_ROOT");
  {
    std::ofstream log(fs::path(root != nullptr ? root : ".") / "started.log", std::ios::app);
    log << name << ' ' << getpid();
    for (int i = 1; i < argc; ++i)
      log << ' ' << argv[i];
    log << '\n';
  }
  const fs::path hold = self.parent_path() / (name + ".hold");
  const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (fs::exists(hold) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  int code = 0;
  std::ifstream(self.parent_path() / (name + ".code")) >> code;
  return code;
}
