// Events, mutexes and semaphores of this process, the entry points of all
// sync objects (named ones are in sync_named.cpp), and critical sections.
#include "win/sync.h"

#include <algorithm>
#include <new>

#include "standin/text.h"
#include "sync_internal.h"
#include "win/codepage.h"

namespace win::detail {

// One attempt without blocking. Reserve asks whether the object can be taken and Commit takes it;
// both run under one lock, so no other thread can take it in between.
bool SyncObject::TryWait(bool& abandoned)
{
  ThreadObject& self = CurrentThread();
  WaitSlot slot;
  abandoned = false;
  // A named object brings its own lock, while the objects of this process share Sync().lock.
  if (Named()) {
    Lock();
    bool ok = Reserve(self, slot);
    if (ok)
      Commit(self, slot, abandoned);
    Unlock();
    return ok;
  }
  std::lock_guard guard(Sync().lock);
  if (!Reserve(self, slot))
    return false;
  Commit(self, slot, abandoned);
  return true;
}

namespace {

// signalled_ is the lasting state, whereas a pulse is an event in time that only waits already
// under way may see. Pulses are therefore numbered, and each wait keeps in its slot the number it
// has seen.
class LocalEvent : public SyncObject {
public:
  LocalEvent(bool manual, bool initial) : manual_(manual), signalled_(initial) {}

  // Pulses up to this number came before the wait and must not end it: a wait begun at 3 reacts to
  // pulse 4.
  void BeginWait(WaitSlot& slot) override { slot.pulseSeen = pulseSeq_; }

  // Writes only to the slot and leaves the event as it is, so a wait can ask repeatedly and take
  // nothing until Commit.
  bool Reserve(ThreadObject&, WaitSlot& slot) override
  {
    slot.pulseTaken = false;
    if (signalled_)
      return true;
    // A pulse during this wait counts once: for every waiter of a
    // manual-reset event, for the first one to look of an auto-reset one.
    bool pulsed = manual_ ? pulseSeq_ != slot.pulseSeen : tokenAvailable_ && tokenSeq_ > slot.pulseSeen;
    // Tells Commit to use up the pulse and not the signalled state.
    slot.pulseTaken = pulsed;
    return pulsed;
  }

  void Commit(ThreadObject&, WaitSlot& slot, bool&) override
  {
    if (slot.pulseTaken) {
      if (!manual_)
        tokenAvailable_ = false;
      // Keeps one pulse from letting the same wait through twice.
      slot.pulseSeen = pulseSeq_;
    } else if (!manual_) {
      // An auto-reset event lets one waiter through for each set.
      signalled_ = false;
    }
  }

  // EVENT_SET, EVENT_RESET or EVENT_PULSE; the caller holds Sync().lock.
  void ModifyLocked(int how)
  {
    switch (how) {
    case EVENT_SET:
      signalled_ = true;
      break;
    case EVENT_RESET:
      signalled_ = false;
      // A reset cannot make a waiter ready, so it skips the notification below.
      return;
    case EVENT_PULSE:
      ++pulseSeq_;
      if (!manual_) {
        // There is one token at most: a second pulse before the first is taken renews it and does
        // not add another.
        tokenSeq_ = pulseSeq_;
        tokenAvailable_ = true;
      }
      // A pulse leaves the event reset, even if it was set before.
      signalled_ = false;
      break;
    }
    SignalChangeLocked();
  }

private:
  bool manual_;
  bool signalled_;
  uint64_t pulseSeq_ = 0;
  // The number of the pulse that issued the auto-reset token; a wait that began at or after it may
  // not take the token.
  uint64_t tokenSeq_ = 0;
  bool tokenAvailable_ = false;
};

// Ownership is kept on both sides: owner_ names the thread, and the thread's ownedLocal lists the
// mutex. Both change under Sync().lock and have to agree, because AbandonOwnedLocked finds the
// mutexes to give up through that list.
class LocalMutex : public SyncObject {
public:
  ~LocalMutex() override
  {
    std::lock_guard guard(Sync().lock);
    // Without this the owner's list would keep a pointer to a destroyed mutex.
    if (owner_)
      std::erase(owner_->ownedLocal, this);
  }

