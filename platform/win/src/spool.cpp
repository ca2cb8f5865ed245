/*
 * Picks the spool folder and claims the next numbered entry in it, creating the file or folder at
 * once so that two claimants cannot get the same name.
 */
#include "standin/spool.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "standin/path.h"

namespace win {

std::filesystem::path SpoolFolder()
{
  if (const char* folder = std::getenv("WIN_SPOOL"); folder && *folder)
    return folder;
  return MachineRoot() / "share";
}

std::filesystem::path ClaimSpoolEntry(const std::filesystem::path& folder, std::string_view suffix, bool folderEntry)
{
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // Numbers follow the entries already there, whatever their suffix.
  long next = 1;
  // With "7.txt" and "12-a" present the next number is 13; a name without leading digits counts as
  // 0.
  for (auto& e : std::filesystem::directory_iterator(folder, ec)) {
    std::string name = e.path().filename().string();
    long n = std::strtol(name.c_str(), nullptr, 10);
    next = std::max(next, n + 1);
  }
  for (long n = next; n < next + 100000; ++n) {
    std::filesystem::path entry = folder / (std::to_string(n) + std::string(suffix));
    if (folderEntry) {
      if (::mkdir(entry.c_str(), 0777) == 0)
        return entry;
    } else {
      int fd = ::open(entry.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
      if (fd >= 0) {
        ::close(fd);
        return entry;
      }
    }
    // EEXIST means that another claimant was faster, so the next number is tried; any other error
    // gives an empty path.
    if (errno != EEXIST)
      return {};
  }
  return {};
}

}  // namespace win
