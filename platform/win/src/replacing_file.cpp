#include "standin/replacing_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace win {

namespace {

std::atomic<unsigned> counter{0};

}  // namespace

ReplacingFile::ReplacingFile(std::string target) : target_(std::move(target))
{
  struct stat info {};
  if (::stat(target_.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    file_ = std::fopen(target_.c_str(), "wb");
    if (!file_)
      Fail("cannot open");
    return;
  }
  // A fresh name each try; the umask applies as to any new file.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = target_ + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST)
      continue;
    if (fd < 0)
      break;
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
  if (!failed_)
    error_ = std::string(what) + " " + target_ + ": " + std::strerror(errno);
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

bool ReplacingFile::Commit()
{
  if (!file_)
    return false;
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
  if (!failed_ && !temporary_.empty() && ::rename(temporary_.c_str(), target_.c_str()) != 0)
    Fail("cannot replace");
  if (failed_ && !temporary_.empty())
    ::unlink(temporary_.c_str());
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