  bool Reserve(ThreadObject& self, WaitSlot&) override { return owner_ == nullptr || owner_ == &self; }

  void Commit(ThreadObject& self, WaitSlot&, bool& abandoned) override
  {
    if (owner_ == &self) {
      // Entering again only counts, and each entry needs its own release.
      ++recursion_;
      return;
    }
    owner_ = &self;
    recursion_ = 1;
    self.ownedLocal.push_back(this);
    // The first new owner after an abandonment is told of it, once.
    abandoned = abandoned_;
    abandoned_ = false;
  }

  BOOL ReleaseLocked(ThreadObject& self)
  {
    if (owner_ != &self) {
      SetLastError(ERROR_NOT_OWNER);
      return FALSE;
    }
    // Entered twice, the mutex stays owned after the first release and becomes free with the
    // second.
    if (--recursion_ == 0) {
      owner_ = nullptr;
      std::erase(self.ownedLocal, this);
      SignalChangeLocked();
    }
    return TRUE;
  }

  // The owner ended without releasing; the caller holds Sync().lock.
  void AbandonLocked()
  {
    // Leaves ownedLocal alone, because AbandonOwnedLocked is walking that list and clears it
    // afterwards.
    owner_ = nullptr;
    recursion_ = 0;
    abandoned_ = true;
  }

private:
  ThreadObject* owner_ = nullptr;
  uint32_t recursion_ = 0;
  bool abandoned_ = false;
};

// count_ stays between 0 and maximum_: CreateSemaphoreW checks the start values, Reserve lets a
// wait through only above 0, and ReleaseLocked guards the upper end.
class LocalSemaphore : public SyncObject {
public:
  LocalSemaphore(LONG initial, LONG maximum) : count_(initial), maximum_(maximum) {}

  bool Reserve(ThreadObject&, WaitSlot&) override { return count_ > 0; }
  void Commit(ThreadObject&, WaitSlot&, bool&) override { --count_; }

