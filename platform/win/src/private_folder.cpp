/*
 * Picks a per-user folder for runtime files and makes or checks folders that the current user
 * alone may enter, reporting the reason in words when one does not qualify.
 */
#include "standin/private_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace win {

// An empty XDG_RUNTIME_DIR counts as unset; the temporary folder comes next, and /tmp when even
// that cannot be determined.
std::filesystem::path UserRuntimeFolder()
{
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
    return runtime;
  std::error_code ec;
  std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
  return ec ? std::filesystem::path("/tmp") : temp;
}

namespace {

std::string Octal(unsigned mode)
{
  char text[8];
  std::snprintf(text, sizeof text, "%04o", mode);
  return text;
}

}  // namespace

bool MakePrivateFolder(const std::filesystem::path& folder, std::string* why)
{
  auto failed = [&](const std::string& reason) {
    if (why)
      *why = reason;
    return false;
  };
  std::error_code ec;
  // A failure here is not reported on its own: the mkdir below then fails too and gives the
  // reason.
  if (folder.has_parent_path())
    std::filesystem::create_directories(folder.parent_path(), ec);
  // Made here, it is private from its first moment; found, it is only
  // checked (whoever made it may have meant its mode).
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    return failed("cannot make the folder " + folder.string() + ": " + std::strerror(errno));
  // lstat looks at the entry itself, so a symbolic link is refused as "no folder" even when it
  // leads to one.
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0)
    return failed("cannot look at the folder " + folder.string() + ": " + std::strerror(errno));
  if (!S_ISDIR(info.st_mode))
    return failed(folder.string() + " is no folder");
  if (info.st_uid != ::geteuid())
    return failed("the folder " + folder.string() + " belongs to another user");
  if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
    return failed("the folder " + folder.string() + " is open to others (mode " + Octal(info.st_mode & 07777) + ")");
  return true;
}

}  // namespace win
