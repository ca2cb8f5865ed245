// WaitForSingleObject / WaitForMultipleObjects over local, named and foreign
// waitable objects (processes, notifications: anything that is Waitable).
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <ctime>
#include <optional>

#include "standin/clock.h"
#include "sync_internal.h"

namespace win::detail {

SyncState& Sync()
{
  static SyncState* state = new SyncState;  // outlives static destructors of clients
  return *state;
}

void SignalChangeLocked()
{
  auto& s = Sync();
  s.generation.fetch_add(1, std::memory_order_release);
  s.changed.notify_all();
  for (auto* word : s.wakeWords)
    WakeWordBump(word);
}

void NotifyWaiters()
{
  std::lock_guard guard(Sync().lock);
  SignalChangeLocked();
}

void WakeWordBump(std::atomic<uint32_t>* word)
{
  word->fetch_add(1, std::memory_order_release);
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

void WakeWordWait(std::atomic<uint32_t>* word, uint32_t seen, int64_t timeoutMs)
{
  timespec ts{};
  if (timeoutMs >= 0) {
    ts.tv_sec = static_cast<time_t>(timeoutMs / 1000);
    ts.tv_nsec = static_cast<long>(timeoutMs % 1000) * 1000000L;
  }
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAIT, seen, timeoutMs >= 0 ? &ts : nullptr, nullptr, 0);
}

namespace {

// The time-out of a wait runs on the process's clock: on the real one a
// blocked wait sleeps until its deadline; on another (a test's manual clock,
// winrun's virtual one) nothing tells the wait that the time moved on, so
// it looks at the clock again this often, and it ends at the latest when
// the time-out has passed on the host, so that a wait never lasts longer
// than on the real clock (a window thread waiting on its worker moves no
// time on).
constexpr int64_t kVirtualClockPollMs = 5;

// How often a wait looks again at named objects it cannot sleep on: the
// others of a wait on several, and mutexes whose owner may end unannounced.
constexpr int64_t kSeveralNamedPollMs = 10;
constexpr int64_t kHeldMutexPollMs = 50;

constexpr DWORD kNothing = 0xFFFFFFFEu;

class WaitRun {
public:
  WaitRun(std::vector<std::shared_ptr<KernelObject>> keep, bool all)
      : keep_(std::move(keep)), all_(all), self_(CurrentThread())
  {
    for (auto& object : keep_) {
      auto* waitable = static_cast<Waitable*>(object.get());
      auto* sync = dynamic_cast<SyncObject*>(waitable);
      waitables_.push_back(waitable);
      syncs_.push_back(sync);
      if (sync && sync->Named())
        named_.push_back(static_cast<NamedSyncObject*>(sync));
    }
    slots_.resize(keep_.size());
    std::sort(named_.begin(), named_.end(), [](NamedSyncObject* a, NamedSyncObject* b) { return a->Key() < b->Key(); });
    // Handles of one named object share its block: lock it once.
    named_.erase(std::unique(named_.begin(), named_.end(),
                             [](NamedSyncObject* a, NamedSyncObject* b) { return a->Key() == b->Key(); }),
                 named_.end());

    for (size_t i = 0; i < syncs_.size(); ++i) {
      if (syncs_[i] && syncs_[i]->Named()) {
        syncs_[i]->Lock();
        syncs_[i]->BeginWait(slots_[i]);
        syncs_[i]->Unlock();
      }
    }
    std::lock_guard guard(Sync().lock);
    for (size_t i = 0; i < syncs_.size(); ++i)
      if (syncs_[i] && !syncs_[i]->Named())
        syncs_[i]->BeginWait(slots_[i]);
    if (!named_.empty()) {
      word_ = named_.front()->WakeWord();
      Sync().wakeWords.push_back(word_);
    }
  }

  ~WaitRun()
  {
    if (word_) {
      std::lock_guard guard(Sync().lock);
      auto& words = Sync().wakeWords;
      words.erase(std::find(words.begin(), words.end(), word_));
    }
  }