  BOOL ReleaseLocked(LONG count, LPLONG previous)
  {
    // Written as a subtraction so that a large count cannot overflow. With a maximum of 5 and 3
    // available, releasing 3 exceeds the 2 left and fails with nothing changed.
    if (count > maximum_ - count_) {
      SetLastError(ERROR_TOO_MANY_POSTS);
      return FALSE;
    }
    if (previous)
      *previous = count_;
    count_ += count;
    SignalChangeLocked();
    return TRUE;
  }

private:
  LONG count_;
  LONG maximum_;
};

bool HasName(LPCWSTR name) { return name != nullptr && name[0] != 0; }

// Object names of the A entry points are in the ANSI code page.
std::u16string AnsiName(LPCSTR name)
{
  int length = MultiByteToWideChar(CP_ACP, 0, name, -1, nullptr, 0);
  if (length <= 0)
    return {};
  std::u16string wide(static_cast<size_t>(length), u'\0');
  MultiByteToWideChar(CP_ACP, 0, name, -1, wide.data(), length);
  // The length counts the terminating zero, since -1 was passed; the string must not keep it as a
  // character.
  wide.resize(static_cast<size_t>(length - 1));
  return wide;
}

HANDLE Publish(std::shared_ptr<KernelObject> object, bool existed)
{
  HANDLE handle = AllocHandle(std::move(object));
  // Set after the handle is made, so that the caller can tell a new object from an existing one
  // although both give a handle.
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

HANDLE CreateOrOpenNamed(NamedKind kind, LPCWSTR name, const NamedParams& params)
{
  bool existed = false;
  auto object = CreateNamed(kind, std::u16string_view(name, WideLength(name)), params, existed);
  if (!object)
    return nullptr;
  return Publish(std::move(object), existed);
}

HANDLE OpenExisting(NamedKind kind, LPCWSTR name)
{
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto object = OpenNamed(kind, std::u16string_view(name, WideLength(name)));
  return object ? AllocHandle(std::move(object)) : nullptr;
}

// The casts also check the kind: an object that is no event matches neither branch and ends as
// ERROR_INVALID_HANDLE.
BOOL ModifyEvent(HANDLE handle, int how)
{
  auto object = LookupHandle(handle);
  if (auto local = std::dynamic_pointer_cast<LocalEvent>(object)) {
    std::lock_guard guard(Sync().lock);
    local->ModifyLocked(how);
    return TRUE;
  }
  if (auto named = std::dynamic_pointer_cast<NamedSyncObject>(object); named && IsNamedKind(*named, NamedKind::Event))
    return NamedEventSet(*named, how);
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}

}  // namespace

void AbandonOwnedLocked(ThreadObject& thread)
{
  // The cast relies on ownedLocal holding nothing but LocalMutex objects. All are marked before
  // the one notification, and the caller holds Sync().lock.
  for (SyncObject* object : thread.ownedLocal)
    static_cast<LocalMutex*>(object)->AbandonLocked();
  if (!thread.ownedLocal.empty()) {
    thread.ownedLocal.clear();
    SignalChangeLocked();
  }
}

}  // namespace win::detail

using namespace win::detail;

extern "C" HANDLE WINAPI CreateEventW(LPSECURITY_ATTRIBUTES, BOOL bManualReset, BOOL bInitialState, LPCWSTR lpName)
{
  if (HasName(lpName)) {
    NamedParams params;
    params.manualReset = bManualReset != FALSE;
    params.initialState = bInitialState != FALSE;
    return CreateOrOpenNamed(NamedKind::Event, lpName, params);
  }
  return Publish(std::make_shared<LocalEvent>(bManualReset != FALSE, bInitialState != FALSE), false);
}

extern "C" HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset, BOOL bInitialState,
                                      LPCSTR lpName)
{
  // A null and an empty name both lead to an unnamed event.
  std::u16string name = lpName ? AnsiName(lpName) : std::u16string();
  return CreateEventW(lpEventAttributes, bManualReset, bInitialState, name.empty() ? nullptr : name.c_str());
}

extern "C" HANDLE WINAPI OpenEventW(DWORD, BOOL, LPCWSTR lpName) { return OpenExisting(NamedKind::Event, lpName); }

extern "C" HANDLE WINAPI OpenEventA(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCSTR lpName)
{
  // Null is passed on so that OpenExisting reports ERROR_INVALID_PARAMETER; there is no unnamed
  // event to open.
  if (!lpName)
    return OpenEventW(dwDesiredAccess, bInheritHandle, nullptr);
  std::u16string name = AnsiName(lpName);
  return OpenEventW(dwDesiredAccess, bInheritHandle, name.c_str());
}

extern "C" BOOL WINAPI SetEvent(HANDLE hEvent) { return ModifyEvent(hEvent, EVENT_SET); }

extern "C" BOOL WINAPI ResetEvent(HANDLE hEvent) { return ModifyEvent(hEvent, EVENT_RESET); }

extern "C" BOOL WINAPI PulseEvent(HANDLE hEvent) { return ModifyEvent(hEvent, EVENT_PULSE); }

