// Threads on host threads: start gate for suspended creation, exit codes,
// and the cooperative stop that TerminateThread asks for.
#include "win/thread.h"

#include <pthread.h>
#include <unistd.h>

#include <condition_variable>
#include <optional>

#include "sync_internal.h"

namespace win::detail {

// Runs each CreateThread thread on a detached pthread, with a ThreadObject as its shared record.
// Trampoline binds the record to the thread, publishes its id, waits at the gate, runs the routine
// and lets Finisher record the end and wake waiters. Other threads get a record on first use,
// ended by their thread-local slot. TerminateThread only leaves an exit code and requests a stop,
// which sleeps and waits notice. Sync().lock guards the end state, gateLock the suspend count and
// start flag.
ThreadObject::ThreadObject() = default;
ThreadObject::~ThreadObject() = default;

namespace {

// Ends a thread's record: exit code, abandoned mutexes, signalled handle.
void FinishThread(ThreadObject& thread, DWORD code)
{
  KeepOwnedNamedMapped(thread);
  std::lock_guard guard(Sync().lock);
  // A record ends once; a later call must not change its code.
  if (thread.ended)
    return;
  // A code left by TerminateThread wins over the routine's result and ExitThread's code.
  thread.exitCode = thread.exitForced ? thread.forcedCode : code;
  thread.ended = true;
  AbandonOwnedLocked(thread);
  // Needs Sync().lock held. Without it, waits already asleep on this thread would not look again.
  SignalChangeLocked();
}

// The calling thread's record; for threads not made by CreateThread it is
// made on first use and ended when the thread ends.
struct ThreadSlot {
  std::shared_ptr<ThreadObject> object;
  bool managed = false;  // started by CreateThread: the trampoline ends it

  ~ThreadSlot()
  {
    if (object && !managed)
      FinishThread(*object, object->exitThreadCalled ? object->exitThreadCode : 0);
  }
};

thread_local ThreadSlot t_slot;

ThreadSlot& Slot()
{
  if (!t_slot.object) {
    auto object = std::make_shared<ThreadObject>();
    object->id = static_cast<DWORD>(gettid());
    // There is no gate to hold this thread, so SuspendThread must refuse it.
    object->started = true;
    t_slot.object = std::move(object);
  }
  return t_slot;
}

// Works from its destructor so that the record also ends when ExitThread unwinds the routine and
// no return value ever reaches code.
struct Finisher {
  ThreadObject& thread;
  DWORD code = 0;
  ~Finisher() { FinishThread(thread, thread.exitThreadCalled ? thread.exitThreadCode : code); }
};

void* Trampoline(void* argument)
{
  auto* handoff = static_cast<std::shared_ptr<ThreadObject>*>(argument);
  // This thread now owns the heap-allocated pointer; CreateThread deletes it only if no thread was
  // started.
  std::shared_ptr<ThreadObject> self = std::move(*handoff);
  delete handoff;
  // Must precede the routine, or CurrentThread would make a second record for this thread.
  t_slot.object = self;
  t_slot.managed = true;
  // Comes before the gate because CreateThread blocks until the id is non-zero; after it, creating
  // a suspended thread would hang.
  self->id.store(static_cast<DWORD>(gettid()));
  self->id.notify_all();

  bool run = false;
  {
    std::unique_lock lock(self->gateLock);
    // A stop request also opens the gate, so a suspended thread can be terminated. Its routine is
    // then skipped, but Finisher still ends the record.
    self->gate.wait(lock, [&] { return self->suspendCount == 0 || self->stop.stop_requested(); });
    self->started = true;
    run = !self->stop.stop_requested();
  }
  Finisher finisher{*self};
  if (run)
    finisher.code = self->routine(self->parameter);
  return nullptr;
}

}  // namespace

ThreadObject& CurrentThread() { return *Slot().object; }

std::shared_ptr<ThreadObject> CurrentThreadShared() { return Slot().object; }

std::shared_ptr<KernelObject> CurrentThreadObject() { return Slot().object; }

std::shared_ptr<ThreadObject> LookupThread(HANDLE handle)
{
  // The pseudo handle means whichever thread makes the call, not the one that obtained it.
  if (handle == WIN_PSEUDO_THREAD_HANDLE)
    return CurrentThreadShared();
  return LookupHandleAs<ThreadObject>(handle);
}

// Unlike LookupThread it returns objects of every kind; Wait checks that they are waitable.
std::shared_ptr<KernelObject> LookupForWait(HANDLE handle)
{
  if (handle == WIN_PSEUDO_THREAD_HANDLE)
    return CurrentThreadShared();
  return LookupHandle(handle);
}

bool InterruptibleSleep(DWORD ms)
{
  std::stop_token token = CurrentThread().stop.get_token();
  if (token.stop_requested())
    return false;
  if (ms == 0) {
    sched_yield();
    return true;
  }
  std::mutex lock;
  std::condition_variable_any wake;
  std::unique_lock guard(lock);
  // Nothing notifies this local condition variable, and the constant false sends spurious wake-ups
  // back to sleep. Only the time-out or a stop request ends the sleep.
  auto never = [] { return false; };
  if (ms == INFINITE)
    wake.wait(guard, token, never);
  else
    wake.wait_for(guard, token, std::chrono::milliseconds(ms), never);
  return !token.stop_requested();
}

}  // namespace win::detail

