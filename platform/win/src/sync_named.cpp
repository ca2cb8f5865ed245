// Named events, mutexes and semaphores shared by the processes of a machine.
//
// Each object is one block in a file of /dev/shm whose name comes from a
// hash of the machine root and of the object name. A block is published
// whole: it is built under a temporary name and linked into place, so an
// open never sees it half made. Creating, opening and the last close of a
// name run under an flock of the file; the block lists the processes that
// hold it (pid and start time), and the last one to close removes the file.
// A block that no live process holds any more (its holders were killed) is
// removed by the next create or open, which then starts a new object.
//
// State of events and semaphores is guarded by a robust process-shared
// mutex. A named Win32 mutex is itself a robust process-shared mutex: when
// its owner thread or process ends without releasing it, the kernel marks it
// and the next owner is told WAIT_ABANDONED. Every change bumps the block's
// wake word, on which waiting processes sleep (futex).
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unordered_map>

#include "standin/path.h"
#include "sync_internal.h"

namespace win::detail {
namespace {

constexpr uint32_t kMagic = 0x4E573332;  // "23WN"
constexpr size_t kMaxName = MAX_PATH;
constexpr int kMaxHolders = 64;
constexpr const char* kFolder = "/dev/shm";

struct Holder {
  int32_t pid;
  uint32_t count;
  uint64_t startTime;
};

struct Block {
  uint32_t magic;
  uint32_t kind;
  uint32_t dead;  // under the file lock; set just before the file goes
  uint32_t nameLength;
  char16_t name[kMaxName];
  Holder holders[kMaxHolders];  // under the file lock
  std::atomic<uint32_t> wake;
  pthread_mutex_t lock;  // state of events and semaphores; the mutex itself
  // Event.
  uint32_t manualReset;
  uint32_t signalled;
  uint64_t pulseSeq;
  uint64_t tokenSeq;
  uint32_t tokenAvailable;
  // Semaphore.
  int32_t count;
  int32_t maximum;
  // Mutex: owner is pid << 32 | thread id, 0 when free.
  std::atomic<uint64_t> owner;
  uint32_t recursion;
  std::atomic<uint32_t> abandonedPending;
};
static_assert(std::atomic<uint32_t>::is_always_lock_free);
static_assert(std::atomic<uint64_t>::is_always_lock_free);

uint64_t Fnv1a(const void* data, size_t size, uint64_t hash = 14695981039346656037ull)
{
  auto* bytes = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < size; ++i) {
    hash ^= bytes[i];
    hash *= 1099511628211ull;
  }
  return hash;
}

// Start time of a process in clock ticks since boot, 0 when it is gone or a
// zombie; with the pid it names one process even when pids are reused.
uint64_t ProcessStartTime(int pid)
{
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  auto close = text.rfind(')');
  if (close == std::string::npos)
    return 0;
  std::istringstream fields(text.substr(close + 1));
  std::string field;
  // Fields after the command: 3 state ... 22 start time.
  for (int index = 3; index <= 22 && fields >> field; ++index) {
    if (index == 3 && (field == "Z" || field == "X"))
      return 0;
    if (index == 22)
      return std::stoull(field);
  }
  return 0;
}

uint64_t OwnStartTime()
{
  static const uint64_t start = ProcessStartTime(getpid());
  return start;
}

bool HolderAlive(const Holder& holder)
{
  if (holder.pid == getpid())
    return holder.startTime == OwnStartTime();
  uint64_t start = ProcessStartTime(holder.pid);
  return start != 0 && start == holder.startTime;
}

// Forgets holders that have ended; true when a live one remains.
bool PruneHolders(Block& block)
{
  bool live = false;
  for (auto& holder : block.holders) {
    if (holder.count == 0)
      continue;
    if (HolderAlive(holder))
      live = true;
    else
      holder = Holder{};
  }
  return live;
}

bool AddHolder(Block& block)
{
  int pid = getpid();
  for (auto& holder : block.holders) {
    if (holder.count > 0 && holder.pid == pid && holder.startTime == OwnStartTime()) {
      ++holder.count;
      return true;
    }
  }
  for (int pass = 0; pass < 2; ++pass) {
    for (auto& holder : block.holders) {
      if (holder.count == 0) {
        holder = Holder{pid, 1, OwnStartTime()};
        return true;
      }
    }
    PruneHolders(block);
  }
  return false;
}

void DropHolder(Block& block)
{
  int pid = getpid();
  for (auto& holder : block.holders) {
    if (holder.count > 0 && holder.pid == pid && holder.startTime == OwnStartTime()) {
      if (--holder.count == 0)
        holder = Holder{};
      return;
    }
  }
}

// Locks a robust mutex; a holder that died leaves its state as it was.
void RobustLock(pthread_mutex_t* mutex)
{
  if (pthread_mutex_lock(mutex) == EOWNERDEAD)
    pthread_mutex_consistent(mutex);
}

void InitLock(pthread_mutex_t* mutex)
{
  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
  pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
  pthread_mutex_init(mutex, &attributes);
  pthread_mutexattr_destroy(&attributes);
}

uint64_t OwnerKey(const ThreadObject& thread)
{
  return (static_cast<uint64_t>(static_cast<uint32_t>(getpid())) << 32) | thread.id.load();
}

// Wakes the waits of this process at once (they may sleep on another word).
void NotifyLocalWaits()
{
  std::lock_guard guard(Sync().lock);
  SignalChangeLocked();
}

class Mapping;

struct Registry {
  std::mutex lock;
  std::unordered_map<std::string, std::weak_ptr<Mapping>> mappings;
};

Registry& TheRegistry()
{
  static Registry* registry = new Registry;
  return *registry;
}

// One process's view of one block: a single mapping per name and process,
// so that a robust mutex always has the same address in it.
class Mapping {
public:
  Mapping(std::string path, int fd, Block* block) : path_(std::move(path)), fd_(fd), block_(block) {}