extern "C" BOOL WINAPI EventModify(HANDLE hEvent, DWORD func)
{
  // ModifyEvent does not check the code itself, so unknown values are stopped here.
  if (func != EVENT_SET && func != EVENT_RESET && func != EVENT_PULSE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return ModifyEvent(hEvent, static_cast<int>(func));
}

extern "C" HANDLE WINAPI CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL bInitialOwner, LPCWSTR lpName)
{
  if (HasName(lpName)) {
    NamedParams params;
    params.initialOwner = bInitialOwner != FALSE;
    return CreateOrOpenNamed(NamedKind::Mutex, lpName, params);
  }
  auto mutex = std::make_shared<LocalMutex>();
  if (bInitialOwner) {
    bool abandoned = false;
    // No handle exists yet, so no other thread can compete and the attempt succeeds. Going through
    // TryWait sets the owner, the count and the thread's list just as a later wait would.
    mutex->TryWait(abandoned);
  }
  return Publish(std::move(mutex), false);
}

extern "C" HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner, LPCSTR lpName)
{
  std::u16string name = lpName ? AnsiName(lpName) : std::u16string();
  return CreateMutexW(lpMutexAttributes, bInitialOwner, name.empty() ? nullptr : name.c_str());
}

extern "C" HANDLE WINAPI OpenMutexW(DWORD, BOOL, LPCWSTR lpName) { return OpenExisting(NamedKind::Mutex, lpName); }

extern "C" BOOL WINAPI ReleaseMutex(HANDLE hMutex)
{
  auto object = LookupHandle(hMutex);
  if (auto local = std::dynamic_pointer_cast<LocalMutex>(object)) {
    ThreadObject& self = CurrentThread();
    std::lock_guard guard(Sync().lock);
    return local->ReleaseLocked(self);
  }
  if (auto named = std::dynamic_pointer_cast<NamedSyncObject>(object); named && IsNamedKind(*named, NamedKind::Mutex))
    return NamedMutexRelease(*named);
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}

extern "C" HANDLE WINAPI CreateSemaphoreW(LPSECURITY_ATTRIBUTES, LONG lInitialCount, LONG lMaximumCount, LPCWSTR lpName)
{
  // Checked before the name is looked at, so named semaphores follow the same limits.
  if (lMaximumCount <= 0 || lInitialCount < 0 || lInitialCount > lMaximumCount) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (HasName(lpName)) {
    NamedParams params;
    params.initialCount = lInitialCount;
    params.maximumCount = lMaximumCount;
    return CreateOrOpenNamed(NamedKind::Semaphore, lpName, params);
  }
  return Publish(std::make_shared<LocalSemaphore>(lInitialCount, lMaximumCount), false);
}

extern "C" HANDLE WINAPI CreateSemaphoreA(LPSECURITY_ATTRIBUTES lpSemaphoreAttributes, LONG lInitialCount,
                                          LONG lMaximumCount, LPCSTR lpName)
{
  std::u16string name = lpName ? AnsiName(lpName) : std::u16string();
  return CreateSemaphoreW(lpSemaphoreAttributes, lInitialCount, lMaximumCount, name.empty() ? nullptr : name.c_str());
}

extern "C" HANDLE WINAPI OpenSemaphoreW(DWORD, BOOL, LPCWSTR lpName)
{
  return OpenExisting(NamedKind::Semaphore, lpName);
}