namespace win {

bool ThreadStopRequested() { return detail::CurrentThread().stop.stop_requested(); }

struct ScopedStopCallback::Impl {
  std::stop_callback<std::function<void()>> callback;
};

// If a stop was already requested, wake runs right here; otherwise it runs on the thread
// requesting the stop. The caller must therefore not hold a lock that wake takes.
ScopedStopCallback::ScopedStopCallback(std::function<void()> wake)
    : impl_(new Impl{
          std::stop_callback<std::function<void()>>(detail::CurrentThread().stop.get_token(), std::move(wake))})
{}

ScopedStopCallback::~ScopedStopCallback() = default;

}  // namespace win

using namespace win::detail;

extern "C" HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE lpStartAddress,
                                      LPVOID lpParameter, DWORD dwCreationFlags, LPDWORD lpThreadId)
{
  if (!lpStartAddress) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto thread = std::make_shared<ThreadObject>();
  thread->routine = lpStartAddress;
  thread->parameter = lpParameter;
  thread->suspendCount = (dwCreationFlags & CREATE_SUSPENDED) ? 1 : 0;

  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  // No one joins these threads; their end is learned from the record.
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  auto* handoff = new std::shared_ptr<ThreadObject>(thread);
  pthread_t host;
  int rc = pthread_create(&host, &attributes, Trampoline, handoff);
  pthread_attr_destroy(&attributes);
  if (rc != 0) {
    delete handoff;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // Returns once Trampoline has stored the id, so the caller never sees 0.
  thread->id.wait(0);
  if (lpThreadId)
    *lpThreadId = thread->id.load();
  return AllocHandle(thread);
}

extern "C" DWORD WINAPI ResumeThread(HANDLE hThread)
{
  auto thread = LookupThread(hThread);
  if (!thread) {
    SetLastError(ERROR_INVALID_HANDLE);
    return static_cast<DWORD>(-1);
  }
  std::lock_guard guard(thread->gateLock);
  DWORD previous = thread->suspendCount;
  // Only the step from 1 to 0 opens the gate: after a suspended creation and one SuspendThread,
  // the first call returns 2 and the second returns 1 and starts the thread.
  if (previous > 0 && --thread->suspendCount == 0)
    thread->gate.notify_all();
  return previous;
}

extern "C" DWORD WINAPI SuspendThread(HANDLE hThread)
{
  auto thread = LookupThread(hThread);
  if (!thread) {
    SetLastError(ERROR_INVALID_HANDLE);
    return static_cast<DWORD>(-1);
  }
  std::lock_guard guard(thread->gateLock);
  // Suspension works only at the gate; a thread past it cannot be held.
  if (thread->started) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return static_cast<DWORD>(-1);
  }
  return thread->suspendCount++;
}

extern "C" BOOL WINAPI TerminateThread(HANDLE hThread, DWORD dwExitCode)
{
  auto thread = LookupThread(hThread);
  if (!thread) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (thread.get() == &CurrentThread())
    ExitThread(dwExitCode);
  {
    std::lock_guard guard(Sync().lock);
    if (thread->ended)
      return TRUE;
    // The first forced code stays; repeated calls only repeat the stop request.
    if (!thread->exitForced) {
      thread->exitForced = true;
      thread->forcedCode = dwExitCode;
    }
  }
  // Made after Sync().lock is released, because stop callbacks run inside this call and the one a
  // wait registers takes that lock.
  thread->stop.request_stop();
  // Taking gateLock keeps the notification from falling between the gate's check and its sleep.
  // The call then returns without waiting for the thread to end.
  std::lock_guard guard(thread->gateLock);
  thread->gate.notify_all();
  return TRUE;
}

extern "C" void WINAPI ExitThread(DWORD dwExitCode)
{
  ThreadObject& self = CurrentThread();
  // Stored before the unwinding, during which Finisher or the slot's destructor reads it.
  self.exitThreadCode = dwExitCode;
  self.exitThreadCalled = true;
  // Unwinds the thread's stack (destructors run) up to its start.
  pthread_exit(nullptr);
}

extern "C" BOOL WINAPI GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode)
{
  auto thread = LookupThread(hThread);
  if (!thread || !lpExitCode) {
    SetLastError(thread ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // FinishThread sets the flag and code under this lock, so both are seen together.
  std::lock_guard guard(Sync().lock);
  *lpExitCode = thread->ended ? thread->exitCode : STILL_ACTIVE;
  return TRUE;
}

extern "C" DWORD WINAPI GetCurrentThreadId()
{
  thread_local DWORD id = static_cast<DWORD>(gettid());
  return id;
}

extern "C" HANDLE WINAPI GetCurrentThread() { return WIN_PSEUDO_THREAD_HANDLE; }

extern "C" DWORD WINAPI GetThreadId(HANDLE hThread)
{
  auto thread = LookupThread(hThread);
  if (!thread) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return thread->id.load();
}

extern "C" BOOL WINAPI SetThreadPriority(HANDLE hThread, int nPriority)
{
  auto thread = LookupThread(hThread);
  if (!thread) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Smaller numbers are more urgent here, so TIME_CRITICAL is the lower bound. The value is only
  // recorded; no host priority is changed.
  if (nPriority < THREAD_PRIORITY_TIME_CRITICAL || nPriority > THREAD_PRIORITY_IDLE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  thread->priority = nPriority;
  return TRUE;
}

extern "C" int WINAPI GetThreadPriority(HANDLE hThread)
{
  auto thread = LookupThread(hThread);
  if (!thread) {
    SetLastError(ERROR_INVALID_HANDLE);
    return THREAD_PRIORITY_ERROR_RETURN;
  }
  return thread->priority;
}