  ~Mapping()
  {
    auto& registry = TheRegistry();
    std::lock_guard guard(registry.lock);
    auto it = registry.mappings.find(path_);
    if (it != registry.mappings.end() && it->second.expired())
      registry.mappings.erase(it);
    Leave();
    munmap(block_, sizeof(Block));
    close(fd_);
  }

  // Gives up this process's hold on the block (the last holder removes its
  // file); the mapping itself stays. The caller holds the registry lock.
  void Leave()
  {
    if (left_)
      return;
    left_ = true;
    flock(fd_, LOCK_EX);
    if (!block_->dead) {
      DropHolder(*block_);
      if (!PruneHolders(*block_)) {
        block_->dead = 1;
        unlink(path_.c_str());
      }
    }
    flock(fd_, LOCK_UN);
  }

  Mapping(const Mapping&) = delete;
  Mapping& operator=(const Mapping&) = delete;

  Block& block() { return *block_; }
  const std::string& path() const { return path_; }

private:
  std::string path_;
  int fd_;
  Block* block_;
  bool left_ = false;
};

// Handles still open when the process exits are closed as the system would:
// the process stops holding its blocks, so the last one out removes them.
// Nothing is unmapped, as other threads may still run.
void LeaveAllAtExit()
{
  auto& registry = TheRegistry();
  std::lock_guard guard(registry.lock);
  for (auto& [path, weak] : registry.mappings)
    if (auto mapping = weak.lock())
      mapping->Leave();
}

// Mappings of mutexes whose owner thread ended while owning them: they stay
// mapped until the thread is gone, because the kernel marks the mutex
// abandoned after the thread's last user code has run.
struct Kept {
  DWORD thread;
  std::shared_ptr<void> mapping;
};
std::mutex& KeptLock()
{
  static auto* lock = new std::mutex;
  return *lock;
}
std::vector<Kept>& KeptMappings()
{
  static auto* kept = new std::vector<Kept>;
  return *kept;
}

bool ThreadGone(DWORD thread) { return access(("/proc/self/task/" + std::to_string(thread)).c_str(), F_OK) != 0; }

// Lets go of the mappings of threads that have ended by now.
void PruneKept()
{
  std::vector<Kept> gone;
  {
    std::lock_guard guard(KeptLock());
    auto& kept = KeptMappings();
    for (auto it = kept.begin(); it != kept.end();) {
      if (ThreadGone(it->thread)) {
        gone.push_back(std::move(*it));
        it = kept.erase(it);
      } else {
        ++it;
      }
    }
  }
}

std::string PathOf(std::u16string_view name)
{
  std::error_code error;
  auto root = std::filesystem::weakly_canonical(MachineRoot(), error);
  if (error)
    root = MachineRoot();
  std::string rootText = root.lexically_normal().string();
  while (rootText.size() > 1 && rootText.back() == '/')
    rootText.pop_back();
  uint64_t machine = Fnv1a(rootText.data(), rootText.size());
  uint64_t object = Fnv1a(name.data(), name.size() * sizeof(char16_t));
  char text[80];
  std::snprintf(text, sizeof(text), "%s/w32-%016llx-%016llx", kFolder, static_cast<unsigned long long>(machine),
                static_cast<unsigned long long>(object));
  return text;
}

bool SameName(const Block& block, std::u16string_view name)
{
  return block.nameLength == name.size() && std::equal(name.begin(), name.end(), block.name);
}

Block* MapBlock(int fd)
{
  void* memory = mmap(nullptr, sizeof(Block), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  return memory == MAP_FAILED ? nullptr : static_cast<Block*>(memory);
}

void InitBlock(Block& block, NamedKind kind, std::u16string_view name, const NamedParams& params)
{
  std::memset(static_cast<void*>(&block), 0, sizeof(Block));
  block.magic = kMagic;
  block.kind = static_cast<uint32_t>(kind);
  block.nameLength = static_cast<uint32_t>(name.size());
  std::copy(name.begin(), name.end(), block.name);
  InitLock(&block.lock);
  block.manualReset = params.manualReset;
  block.signalled = params.initialState;
  block.count = params.initialCount;
  block.maximum = params.maximumCount;
  AddHolder(block);
}

// Finds or makes the block of a name. `owner` (a new mutex only) takes the
// mutex before the block is published.
std::shared_ptr<Mapping> Attach(NamedKind kind, std::u16string_view name, const NamedParams* create,
                                ThreadObject* owner, bool& existed)
{
  if (name.size() > kMaxName) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return nullptr;
  }
  std::string path = PathOf(name);
  PruneKept();
  static std::once_flag atExit;
  std::call_once(atExit, [] { std::atexit(LeaveAllAtExit); });
  auto& registry = TheRegistry();
  std::unique_lock guard(registry.lock);
  auto found = registry.mappings.find(path);
  if (auto known = found != registry.mappings.end() ? found->second.lock() : nullptr) {
    if (known->block().kind != static_cast<uint32_t>(kind) || !SameName(known->block(), name)) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    existed = true;
    return known;
  }
  static std::atomic<uint32_t> temporaries{0};
  for (int attempt = 0; attempt < 1000; ++attempt) {
    int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd >= 0) {
      Block* block = MapBlock(fd);
      if (!block) {
        close(fd);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
      }
      flock(fd, LOCK_EX);
      auto drop = [&] {
        flock(fd, LOCK_UN);
        munmap(block, sizeof(Block));
        close(fd);
      };
      if (block->magic != kMagic) {
        drop();
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
      }
      if (block->dead) {
        drop();
        continue;
      }
      if (!PruneHolders(*block)) {
        // Left behind by processes that were killed: start afresh.
        block->dead = 1;
        unlink(path.c_str());
        drop();
        continue;
      }
      if (block->kind != static_cast<uint32_t>(kind) || !SameName(*block, name)) {
        drop();
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
      }
      if (!AddHolder(*block)) {
        drop();
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
      }
      flock(fd, LOCK_UN);
      auto mapping = std::make_shared<Mapping>(path, fd, block);
      registry.mappings[path] = mapping;
      existed = true;
      return mapping;
    }
    if (errno != ENOENT) {
      SetLastError(errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_INVALID_HANDLE);
      return nullptr;
    }
    if (!create) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return nullptr;
    }
    std::string temporary =
        std::string(kFolder) + "/w32tmp-" + std::to_string(getpid()) + "-" + std::to_string(temporaries.fetch_add(1));
    fd = open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 || ftruncate(fd, sizeof(Block)) != 0) {
      if (fd >= 0) {
        close(fd);
        unlink(temporary.c_str());
      }
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    Block* block = MapBlock(fd);
    if (!block) {
      close(fd);
      unlink(temporary.c_str());
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    InitBlock(*block, kind, name, *create);
    if (owner) {
      RobustLock(&block->lock);
      block->owner = OwnerKey(*owner);
      block->recursion = 1;
    }
    int linked = link(temporary.c_str(), path.c_str());
    int linkError = errno;
    unlink(temporary.c_str());
    if (linked == 0) {
      auto mapping = std::make_shared<Mapping>(path, fd, block);
      registry.mappings[path] = mapping;
      existed = false;
      return mapping;
    }
    if (owner)
      pthread_mutex_unlock(&block->lock);
    munmap(block, sizeof(Block));
    close(fd);
    if (linkError != EEXIST) {
      SetLastError(ERROR_ACCESS_DENIED);
      return nullptr;
    }
  }
  SetLastError(ERROR_BUSY);
  return nullptr;
}