extern "C" BOOL WINAPI ReleaseSemaphore(HANDLE hSemaphore, LONG lReleaseCount, LPLONG lpPreviousCount)
{
  auto object = LookupHandle(hSemaphore);
  auto local = std::dynamic_pointer_cast<LocalSemaphore>(object);
  auto named = std::dynamic_pointer_cast<NamedSyncObject>(object);
  // A named object of another kind is dropped, so it is reported as an invalid handle.
  if (named && !IsNamedKind(*named, NamedKind::Semaphore))
    named.reset();
  if (!local && !named) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Zero is refused along with negative counts, but only after the handle has proved valid.
  if (lReleaseCount <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (named)
    return NamedSemaphoreRelease(*named, lReleaseCount, lpPreviousCount);
  std::lock_guard guard(Sync().lock);
  return local->ReleaseLocked(lReleaseCount, lpPreviousCount);
}

// Critical sections: a plain mutex in the caller's storage, with the owner
// and recursion kept beside it so that entering again does not block.
namespace {

// lock does the excluding, owner lets the holder recognise itself, and recursion is changed only
// by the thread that holds lock.
struct CriticalSectionImpl {
  std::mutex lock;
  std::atomic<DWORD> owner{0};
  LONG recursion = 0;
};
// The object is built inside the caller's structure, so it has to fit there in size and alignment.
static_assert(sizeof(CriticalSectionImpl) <= sizeof(CRITICAL_SECTION::Storage));
static_assert(alignof(CriticalSectionImpl) <= 8);

CriticalSectionImpl& Impl(LPCRITICAL_SECTION section)
{
  // Storage is declared as a different type; launder gives a usable pointer to the object that
  // InitializeCriticalSection built there.
  return *std::launder(reinterpret_cast<CriticalSectionImpl*>(section->Storage));
}

// Called right after lock has been taken, which is what makes the plain writes to recursion and
// the public fields sound.
void Entered(LPCRITICAL_SECTION section, CriticalSectionImpl& impl, DWORD self)
{
  impl.owner.store(self, std::memory_order_relaxed);
  impl.recursion = 1;
  section->RecursionCount = 1;
  section->OwningThread = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(self));
}

}  // namespace

extern "C" void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection)
{
  // Builds the object in place without allocating; DeleteCriticalSection must end its life by
  // hand.
  new (lpCriticalSection->Storage) CriticalSectionImpl;
  lpCriticalSection->LockCount = -1;
  lpCriticalSection->RecursionCount = 0;
  lpCriticalSection->OwningThread = nullptr;
  lpCriticalSection->SpinCount = 0;
}

extern "C" BOOL WINAPI InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION lpCriticalSection, DWORD dwSpinCount)
{
  InitializeCriticalSection(lpCriticalSection);
  lpCriticalSection->SpinCount = dwSpinCount;
  return TRUE;
}

extern "C" void WINAPI EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection)
{
  auto& impl = Impl(lpCriticalSection);
  DWORD self = GetCurrentThreadId();
  // Relaxed order is enough: a thread's id is stored only by that thread, so a match means it is
  // the holder. Any other value, even an outdated one, just leads to lock().
  if (impl.owner.load(std::memory_order_relaxed) == self) {
    lpCriticalSection->RecursionCount = ++impl.recursion;
    return;
  }
  impl.lock.lock();
  Entered(lpCriticalSection, impl, self);
}

extern "C" BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection)
{
  auto& impl = Impl(lpCriticalSection);
  DWORD self = GetCurrentThreadId();
  if (impl.owner.load(std::memory_order_relaxed) == self) {
    lpCriticalSection->RecursionCount = ++impl.recursion;
    return TRUE;
  }
  // Gives up at once when another thread holds the section, leaving the fields untouched.
  if (!impl.lock.try_lock())
    return FALSE;
  Entered(lpCriticalSection, impl, self);
  return TRUE;
}

extern "C" void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection)
{
  auto& impl = Impl(lpCriticalSection);
  // Leaving a section one does not hold would free another thread's lock.
  if (impl.owner.load(std::memory_order_relaxed) != GetCurrentThreadId())
    return;
  // After two entries the first leave brings the count to 1 and keeps the lock.
  lpCriticalSection->RecursionCount = --impl.recursion;
  if (impl.recursion == 0) {
    // The owner is cleared before the unlock; done afterwards, it could wipe out the id of the
    // next thread to enter.
    impl.owner.store(0, std::memory_order_relaxed);
    lpCriticalSection->OwningThread = nullptr;
    impl.lock.unlock();
  }
}

extern "C" void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection)
{
  // No thread may hold or wait for the section here, since destroying a locked std::mutex is
  // undefined. It needs initialising again before further use.
  Impl(lpCriticalSection).~CriticalSectionImpl();
}
