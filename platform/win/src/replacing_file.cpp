#include "standin/replacing_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

namespace win {

namespace {

std::atomic<unsigned> counter{0};

// The file a chain of symbolic links ends at (the path itself when it is no
// link, or when the chain is too long to be followed).
std::string FollowLinks(const std::string& path)
{
  std::string current = path;
  for (int hop = 0; hop < 40; ++hop) {
    struct stat info {};
    if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
      return current;
    std::vector<char> buffer(static_cast<size_t>(info.st_size > 0 ? info.st_size : 255) + 1);
    const ssize_t length = ::readlink(current.c_str(), buffer.data(), buffer.size());
    if (length < 0 || static_cast<size_t>(length) >= buffer.size())
      return current;
    std::string next(buffer.data(), static_cast<size_t>(length));
    const size_t slash = current.find_last_of('/');
    if (!next.empty() && next[0] != '/' && slash != std::string::npos)
      next = current.substr(0, slash + 1) + next;
    current = std::move(next);
  }
  return path;
}

// The temporary file's name beside the target: the target's name with a
// suffix, cut (at a character's start) where the two would pass the host's
// limit for one name, so that names up to that limit can be written too.
std::string TemporaryName(const std::string& target, unsigned number)
{
  const std::string suffix = ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(number);
  const size_t slash = target.find_last_of('/');
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  size_t nameLength = target.size() - nameStart;
  if (nameLength + suffix.size() > NAME_MAX) {
    nameLength = NAME_MAX - suffix.size();
    while (nameLength > 0 && (static_cast<unsigned char>(target[nameStart + nameLength]) & 0xC0) == 0x80)
      --nameLength;
  }
  return target.substr(0, nameStart + nameLength) + suffix;
}

}  // namespace

ReplacingFile::ReplacingFile(std::string target) : target_(FollowLinks(target))
{
  struct stat info {};
  const bool exists = ::stat(target_.c_str(), &info) == 0;
  if (exists && !S_ISREG(info.st_mode)) {
    file_ = std::fopen(target_.c_str(), "wb");
    if (!file_)
      Fail("cannot open");
    return;
  }
  // A name the host cannot take fails here, before anything is written.
  const size_t slash = target_.find_last_of('/');
  if (target_.size() - (slash == std::string::npos ? 0 : slash + 1) > NAME_MAX) {
    errno = ENAMETOOLONG;
    Fail("cannot create a temporary file for");
    return;
  }
  // A fresh name each try; the umask applies as to any new file.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = TemporaryName(target_, counter++);
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST)
      continue;
    if (fd < 0)
      break;
    // The replacement is the old file to everyone who could use it: a private
    // file stays private. The owner is kept only where the process may.
    if (exists) {
      if (::fchown(fd, info.st_uid, info.st_gid) != 0)
        (void)!::fchown(fd, static_cast<uid_t>(-1), info.st_gid);
      if (::fchmod(fd, info.st_mode & 07777) != 0) {
        ::close(fd);
        ::unlink(name.c_str());
        break;
      }
    }
    file_ = ::fdopen(fd, "wb");
    if (!file_) {
      ::close(fd);
      ::unlink(name.c_str());
      break;
    }
    temporary_ = std::move(name);
    return;
  }
  Fail("cannot create a temporary file for");
}

ReplacingFile::~ReplacingFile() { Abandon(); }

void ReplacingFile::Fail(const char* what)
{
  if (!failed_) {
    reason_ = std::strerror(errno);
    error_ = std::string(what) + " " + target_ + ": " + reason_;
  }
  failed_ = true;
}

bool ReplacingFile::Write(const void* data, size_t size)
{
  if (!file_ || failed_)
    return false;
  if (size && std::fwrite(data, 1, size, file_) != size) {
    Fail("cannot write");
    return false;
  }
  return true;
}

bool ReplacingFile::Finish()
{
  if (finished_)
    return !failed_;
  if (!file_)
    return false;
  finished_ = true;
  std::FILE* file = file_;
  file_ = nullptr;
  if (std::ferror(file) && !failed_)
    Fail("cannot write");
  if (std::fflush(file) != 0)
    Fail("cannot write");
  // Devices need no sync (and /dev/null refuses it).
  if (!temporary_.empty() && ::fsync(::fileno(file)) != 0)
    Fail("cannot write");
  if (std::fclose(file) != 0)
    Fail("cannot close");
  if (failed_ && !temporary_.empty()) {
    ::unlink(temporary_.c_str());
    temporary_.clear();
  }
  return !failed_;
}

bool ReplacingFile::Commit()
{
  if (!Finish())
    return false;
  if (!temporary_.empty() && ::rename(temporary_.c_str(), target_.c_str()) != 0) {
    Fail("cannot replace");
    ::unlink(temporary_.c_str());
  }
  temporary_.clear();
  return !failed_;
}

void ReplacingFile::Abandon()
{
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (!temporary_.empty()) {
    ::unlink(temporary_.c_str());
    temporary_.clear();
  }
}

bool WriteFileReplacing(const std::string& path, const void* data, size_t size, std::string* error)
{
  ReplacingFile file(path);
  const bool ok = file.Write(data, size) && file.Commit();
  if (!ok && error)
    *error = file.Error();
  return ok;
}

}  // namespace win