class NamedBase : public NamedSyncObject {
public:
  explicit NamedBase(std::shared_ptr<Mapping> mapping) : mapping_(std::move(mapping)) {}

  std::atomic<uint32_t>* WakeWord() override { return &block().wake; }
  const std::string& Key() const override { return mapping_->path(); }
  NamedKind Kind() { return static_cast<NamedKind>(block().kind); }

protected:
  Block& block() const { return mapping_->block(); }
  void Changed()
  {
    WakeWordBump(&block().wake);
    NotifyLocalWaits();
  }

  std::shared_ptr<Mapping> mapping_;
};

class NamedEvent : public NamedBase {
public:
  using NamedBase::NamedBase;

  void Lock() override { RobustLock(&block().lock); }
  void Unlock() override { pthread_mutex_unlock(&block().lock); }
  void BeginWait(WaitSlot& slot) override { slot.pulseSeen = block().pulseSeq; }

  bool Reserve(ThreadObject&, WaitSlot& slot) override
  {
    Block& b = block();
    slot.pulseTaken = false;
    if (b.signalled)
      return true;
    bool pulsed = b.manualReset ? b.pulseSeq != slot.pulseSeen : b.tokenAvailable && b.tokenSeq > slot.pulseSeen;
    slot.pulseTaken = pulsed;
    return pulsed;
  }

