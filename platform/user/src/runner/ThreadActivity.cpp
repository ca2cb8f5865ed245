/*
 * Walks this process's task directory in /proc and reads the scheduler's state letter of one
 * thread after another, stopping at the first that is running or in an uninterruptible wait. The
 * answer holds only for the moment of the walk, since threads may start, end or block during it.
 */
#include "ThreadActivity.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace win::user::detail {
namespace {

// The state letter of /proc/self/task/<tid>/stat: after the name in
// parentheses, which may itself hold blanks and parentheses.
char StateOf(const char* tid)
{
  const std::string path = std::string("/proc/self/task/") + tid + "/stat";
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return 0;  // ended meanwhile
  char text[512];
  const ssize_t got = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (got <= 0)
    return 0;
  text[got] = '\0';
  // Searching from the right finds the end of the name: in "7 (a) b) S 1" the letter is S.
  const char* close = std::strrchr(text, ')');
  return close && close[1] == ' ' ? close[2] : 0;
}

}  // namespace

bool OtherThreadRuns(const std::vector<DWORD>& except)
{
  DIR* tasks = ::opendir("/proc/self/task");
  if (!tasks)
    return false;
  const DWORD self = static_cast<DWORD>(gettid());
  bool runs = false;
  while (const dirent* entry = ::readdir(tasks)) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
      continue;
    const DWORD tid = static_cast<DWORD>(std::strtoul(entry->d_name, nullptr, 10));
    // The ids in `except` must be kernel thread ids, as gettid gives them.
    if (tid == self || std::find(except.begin(), except.end(), tid) != except.end())
      continue;
    const char state = StateOf(entry->d_name);
    if (state == 'R' || state == 'D') {
      runs = true;
      break;
    }
  }
  ::closedir(tasks);
  return runs;
}

}  // namespace win::user::detail
