#include "registry_hive.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "registry_file.h"
#include "standin/RegistryFileChanged.h"
#include "standin/path.h"
#include "win/error.h"

namespace win::registry {
namespace {

bool SameFile(const struct stat& a, const struct stat& b)
{
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
         a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

bool ReadAll(int fd, std::vector<uint8_t>& out)
{
  out.clear();
  uint8_t buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      return false;
    if (n == 0)
      return true;
    out.insert(out.end(), buffer, buffer + n);
  }
}

bool WriteAll(int fd, const std::vector<uint8_t>& bytes)
{
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// An open file descriptor, closed when it goes.
class Fd {
public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd()
  {
    if (fd_ >= 0)
      ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release()
  {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  bool Close() { return ::close(release()) == 0; }

private:
  int fd_;
};

int FlockRetrying(int fd, int op)
{
  int r;
  do {
    r = ::flock(fd, op);
  } while (r != 0 && errno == EINTR);
  return r;
}

std::filesystem::path WithSuffix(const std::filesystem::path& p, const std::string& suffix)
{
  std::filesystem::path out = p;
  out += suffix;
  return out;
}

}  // namespace

Hive::Hive(std::filesystem::path file) : file_(std::move(file)), lockFile_(WithSuffix(file_, ".lock")) {}

Hive::~Hive()
{
  ForgetFile();
  UnmapChangeCount();
  if (lockFd_ >= 0)
    ::close(lockFd_);
}

// The count lives in the lock file: a lock file given up takes its count
// along, even when the next one opened gets the same descriptor number.
void Hive::CloseLockFile()
{
  UnmapChangeCount();
  ::close(lockFd_);
  lockFd_ = -1;
}

void Hive::UnmapChangeCount()
{
  if (countMap_)
    ::munmap(countMap_, sizeof(uint64_t));
  countMap_ = nullptr;
  countFd_ = -1;
}

std::atomic<uint64_t>* Hive::ChangeCount()
{
  static_assert(std::atomic<uint64_t>::is_always_lock_free, "the count is shared between processes");
  if (countMap_ && countFd_ == lockFd_)
    return static_cast<std::atomic<uint64_t>*>(countMap_);
  UnmapChangeCount();
  if (lockFd_ < 0)
    return nullptr;
  struct stat st {};
  if (::fstat(lockFd_, &st) != 0)
    return nullptr;
  // A new lock file is empty: it grows to hold the count (zero).
  if (st.st_size < static_cast<off_t>(sizeof(uint64_t)) && ::ftruncate(lockFd_, sizeof(uint64_t)) != 0)
    return nullptr;
  void* map = ::mmap(nullptr, sizeof(uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, lockFd_, 0);
  if (map == MAP_FAILED)
    return nullptr;
  countMap_ = map;
  countFd_ = lockFd_;
  return static_cast<std::atomic<uint64_t>*>(countMap_);
}

void Hive::ForgetFile()
{
  if (heldFd_ >= 0)
    ::close(heldFd_);
  heldFd_ = -1;
}

bool Hive::LockFile(Lock mode, bool forWrite)
{
  int op = mode == Lock::Shared ? LOCK_SH : LOCK_EX;
  // The lock file may be replaced under us (its folder removed and made
  // again): lock, then check that the path still names what was locked.
  // A forked child shares its parent's open lock file, and flock belongs to
  // the open file: their locks would not exclude each other, and a read in
  // one could take a tree the other is replacing as current.
  if (lockFd_ >= 0 && lockPid_ != ::getpid()) {
    CloseLockFile();
    locked_ = false;
  }
  for (int attempt = 0; attempt < 16; ++attempt) {
    if (lockFd_ < 0) {
      lockPid_ = ::getpid();
      if (forWrite) {
        std::error_code ec;
        std::filesystem::create_directories(file_.parent_path(), ec);
      }
      lockFd_ = ::open(lockFile_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
      if (lockFd_ < 0)
        lockFd_ = ::open(lockFile_.c_str(), O_RDONLY | O_CLOEXEC);
      if (lockFd_ < 0)
        return !forWrite;  // a hive that cannot be locked can still be read
    }
    if (FlockRetrying(lockFd_, op) != 0)
      return !forWrite;
    struct stat held {
    }, named{};
    if (::fstat(lockFd_, &held) == 0 && ::stat(lockFile_.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino) {
      locked_ = true;
      return true;
    }
    CloseLockFile();
  }
  return false;
}

void Hive::UnlockFile()
{
  if (locked_)
    FlockRetrying(lockFd_, LOCK_UN);
  locked_ = false;
}

Hive::Refreshed Hive::Refresh(bool exclusive, LONG& error)
{
  struct stat st {};
  if (::stat(file_.c_str(), &st) != 0) {
    if (errno != ENOENT && errno != ENOTDIR) {
      error = ERROR_CANTREAD;
      return Refreshed::Failed;
    }
    if (!loaded_ || heldFd_ >= 0) {
      ForgetFile();
      tree_ = std::make_unique<Tree>();
      loaded_ = true;
    }
    return Refreshed::Ok;
  }
  if (loaded_ && heldFd_ >= 0 && SameFile(st, heldStat_))
    return Refreshed::Ok;

  Fd fd(::open(file_.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat fst {};
  std::vector<uint8_t> bytes;
  if (fd.get() < 0 || ::fstat(fd.get(), &fst) != 0 || !ReadAll(fd.get(), bytes)) {
    error = ERROR_CANTREAD;
    return Refreshed::Failed;
  }
  auto tree = std::make_unique<Tree>();
  std::string reason;
  switch (ParseHive(bytes, *tree, reason)) {
  case ParseResult::Ok:
    ForgetFile();
    heldFd_ = fd.release();
    heldStat_ = fst;
    tree_ = std::move(tree);
    loaded_ = true;
    return Refreshed::Ok;
  case ParseResult::NewerVersion:
    if (!newerReported_)
      std::fprintf(stderr, "registry: the hive %s has a newer %s; it is left alone\n", file_.c_str(), reason.c_str());
    newerReported_ = true;
    ForgetFile();
    loaded_ = false;
    error = ERROR_BADDB;
    return Refreshed::Failed;
  case ParseResult::Corrupt:
    break;
  }
  fd.Close();
  if (!exclusive)
    return Refreshed::NeedExclusive;
  if (!Quarantine(reason)) {
    error = ERROR_BADDB;
    return Refreshed::Failed;
  }
  ForgetFile();
  tree_ = std::make_unique<Tree>();
  loaded_ = true;
  return Refreshed::Ok;
}

bool Hive::Quarantine(const std::string& reason)
{
  for (int i = 0; i < 1000; ++i) {
    auto aside = WithSuffix(file_, i == 0 ? ".corrupt" : ".corrupt." + std::to_string(i));
    struct stat st {};
    if (::lstat(aside.c_str(), &st) == 0)
      continue;
    if (::rename(file_.c_str(), aside.c_str()) == 0) {
      std::fprintf(stderr,
                   "registry: the hive %s is damaged (%s); it is kept as %s and the registry "
                   "starts empty\n",
                   file_.c_str(), reason.c_str(), aside.c_str());
      return true;
    }
    break;
  }
  std::fprintf(stderr, "registry: the hive %s is damaged (%s) and cannot be put aside\n", file_.c_str(),
               reason.c_str());
  return false;
}

bool Hive::Store()
{
  std::vector<uint8_t> bytes = SerializeHive(*tree_);
  auto temp = WithSuffix(file_, ".new");
  Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (fd.get() < 0)
    return false;
  // No fsync here: a killed process loses nothing that reached the kernel,
  // and RegFlushKey takes the hive to the disk (the callers flush).
  bool ok = WriteAll(fd.get(), bytes);
  ok = fd.Close() && ok;
  if (!ok || ::rename(temp.c_str(), file_.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  ForgetFile();
  heldFd_ = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC);
  if (heldFd_ < 0 || ::fstat(heldFd_, &heldStat_) != 0) {
    ForgetFile();
    loaded_ = false;  // read it back next time
  }
  return true;
}

// Lets go of the file lock however the call ends; for a write, a change that
// did not reach the file (an exception midway) is dropped from memory too.
class Hive::CallScope {
public:
  explicit CallScope(Hive& hive) : hive_(hive) {}
  ~CallScope()
  {
    if (!committed_)
      hive_.loaded_ = false;
    hive_.UnlockFile();
  }
  void Commit() { committed_ = true; }

private:
  Hive& hive_;
  bool committed_ = false;
};

LONG Hive::Flush()
{
  std::lock_guard guard(mutex_);
  CallScope scope(*this);
  scope.Commit();
  LockFile(Lock::Shared, false);
  Fd fd(::open(file_.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0)
    return errno == ENOENT || errno == ENOTDIR ? ERROR_SUCCESS : ERROR_CANTWRITE;
  LONG result = ::fsync(fd.get()) == 0 ? ERROR_SUCCESS : ERROR_CANTWRITE;
  // The rename that put the file there reaches the disk with its folder.
  Fd dir(::open(file_.parent_path().empty() ? "." : file_.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0)
    ::fsync(dir.get());
  return result;
}

LONG Hive::Read(const std::function<LONG(const Tree&)>& fn)
{
  std::lock_guard guard(mutex_);
  // Every writer raises the shared count before it changes the file, under
  // its exclusive lock: while the count is the one seen when the tree was
  // last checked against the file, nothing changed and the tree is the hive
  // (no lock, no system call). A changed count sends the read through the
  // lock, which waits for a writer still at work.
  std::atomic<uint64_t>* count =
      countMap_ && countFd_ == lockFd_ ? static_cast<std::atomic<uint64_t>*>(countMap_) : nullptr;
  if (loaded_ && seenValid_ && count && count->load(std::memory_order_acquire) == seenCount_)
    return fn(*tree_);
  CallScope scope(*this);
  scope.Commit();  // a reader changes nothing
  bool locked = LockFile(Lock::Shared, false) && locked_;
  // Under the lock the count stands still: writers raise it under theirs.
  count = locked ? ChangeCount() : nullptr;
  uint64_t seen = count ? count->load(std::memory_order_acquire) : 0;
  LONG error = ERROR_SUCCESS;
  Refreshed r = Refresh(false, error);
  if (r == Refreshed::NeedExclusive) {
    // Only a writer's lock may put a damaged hive aside.
    LockFile(Lock::Exclusive, false);
    r = Refresh(true, error);
  }
  seenValid_ = r == Refreshed::Ok && count != nullptr;
  seenCount_ = seen;
  return r == Refreshed::Ok ? fn(*tree_) : error;
}

LONG Hive::Write(const std::function<LONG(Tree&, bool& changed)>& fn)
{
  std::lock_guard guard(mutex_);
  CallScope scope(*this);
  if (!LockFile(Lock::Exclusive, true)) {
    scope.Commit();
    return ERROR_CANTWRITE;
  }
  LONG error = ERROR_SUCCESS;
  if (Refresh(true, error) != Refreshed::Ok) {
    scope.Commit();
    return error;
  }
  bool changed = false;
  LONG result = fn(*tree_, changed);
  if (changed) {
    // Raised before the file changes: a reader that sees the new count
    // waits for this lock and then reads the new file.
    auto* count = ChangeCount();
    if (count)
      seenCount_ = count->fetch_add(1, std::memory_order_acq_rel) + 1;
    if (!Store()) {
      seenValid_ = false;
      return ERROR_CANTWRITE;  // the scope drops the change
    }
    // The tree is the file just written, and no other writer came between.
    seenValid_ = count != nullptr && loaded_;
  }
  scope.Commit();
  return result;
}

void Hive::MarkChanged()
{
  std::lock_guard guard(mutex_);
  CallScope scope(*this);
  scope.Commit();
  seenValid_ = false;
  if (LockFile(Lock::Exclusive, true))
    if (auto* count = ChangeCount())
      count->fetch_add(1, std::memory_order_acq_rel);
}

namespace {

struct Selection {
  std::mutex lock;
  std::filesystem::path chosen;  // set by SetRegistryHive
  bool resolved = false;
  std::shared_ptr<Hive> current;
  std::map<std::filesystem::path, std::weak_ptr<Hive>> open;
};

Selection& Selected()
{
  static Selection* s = new Selection;  // outlives static destructors of clients
  return *s;
}

// The environment's rule (see win/registry.h).
std::filesystem::path HiveFromEnvironment()
{
  const char* file = std::getenv("WIN_REGISTRY");
  if (file && *file)
    return file;
  return win::ToHostPath(win::CurrentMachineKind() == win::MachineKind::Instrument
                             ? u"\\Windows\\Registry\\instrument.hive"
                             : u"C:\\Windows\\Registry\\desktop.hive");
}

}  // namespace

std::shared_ptr<Hive> CurrentHive()
{
  auto& s = Selected();
  std::lock_guard guard(s.lock);
  if (s.resolved)
    return s.current;
  std::filesystem::path file = s.chosen.empty() ? HiveFromEnvironment() : s.chosen;
  s.resolved = true;
  s.current.reset();
  if (file.empty())
    return nullptr;
  file = std::filesystem::absolute(file).lexically_normal();
  auto& slot = s.open[file];
  s.current = slot.lock();
  if (!s.current) {
    s.current = std::make_shared<Hive>(file);
    slot = s.current;
  }
  return s.current;
}

}  // namespace win::registry

namespace win {

void SetRegistryHive(const std::filesystem::path& hiveFile)
{
  auto& s = registry::Selected();
  std::lock_guard guard(s.lock);
  s.chosen = hiveFile;
  s.resolved = false;
}

void RegistryFileChanged()
{
  if (auto hive = registry::CurrentHive())
    hive->MarkChanged();
}

std::filesystem::path RegistryHive()
{
  auto hive = registry::CurrentHive();
  return hive ? hive->File() : std::filesystem::path();
}

}  // namespace win