  DWORD Run(DWORD ms, const std::function<bool()>* ready)
  {
    auto& sync = Sync();
    std::optional<ScopedStopCallback> onStop;
    if (ms != 0) {
      onStop.emplace([] {
        std::lock_guard guard(Sync().lock);
        SignalChangeLocked();
      });
    }
    const std::shared_ptr<Clock> clock = GetClock();
    const bool realClock = dynamic_cast<RealClock*>(clock.get()) != nullptr;
    const uint64_t deadline = clock->TickMs() + ms;
    const uint64_t realDeadline = RealClock().TickMs() + ms;
    for (;;) {
      uint64_t generation = sync.generation.load(std::memory_order_acquire);
      uint32_t seen = word_ ? word_->load(std::memory_order_acquire) : 0;

      DWORD result = all_ ? TryAll() : TryAny();
      if (result != kNothing)
        return result;
      if (ready && (*ready)())
        return WAIT_OBJECT_0 + static_cast<DWORD>(keep_.size());
      if (ms == 0)
        return WAIT_TIMEOUT;
      if (self_.stop.stop_requested()) {
        SetLastError(ERROR_OPERATION_ABORTED);
        return WAIT_FAILED;
      }
      const uint64_t now = clock->TickMs();
      const uint64_t realNow = realClock ? now : RealClock().TickMs();
      if (ms != INFINITE && (now >= deadline || realNow >= realDeadline))
        return WAIT_TIMEOUT;
      int64_t timeout = -1;
      if (ms != INFINITE)
        timeout = realClock ? static_cast<int64_t>(deadline - now)
                            : std::min<int64_t>(kVirtualClockPollMs, static_cast<int64_t>(realDeadline - realNow));

      if (!word_) {
        std::unique_lock lock(sync.lock);
        if (sync.generation.load(std::memory_order_relaxed) != generation)
          continue;
        if (timeout < 0)
          sync.changed.wait(lock);
        else
          sync.changed.wait_for(lock, std::chrono::milliseconds(timeout));
        continue;
      }
      int64_t poll = -1;
      if (named_.size() > 1)
        poll = kSeveralNamedPollMs;
      for (auto* object : named_)
        if (object->HeldByOther(self_))
          poll = poll < 0 ? kHeldMutexPollMs : std::min(poll, kHeldMutexPollMs);
      if (poll >= 0 && (timeout < 0 || poll < timeout))
        timeout = poll;
      WakeWordWait(word_, seen, timeout);
    }
  }

private:
  static DWORD Outcome(size_t index, bool abandoned)
  {
    return (abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + static_cast<DWORD>(index);
  }

  DWORD TryAny()
  {
    for (size_t i = 0; i < waitables_.size(); ++i) {
      bool abandoned = false;
      SyncObject* sync = syncs_[i];
      if (!sync) {
        if (waitables_[i]->TryWait(abandoned))
          return Outcome(i, abandoned);
        continue;
      }
      bool taken = false;
      if (sync->Named()) {
        sync->Lock();
        if (sync->Reserve(self_, slots_[i])) {
          sync->Commit(self_, slots_[i], abandoned);
          taken = true;
        }
        sync->Unlock();
      } else {
        std::lock_guard guard(Sync().lock);
        if (sync->Reserve(self_, slots_[i])) {
          sync->Commit(self_, slots_[i], abandoned);
          taken = true;
        }
      }
      if (taken)
        return Outcome(i, abandoned);
    }
    return kNothing;
  }

  // Objects that are not ours stay signalled once signalled (threads of
  // others, processes, notifications), so they are tested first and apart;
  // ours are tested and taken together under their locks.
  DWORD TryAll()
  {
    for (size_t i = 0; i < waitables_.size(); ++i) {
      bool abandoned = false;
      if (!syncs_[i] && !waitables_[i]->TryWait(abandoned))
        return kNothing;
    }
    for (auto* object : named_)
      object->Lock();
    DWORD result = kNothing;
    {
      std::lock_guard guard(Sync().lock);
      size_t reserved = 0;
      for (; reserved < syncs_.size(); ++reserved) {
        SyncObject* sync = syncs_[reserved];
        if (sync && !sync->Reserve(self_, slots_[reserved]))
          break;
      }
      if (reserved == syncs_.size()) {
        std::optional<size_t> abandonedAt;
        for (size_t i = 0; i < syncs_.size(); ++i) {
          bool abandoned = false;
          if (syncs_[i])
            syncs_[i]->Commit(self_, slots_[i], abandoned);
          if (abandoned && !abandonedAt)
            abandonedAt = i;
        }
        result = abandonedAt ? Outcome(*abandonedAt, true) : WAIT_OBJECT_0;
      } else {
        for (size_t i = reserved; i-- > 0;)
          if (syncs_[i])
            syncs_[i]->Rollback(self_, slots_[i]);
        // A pulse that could not complete this wait is gone for it.
        for (size_t i = 0; i < syncs_.size(); ++i)
          if (syncs_[i])
            syncs_[i]->BeginWait(slots_[i]);
      }
    }
    for (size_t i = named_.size(); i-- > 0;)
      named_[i]->Unlock();
    return result;
  }

  std::vector<std::shared_ptr<KernelObject>> keep_;
  bool all_;
  ThreadObject& self_;
  std::vector<Waitable*> waitables_;
  std::vector<SyncObject*> syncs_;
  std::vector<NamedSyncObject*> named_;
  std::vector<WaitSlot> slots_;
  std::atomic<uint32_t>* word_ = nullptr;
};

// Two handles of one named object are distinct wrappers of one block.
bool SameObject(KernelObject& a, KernelObject& b)
{
  if (&a == &b)
    return true;
  auto* na = dynamic_cast<NamedSyncObject*>(&a);
  auto* nb = dynamic_cast<NamedSyncObject*>(&b);
  return na && nb && na->Key() == nb->Key();
}

DWORD Wait(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD ms, const std::function<bool()>* ready)
{
  if (count > MAXIMUM_WAIT_OBJECTS || (count > 0 && !handles)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  std::vector<std::shared_ptr<KernelObject>> objects;
  for (DWORD i = 0; i < count; ++i) {
    auto object = LookupForWait(handles[i]);
    if (!object || !dynamic_cast<Waitable*>(object.get())) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    if (waitAll &&
        std::any_of(objects.begin(), objects.end(), [&](const auto& other) { return SameObject(*other, *object); })) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return WAIT_FAILED;
    }
    objects.push_back(std::move(object));
  }
  // The run holds the objects and drops them after it, outside every lock.
  WaitRun run(std::move(objects), waitAll != FALSE);
  return run.Run(ms, ready);
}

}  // namespace

DWORD WaitForObjectsOr(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll, DWORD dwMilliseconds,
                       const std::function<bool()>& ready)
{
  return Wait(nCount, lpHandles, bWaitAll, dwMilliseconds, &ready);
}

}  // namespace win::detail

extern "C" DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds)
{
  return win::detail::Wait(1, &hHandle, FALSE, dwMilliseconds, nullptr);
}

extern "C" DWORD WINAPI WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll,
                                               DWORD dwMilliseconds)
{
  if (nCount == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  return win::detail::Wait(nCount, lpHandles, bWaitAll, dwMilliseconds, nullptr);
}
