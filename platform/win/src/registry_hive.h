// One hive file shared between processes: the tree as it is on disk, read
// again when the file changed, and every change written at once.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <atomic>
#include <cstdint>

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>

#include "registry_tree.h"
#include "win/types.h"

namespace win::registry {

class Hive {
public:
  explicit Hive(std::filesystem::path file);
  ~Hive();
  Hive(const Hive&) = delete;
  Hive& operator=(const Hive&) = delete;

  // Runs fn over the tree as on disk, under the shared lock.
  LONG Read(const std::function<LONG(const Tree&)>& fn);
  // Runs fn over the tree as on disk, under the exclusive lock; when fn sets
  // changed, the tree is written before the lock is let go. A failed write
  // gives ERROR_CANTWRITE and the change is dropped.
  LONG Write(const std::function<LONG(Tree&, bool& changed)>& fn);

  // Takes the hive file as it is now to the disk (fsync).
  LONG Flush();

  // The file was changed by other means than this API: every process
  // reads it again at its next call.
  void MarkChanged();

  const std::filesystem::path& File() const { return file_; }

private:
  class CallScope;
  enum class Lock { Shared, Exclusive };
  enum class Refreshed { Ok, NeedExclusive, Failed };

  bool LockFile(Lock mode, bool forWrite);
  void UnlockFile();
  Refreshed Refresh(bool exclusive, LONG& error);
  bool Quarantine(const std::string& reason);
  bool Store();
  void ForgetFile();
  // The change count that every writer of the hive raises, kept in the lock
  // file and mapped into each process; null when it cannot be mapped.
  std::atomic<uint64_t>* ChangeCount();
  void UnmapChangeCount();
  void CloseLockFile();

  std::mutex mutex_;  // one call at a time in this process: flock is per open file
  std::filesystem::path file_;
  std::filesystem::path lockFile_;
  int lockFd_ = -1;
  pid_t lockPid_ = 0;  // the process that opened lockFd_
  bool locked_ = false;
  // The file the tree was read from, kept open so that its inode cannot be
  // reused by a later file: a different inode at the path means a change.
  int heldFd_ = -1;
  struct stat heldStat_ {};
  bool loaded_ = false;
  bool newerReported_ = false;
  void* countMap_ = nullptr;
  int countFd_ = -1;        // the lock file the count is mapped from
  uint64_t seenCount_ = 0;  // the count when the tree was last checked
  bool seenValid_ = false;
  std::unique_ptr<Tree> tree_;
};

// The hive of the predefined keys in this process (win::SetRegistryHive and
// the environment's rule); null when the rule gives none.
std::shared_ptr<Hive> CurrentHive();

}  // namespace win::registry
