// Shared inside the stand-in: the wait engine's state, the objects it knows
// in detail, and the thread record the waits and mutexes use.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <vector>

#include "win/handle.h"
#include "win/sync.h"
#include "win/thread.h"

namespace win::detail {

// One lock guards the state of every local sync object, so that a wait for
// several of them tests and takes them in one step.
struct SyncState {
  std::mutex lock;
  std::condition_variable changed;
  std::atomic<uint64_t> generation{0};
  // Waits that sleep on a cross-process word instead of `changed`.
  std::vector<std::atomic<uint32_t>*> wakeWords;
};
SyncState& Sync();
// Records a change and wakes every wait; the caller holds Sync().lock.
void SignalChangeLocked();

// Cross-process wake word: futex wait and wake on a word in shared memory.
void WakeWordBump(std::atomic<uint32_t>* word);
// False on time-out; spurious returns are allowed. timeoutMs < 0: no limit.
void WakeWordWait(std::atomic<uint32_t>* word, uint32_t seen, int64_t timeoutMs);

class ThreadObject;

// Per-wait notes of one object (pulse sequence seen at the start, a
// reservation of a wait-all in progress).
struct WaitSlot {
  uint64_t pulseSeen = 0;
  bool pulseTaken = false;
  bool ownerDied = false;
};

// The events, mutexes, semaphores and threads of this stand-in. Reserve and
// Commit run with the object's state locked: Sync().lock for local objects,
// Lock() in addition for named ones.
class SyncObject : public Waitable {
public:
  virtual bool Named() const { return false; }
  virtual void Lock() {}
  virtual void Unlock() {}
  // Notes the pulse count at the start of a wait.
  virtual void BeginWait(WaitSlot&) {}
  // True when a wait of `self` could take the object now.
  virtual bool Reserve(ThreadObject& self, WaitSlot& slot) = 0;
  // Takes what Reserve found; abandoned is set for a mutex of a dead owner.
  virtual void Commit(ThreadObject& self, WaitSlot& slot, bool& abandoned) = 0;
  // Gives back what Reserve took (a named mutex locked on trial).
  virtual void Rollback(ThreadObject&, WaitSlot&) {}

  bool TryWait(bool& abandoned) override;
};

// A named object; its wake word changes with every change of its state.
class NamedSyncObject : public SyncObject {
public:
  bool Named() const override { return true; }
  virtual std::atomic<uint32_t>* WakeWord() = 0;
  // Orders named objects for locking in a wait-all.
  virtual const std::string& Key() const = 0;
  // A mutex held by a thread other than `self`: its end is not announced.
  virtual bool HeldByOther(ThreadObject&) { return false; }
};

// The record of a thread: created by CreateThread, or on first use for a
// thread started otherwise (the main thread, std::thread).
class ThreadObject : public SyncObject {
public:
  ThreadObject();
  ~ThreadObject() override;

  bool Reserve(ThreadObject&, WaitSlot&) override { return ended; }
  void Commit(ThreadObject&, WaitSlot&, bool&) override {}

  std::atomic<DWORD> id{0};
  std::atomic<int> priority{THREAD_PRIORITY_NORMAL};
  std::stop_source stop;

  // Start gate, under gateLock.
  std::mutex gateLock;
  std::condition_variable gate;
  DWORD suspendCount = 0;
  bool started = false;
  LPTHREAD_START_ROUTINE routine = nullptr;
  LPVOID parameter = nullptr;

  // Under Sync().lock.
  bool ended = false;
  DWORD exitCode = STILL_ACTIVE;
  bool exitForced = false;
  DWORD forcedCode = 0;
  DWORD exitThreadCode = 0;
  bool exitThreadCalled = false;

  // Mutexes this thread owns: local ones by pointer (under Sync().lock),
  // named ones as their mappings, which must stay mapped while owned.
  std::vector<SyncObject*> ownedLocal;
  std::mutex ownedNamedLock;
  std::vector<std::shared_ptr<void>> ownedNamed;
};

// The calling thread's record.
ThreadObject& CurrentThread();
std::shared_ptr<ThreadObject> CurrentThreadShared();
// Thread record of a handle or of the GetCurrentThread pseudo handle.
std::shared_ptr<ThreadObject> LookupThread(HANDLE handle);
// Object of a handle for a wait (the pseudo handle included).
std::shared_ptr<KernelObject> LookupForWait(HANDLE handle);
#define WIN_PSEUDO_THREAD_HANDLE (reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2)))

// Called on the thread that ends, before its handle is signalled: local
// mutexes it owns become abandoned, named ones stay mapped for the kernel to
// mark.
void AbandonOwnedLocked(ThreadObject& thread);
void KeepOwnedNamedMapped(ThreadObject& thread);

// Named objects (sync_named.cpp). Kinds share one namespace.
enum class NamedKind : uint32_t { Event = 1, Mutex = 2, Semaphore = 3 };
struct NamedParams {
  bool manualReset = false;
  bool initialState = false;
  bool initialOwner = false;
  LONG initialCount = 0;
  LONG maximumCount = 0;
};
// Creates or opens; sets `existed`. Null with the last error set on failure.
std::shared_ptr<NamedSyncObject> CreateNamed(NamedKind kind, std::u16string_view name, const NamedParams& params,
                                             bool& existed);
// Opens an existing one; null (ERROR_FILE_NOT_FOUND, ERROR_INVALID_HANDLE for
// another kind) on failure.
std::shared_ptr<NamedSyncObject> OpenNamed(NamedKind kind, std::u16string_view name);

// Operations on named objects (sync_named.cpp), with Win32 results.
BOOL NamedEventSet(NamedSyncObject& event, int how);  // EVENT_SET/RESET/PULSE
BOOL NamedMutexRelease(NamedSyncObject& mutex);
BOOL NamedSemaphoreRelease(NamedSyncObject& semaphore, LONG count, LPLONG previous);
bool IsNamedKind(NamedSyncObject& object, NamedKind kind);

}  // namespace win::detail