  void Commit(ThreadObject&, WaitSlot& slot, bool&) override
  {
    Block& b = block();
    if (slot.pulseTaken) {
      if (!b.manualReset)
        b.tokenAvailable = 0;
      slot.pulseSeen = b.pulseSeq;
    } else if (!b.manualReset) {
      b.signalled = 0;
    }
  }

  BOOL Modify(int how)
  {
    Block& b = block();
    Lock();
    switch (how) {
    case EVENT_SET:
      b.signalled = 1;
      break;
    case EVENT_RESET:
      b.signalled = 0;
      break;
    case EVENT_PULSE:
      ++b.pulseSeq;
      if (!b.manualReset) {
        b.tokenSeq = b.pulseSeq;
        b.tokenAvailable = 1;
      }
      b.signalled = 0;
      break;
    }
    Unlock();
    if (how != EVENT_RESET)
      Changed();
    return TRUE;
  }
};

class NamedSemaphore : public NamedBase {
public:
  using NamedBase::NamedBase;

  void Lock() override { RobustLock(&block().lock); }
  void Unlock() override { pthread_mutex_unlock(&block().lock); }
  bool Reserve(ThreadObject&, WaitSlot&) override { return block().count > 0; }
  void Commit(ThreadObject&, WaitSlot&, bool&) override { --block().count; }

  BOOL Release(LONG count, LPLONG previous)
  {
    Block& b = block();
    Lock();
    if (count > b.maximum - b.count) {
      Unlock();
      SetLastError(ERROR_TOO_MANY_POSTS);
      return FALSE;
    }
    if (previous)
      *previous = b.count;
    b.count += count;
    Unlock();
    Changed();
    return TRUE;
  }
};

class NamedMutex : public NamedBase {
public:
  using NamedBase::NamedBase;

  // Reserve tries the mutex itself: pulseTaken marks "locked on trial",
  // ownerDied that the previous owner ended holding it.
  bool Reserve(ThreadObject& self, WaitSlot& slot) override
  {
    Block& b = block();
    slot.pulseTaken = false;
    slot.ownerDied = false;
    if (b.owner.load() == OwnerKey(self))
      return true;
    int rc = pthread_mutex_trylock(&b.lock);
    if (rc == EOWNERDEAD) {
      pthread_mutex_consistent(&b.lock);
      slot.ownerDied = true;
      rc = 0;
    }
    slot.pulseTaken = rc == 0;
    return rc == 0;
  }

