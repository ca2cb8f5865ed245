/*
 * Reads a whole file into memory through one descriptor, which is closed on success and failure
 * alike. The size from fstat sets the buffer's first length, and the loop then reads until read
 * returns 0; a failure empties the buffer and hands back errno.
 */
#include "toolcli/InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace toolcli {

bool ReadInputFile(const std::string& path, std::vector<uint8_t>& bytes, int& error, size_t limit)
{
  bytes.clear();
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    return false;
  }
  struct stat info {};
  bool ok = fstat(fd, &info) == 0;
  if (ok && S_ISDIR(info.st_mode)) {
    errno = EISDIR;
    ok = false;
  } else if (ok && S_ISREG(info.st_mode) && static_cast<uint64_t>(info.st_size) > limit) {
    errno = EFBIG;
    ok = false;
  }
  if (ok) {
    // The size is a hint: a file that grows or shrinks meanwhile is read to
    // its end as it is then.
    bytes.resize(S_ISREG(info.st_mode) ? static_cast<size_t>(info.st_size) : 0);
    size_t have = 0;
    for (;;) {
      // A full buffer is not yet the end: the added room lets the next read return 0 or bring
      // more. A file of exactly limit bytes passes, as only have > limit is refused.
      if (have == bytes.size()) {
        if (have > limit) {
          errno = EFBIG;
          ok = false;
          break;
        }
        bytes.resize(have + 65536);
      }
      const ssize_t got = read(fd, bytes.data() + have, bytes.size() - have);
      if (got < 0 && errno == EINTR)
        continue;
      if (got < 0) {
        ok = false;
        break;
      }
      if (got == 0)
        break;
      have += static_cast<size_t>(got);
    }
    bytes.resize(have);
  }
  if (!ok) {
    // Taken before close, which may change errno.
    error = errno;
    bytes.clear();
  }
  close(fd);
  return ok;
}

}  // namespace toolcli