  void Commit(ThreadObject& self, WaitSlot& slot, bool& abandoned) override
  {
    Block& b = block();
    if (!slot.pulseTaken) {
      ++b.recursion;
      return;
    }
    b.owner = OwnerKey(self);
    b.recursion = 1;
    abandoned = b.abandonedPending.exchange(0) != 0 || slot.ownerDied;
    std::lock_guard guard(self.ownedNamedLock);
    self.ownedNamed.push_back(mapping_);
  }

  void Rollback(ThreadObject&, WaitSlot& slot) override
  {
    if (!slot.pulseTaken)
      return;
    if (slot.ownerDied)
      block().abandonedPending = 1;
    pthread_mutex_unlock(&block().lock);
    WakeWordBump(&block().wake);
  }

  bool HeldByOther(ThreadObject& self) override
  {
    uint64_t owner = block().owner.load();
    return owner != 0 && owner != OwnerKey(self);
  }

  // Ownership taken at creation (CreateMutex with initial owner).
  void Adopt(ThreadObject& self)
  {
    std::lock_guard guard(self.ownedNamedLock);
    self.ownedNamed.push_back(mapping_);
  }

  BOOL Release(ThreadObject& self)
  {
    Block& b = block();
    if (b.owner.load() != OwnerKey(self)) {
      SetLastError(ERROR_NOT_OWNER);
      return FALSE;
    }
    if (--b.recursion > 0)
      return TRUE;
    b.owner = 0;
    std::shared_ptr<void> mapping;  // dropped after the lock of the list
    {
      std::lock_guard guard(self.ownedNamedLock);
      auto& owned = self.ownedNamed;
      auto it = std::find(owned.begin(), owned.end(), std::static_pointer_cast<void>(mapping_));
      if (it != owned.end()) {
        mapping = std::move(*it);
        owned.erase(it);
      }
    }
    pthread_mutex_unlock(&b.lock);
    Changed();
    return TRUE;
  }
};

std::shared_ptr<NamedSyncObject> Wrap(NamedKind kind, std::shared_ptr<Mapping> mapping)
{
  switch (kind) {
  case NamedKind::Event:
    return std::make_shared<NamedEvent>(std::move(mapping));
  case NamedKind::Mutex:
    return std::make_shared<NamedMutex>(std::move(mapping));
  case NamedKind::Semaphore:
    return std::make_shared<NamedSemaphore>(std::move(mapping));
  }
  return nullptr;
}

}  // namespace

std::shared_ptr<NamedSyncObject> CreateNamed(NamedKind kind, std::u16string_view name, const NamedParams& params,
                                             bool& existed)
{
  ThreadObject* owner = kind == NamedKind::Mutex && params.initialOwner ? &CurrentThread() : nullptr;
  auto mapping = Attach(kind, name, &params, owner, existed);
  if (!mapping)
    return nullptr;
  auto object = Wrap(kind, std::move(mapping));
  if (owner && !existed)
    static_cast<NamedMutex&>(*object).Adopt(*owner);
  return object;
}

std::shared_ptr<NamedSyncObject> OpenNamed(NamedKind kind, std::u16string_view name)
{
  bool existed = false;
  auto mapping = Attach(kind, name, nullptr, nullptr, existed);
  return mapping ? Wrap(kind, std::move(mapping)) : nullptr;
}

bool IsNamedKind(NamedSyncObject& object, NamedKind kind) { return static_cast<NamedBase&>(object).Kind() == kind; }

BOOL NamedEventSet(NamedSyncObject& event, int how) { return static_cast<NamedEvent&>(event).Modify(how); }

BOOL NamedMutexRelease(NamedSyncObject& mutex) { return static_cast<NamedMutex&>(mutex).Release(CurrentThread()); }

BOOL NamedSemaphoreRelease(NamedSyncObject& semaphore, LONG count, LPLONG previous)
{
  return static_cast<NamedSemaphore&>(semaphore).Release(count, previous);
}

void KeepOwnedNamedMapped(ThreadObject& thread)
{
  std::vector<std::shared_ptr<void>> owned;
  {
    std::lock_guard guard(thread.ownedNamedLock);
    owned.swap(thread.ownedNamed);
  }
  if (owned.empty())
    return;
  std::lock_guard guard(KeptLock());
  for (auto& mapping : owned)
    KeptMappings().push_back(Kept{thread.id.load(), std::move(mapping)});
}

}  // namespace win::detail
