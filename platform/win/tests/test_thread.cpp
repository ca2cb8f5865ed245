// Conformance of threads: suspended start, ids, priorities, exit codes,
// waits on thread handles, and the cooperative TerminateThread.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

#include <windows.h>

#include "standin/path.h"

namespace {

// Runs f on a fresh thread and returns its result. The join makes the write to result visible here
// and keeps the references captured by the lambda valid. The result type must be default
// constructible and assignable, so f cannot return void.
template <class F>
auto RunOnOtherThread(F f)
{
  decltype(f()) result{};
  std::thread thread([&] { result = f(); });
  thread.join();
  return result;
}

// Shared between a test and its ProbeRoutine thread. ran and id are atomic because the thread
// writes them while the test may be reading; go and code are plain because the tests set them
// before CreateThread. It lives on the test's stack, so a test must see the thread end before it
// returns.
struct Probe {
  std::atomic<bool> ran{false};
  std::atomic<DWORD> id{0};
  HANDLE go = nullptr;  // the routine waits for it when set
  DWORD code = 0;
};

// Sets ran before it can block on go, so a test that sees ran knows that the routine is under way.
// The returned code becomes the thread's exit code.
DWORD WINAPI ProbeRoutine(LPVOID parameter)
{
  auto* probe = static_cast<Probe*>(parameter);
  probe->ran = true;
  probe->id = GetCurrentThreadId();
  if (probe->go)
    WaitForSingleObject(probe->go, INFINITE);
  return probe->code;
}

// Follows the suspend count from 1 at creation to 2 and down to 0, where the routine first runs.
// SuspendThread and ResumeThread both return the count as it was before the call.
TEST(Thread, SuspendedThreadStartsOnResume)
{
  Probe probe;
  probe.code = 7;
  DWORD id = 0;
  HANDLE thread = CreateThread(nullptr, 0, ProbeRoutine, &probe, CREATE_SUSPENDED, &id);
  ASSERT_NE(thread, nullptr);
  EXPECT_NE(id, 0u);
  // A thread that has not started is not signalled, so the wait runs out its 50 ms with ran still
  // false.
  EXPECT_EQ(WaitForSingleObject(thread, 50), WAIT_TIMEOUT);
  EXPECT_FALSE(probe.ran.load());
  DWORD exitCode = 0;
  EXPECT_TRUE(GetExitCodeThread(thread, &exitCode));
  EXPECT_EQ(exitCode, static_cast<DWORD>(STILL_ACTIVE));

  EXPECT_EQ(SuspendThread(thread), 1u);  // count 2 now
  // Returns 2 and leaves 1, so the thread must stay put; the next ResumeThread returns 1, leaves 0
  // and starts it.
  EXPECT_EQ(ResumeThread(thread), 2u);
  EXPECT_EQ(WaitForSingleObject(thread, 30), WAIT_TIMEOUT);
  EXPECT_FALSE(probe.ran.load());
  EXPECT_EQ(ResumeThread(thread), 1u);
  EXPECT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
  EXPECT_TRUE(probe.ran.load());
  EXPECT_EQ(probe.id.load(), id);
  EXPECT_EQ(GetThreadId(thread), id);
  EXPECT_NE(id, GetCurrentThreadId());
  EXPECT_TRUE(GetExitCodeThread(thread, &exitCode));
  EXPECT_EQ(exitCode, 7u);
  EXPECT_EQ(ResumeThread(thread), 0u);  // not suspended
  CloseHandle(thread);
}

// Suspension works here only before a thread starts. Once the routine runs, SuspendThread fails
// with ERROR_NOT_SUPPORTED and the thread carries on undisturbed.
TEST(Thread, RunningThreadCannotBeSuspended)
{
  Probe probe;
  probe.go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE thread = CreateThread(nullptr, 0, ProbeRoutine, &probe, 0, nullptr);
  // Without this spin the thread might not have started yet, and the refusal under test is for a
  // running one.
  while (!probe.ran.load())
    std::this_thread::yield();
  SetLastError(0);
  EXPECT_EQ(SuspendThread(thread), static_cast<DWORD>(-1));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
  DWORD exitCode = 0;
  EXPECT_TRUE(GetExitCodeThread(thread, &exitCode));
  EXPECT_EQ(exitCode, static_cast<DWORD>(STILL_ACTIVE));
  // The routine is still blocked on go, so the refused call neither ended nor released it.
  EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_TIMEOUT);
  SetEvent(probe.go);
  EXPECT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
  CloseHandle(thread);
  CloseHandle(probe.go);
}

// Sets the flag from its destructor, which makes stack unwinding visible to the test.
struct Tracker {
  explicit Tracker(std::atomic<bool>* gone) : gone_(gone) {}
  ~Tracker() { *gone_ = true; }
  std::atomic<bool>* gone_;
};

// ExitThread does not return, hence no return statement. The test expects tracker to be destroyed
// on the way out all the same.
DWORD WINAPI ExitingRoutine(LPVOID parameter)
{
  Tracker tracker(static_cast<std::atomic<bool>*>(parameter));
  ExitThread(42);
}

TEST(Thread, ExitThreadSetsTheCodeAndUnwinds)
{
  std::atomic<bool> gone{false};
  HANDLE thread = CreateThread(nullptr, 0, ExitingRoutine, &gone, 0, nullptr);
  // The wait comes first: it gives the thread time to unwind and keeps gone alive until the
  // destructor has written to it.
  ASSERT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
  DWORD exitCode = 0;
  EXPECT_TRUE(GetExitCodeThread(thread, &exitCode));
  EXPECT_EQ(exitCode, 42u);
  EXPECT_TRUE(gone.load());
  CloseHandle(thread);
}

// Closing a handle neither ends the thread nor spoils a duplicate of it. The first handle is
// closed while the routine still waits for go, and the copy alone then reports the end.
TEST(Thread, HandleOutlivesTheThreadAndClosingEarlyIsHarmless)
{
  Probe probe;
  probe.go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE thread = CreateThread(nullptr, 0, ProbeRoutine, &probe, 0, nullptr);
  HANDLE copy = nullptr;
  // Null process handles are accepted here in place of GetCurrentProcess.
  ASSERT_TRUE(DuplicateHandle(nullptr, thread, nullptr, &copy, 0, FALSE, 0));
  CloseHandle(thread);
  SetEvent(probe.go);
  EXPECT_EQ(WaitForSingleObject(copy, 10000), WAIT_OBJECT_0);
  CloseHandle(copy);
  CloseHandle(probe.go);
}

TEST(Thread, WaitAllOfSeveralThreads)
{
  Probe probes[3];
  // Manual reset, so one SetEvent releases all three routines; an auto-reset event would let only
  // one through.
  HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE threads[3];
  for (int i = 0; i < 3; ++i) {
    probes[i].go = go;
    threads[i] = CreateThread(nullptr, 0, ProbeRoutine, &probes[i], 0, nullptr);
  }
  EXPECT_EQ(WaitForMultipleObjects(3, threads, TRUE, 30), WAIT_TIMEOUT);
  SetEvent(go);
  EXPECT_EQ(WaitForMultipleObjects(3, threads, TRUE, 10000), WAIT_OBJECT_0);
  // With FALSE the result gives the lowest signalled index, 0 here. It succeeds after the wait
  // above because waiting does not consume a thread's signal.
  EXPECT_EQ(WaitForMultipleObjects(3, threads, FALSE, 0), WAIT_OBJECT_0);  // stay signalled
  for (HANDLE h : threads)
    CloseHandle(h);
  CloseHandle(go);
}

TEST(Thread, PrioritiesAreKept)
{
  Probe probe;
  // Kept suspended so that its priority can be read and changed before it runs to its end.
  HANDLE thread = CreateThread(nullptr, 0, ProbeRoutine, &probe, CREATE_SUSPENDED, nullptr);
  EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_NORMAL);
  EXPECT_TRUE(SetThreadPriority(thread, THREAD_PRIORITY_LOWEST));
  EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_LOWEST);
  SetLastError(0);
  // 8 is not an accepted level; the refusal must leave LOWEST in place.
  EXPECT_FALSE(SetThreadPriority(thread, 8));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_LOWEST);
  // The thread has to run and end before probe goes out of scope.
  ResumeThread(thread);
  WaitForSingleObject(thread, 10000);
  CloseHandle(thread);

  // The test's own priority is put back below, since later tests share this thread.
  int before = GetThreadPriority(GetCurrentThread());
  EXPECT_TRUE(SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST));
  EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_HIGHEST);
  SetThreadPriority(GetCurrentThread(), before);
  // A value that is no thread handle gives the error marker instead of a priority.
  EXPECT_EQ(GetThreadPriority(reinterpret_cast<HANDLE>(0x7770)), THREAD_PRIORITY_ERROR_RETURN);
}

TEST(Thread, PseudoHandleStandsForTheCallingThread)
{
  DWORD exitCode = 0;
  EXPECT_TRUE(GetExitCodeThread(GetCurrentThread(), &exitCode));
  EXPECT_EQ(exitCode, static_cast<DWORD>(STILL_ACTIVE));
  EXPECT_EQ(GetThreadId(GetCurrentThread()), GetCurrentThreadId());
  // A thread cannot have ended while it is asking, so a poll of itself times out.
  EXPECT_EQ(WaitForSingleObject(GetCurrentThread(), 0), WAIT_TIMEOUT);
  // Thread ids are the kernel's own, which lets them be matched with gettid.
  EXPECT_EQ(static_cast<pid_t>(GetCurrentThreadId()), gettid());
  // A real handle of the calling thread, as DuplicateHandle of the pseudo
  // handle gives one.
  HANDLE self = nullptr;
  ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &self, 0, FALSE,
                              DUPLICATE_SAME_ACCESS));
  EXPECT_EQ(GetThreadId(self), GetCurrentThreadId());
  // Used from another thread, self still names the test's thread, where the pseudo handle would
  // mean the caller. The test's thread is alive, so the poll times out.
  EXPECT_EQ(RunOnOtherThread([&] { return WaitForSingleObject(self, 0); }), WAIT_TIMEOUT);
  CloseHandle(self);
  // Without a start routine no thread is made and the handle is null.
  EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
}

// Cooperative termination.

struct Blocked {
  HANDLE never = nullptr;  // an object that is never signalled
  // Set just before the blocking call; WaitUntilEntered spins on it.
  std::atomic<bool> entered{false};
  std::atomic<DWORD> waitResult{0};
  std::atomic<DWORD> waitError{0};
  // Its meaning depends on the routine: WaitingRoutine stores whether later waits behave as
  // expected after a stop, SleepingRoutine whether the sleep ran its full time.
  std::atomic<bool> slept{false};
  std::atomic<bool> stopSeen{false};
};

// Blocks on never and records how the wait ended, then returns 5 as usual. The tests stop it with
// other codes, so an exit code of 99 or the like can only have come from TerminateThread.
DWORD WINAPI WaitingRoutine(LPVOID parameter)
{
  auto* b = static_cast<Blocked*>(parameter);
  b->entered = true;
  b->waitResult = WaitForSingleObject(b->never, INFINITE);
  // Read straight after the wait, before another call can replace the error.
  b->waitError = GetLastError();
  b->stopSeen = win::ThreadStopRequested();
  // Later waits fail at once too; polls still answer.
  b->slept = WaitForSingleObject(b->never, 10000) == WAIT_FAILED && WaitForSingleObject(b->never, 0) == WAIT_TIMEOUT;
  return 5;
}

// InterruptibleSleep returns false when a stop cuts it short, so slept ends up false after
// TerminateThread.
DWORD WINAPI SleepingRoutine(LPVOID parameter)
{
  auto* b = static_cast<Blocked*>(parameter);
  b->entered = true;
  b->slept = win::detail::InterruptibleSleep(INFINITE);
  b->stopSeen = win::ThreadStopRequested();
  return 5;
}

// The Win32 Sleep itself, finite and infinite, ends on a stop request.
DWORD WINAPI WinSleepForeverRoutine(LPVOID parameter)
{
  auto* b = static_cast<Blocked*>(parameter);
  b->entered = true;
  Sleep(INFINITE);
  b->stopSeen = win::ThreadStopRequested();
  return 5;
}

// Ten minutes is far beyond the 10 seconds the test waits, so a timely end proves that the sleep
// was cut short.
DWORD WINAPI WinSleepLongRoutine(LPVOID parameter)
{
  auto* b = static_cast<Blocked*>(parameter);
  b->entered = true;
  Sleep(600000);
  b->stopSeen = win::ThreadStopRequested();
  return 5;
}

// The flag is set before the routine blocks, so the extra 20 ms gives it time to get into the wait
// or sleep itself.
void WaitUntilEntered(Blocked& b)
{
  while (!b.entered.load())
    std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

TEST(Terminate, WakesAnInfiniteWaitAndTheThreadRunsToItsEnd)
{
  Blocked b;
  b.never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE thread = CreateThread(nullptr, 0, WaitingRoutine, &b, 0, nullptr);
  WaitUntilEntered(b);
  // TerminateThread does not kill the thread: it records the exit code, requests a stop and wakes
  // the blocked wait. The routine then goes on to its own return, which is why b can be read once
  // the handle is signalled.
  EXPECT_TRUE(TerminateThread(thread, 99));
  ASSERT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
  EXPECT_EQ(b.waitResult.load(), WAIT_FAILED);
  EXPECT_EQ(b.waitError.load(), static_cast<DWORD>(ERROR_OPERATION_ABORTED));
  EXPECT_TRUE(b.stopSeen.load());
  EXPECT_TRUE(b.slept.load());
  DWORD exitCode = 0;
  EXPECT_TRUE(GetExitCodeThread(thread, &exitCode));
  EXPECT_EQ(exitCode, 99u);                 // the code TerminateThread gave, as on the original
  EXPECT_TRUE(TerminateThread(thread, 1));  // already ended: no change
  EXPECT_TRUE(GetExitCodeThread(thread, &exitCode));
  EXPECT_EQ(exitCode, 99u);
  CloseHandle(thread);
  CloseHandle(b.never);
}

// An infinite sleep has no object to signal, so the stop request is the only thing that can end
// it.
TEST(Terminate, WakesASleep)
{
  Blocked b;
  HANDLE thread = CreateThread(nullptr, 0, SleepingRoutine, &b, 0, nullptr);
  WaitUntilEntered(b);
  EXPECT_TRUE(TerminateThread(thread, 3));
  ASSERT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
  EXPECT_FALSE(b.slept.load());
  EXPECT_TRUE(b.stopSeen.load());
  CloseHandle(thread);
}

TEST(Terminate, WakesTheWin32Sleep)
{
  for (LPTHREAD_START_ROUTINE routine : {WinSleepForeverRoutine, WinSleepLongRoutine}) {
    // A fresh record for each routine, so flags from the first cannot satisfy the second.
    Blocked b;
    HANDLE thread = CreateThread(nullptr, 0, routine, &b, 0, nullptr);
    WaitUntilEntered(b);
    EXPECT_TRUE(TerminateThread(thread, 3));
    ASSERT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
    EXPECT_TRUE(b.stopSeen.load());
    CloseHandle(thread);
  }
}

TEST(Terminate, WakesAWaitOnANamedObjectAndAWaitForSeveral)
{
  // The process id in the name keeps test runs side by side apart. The root is set before the
  // named event is created.
  auto root = std::filesystem::temp_directory_path() / ("thread-test-" + std::to_string(getpid()));
  std::filesystem::create_directories(root);
  win::SetMachineRoot(root);
  HANDLE named = CreateEventW(nullptr, TRUE, FALSE, u"NeverSet");
  HANDLE local = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // The same stop must end a wait on a named event and on an unnamed one; neither is ever set.
  for (HANDLE never : {named, local}) {
    Blocked b;
    b.never = never;
    HANDLE thread = CreateThread(nullptr, 0, WaitingRoutine, &b, 0, nullptr);
    WaitUntilEntered(b);
    TerminateThread(thread, 0);
    ASSERT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(b.waitResult.load(), WAIT_FAILED);
    CloseHandle(thread);
  }
  CloseHandle(named);
  CloseHandle(local);
  std::filesystem::remove_all(root);
}

// No ResumeThread is needed: terminating a suspended thread signals its handle with the given
// code, and the routine is skipped altogether.
TEST(Terminate, ThreadThatNeverStartedEndsWithoutRunning)
{
  Probe probe;
  HANDLE thread = CreateThread(nullptr, 0, ProbeRoutine, &probe, CREATE_SUSPENDED, nullptr);
  EXPECT_TRUE(TerminateThread(thread, 11));
  ASSERT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
  EXPECT_FALSE(probe.ran.load());
  DWORD exitCode = 0;
  EXPECT_TRUE(GetExitCodeThread(thread, &exitCode));
  EXPECT_EQ(exitCode, 11u);
  CloseHandle(thread);
}

struct CallbackProbe {
  HANDLE stopNow = nullptr;
  std::atomic<int> wakes{0};
  std::atomic<bool> ranAtOnce{false};
  std::atomic<bool> entered{false};
};

// A blocking call as the sockets layer makes one: it registers how to wake
// itself, blocks on its own means, and leaves when woken.
DWORD WINAPI CallbackRoutine(LPVOID parameter)
{
  auto* p = static_cast<CallbackProbe*>(parameter);
  // Declared outside the block so that it outlives the callback, which refers to it.
  std::atomic<bool> woken{false};
  {
    win::ScopedStopCallback callback([&] {
      ++p->wakes;
      woken = true;
      woken.notify_all();
    });
    // Set only after the callback is registered, so the test's stop finds it in place.
    p->entered = true;
    // Returns at once if woken is already true, so a stop that comes before this line is not lost.
    woken.wait(false);
  }
  // Registered after the stop: runs at once.
  bool now = false;
  // The constructor itself runs the callback when a stop is already pending, so a plain bool can
  // be read on the next line.
  win::ScopedStopCallback late([&] { now = true; });
  p->ranAtOnce = now;
  return 0;
}

TEST(Terminate, RunsTheStopCallbacksOfBlockingCalls)
{
  CallbackProbe p;
  HANDLE thread = CreateThread(nullptr, 0, CallbackRoutine, &p, 0, nullptr);
  while (!p.entered.load())
    std::this_thread::yield();
  EXPECT_TRUE(TerminateThread(thread, 0));
  ASSERT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
  // Only the first callback counts here; the late one sets a flag of its own. One stop therefore
  // runs a registered callback exactly once.
  EXPECT_EQ(p.wakes.load(), 1);
  EXPECT_TRUE(p.ranAtOnce.load());
  CloseHandle(thread);
}

// Stops requested for other threads leave the test's own thread alone: it sees no request, and a 1
// ms sleep runs to its end.
TEST(Terminate, OtherThreadsAreNotStopped)
{
  EXPECT_FALSE(win::ThreadStopRequested());
  EXPECT_TRUE(win::detail::InterruptibleSleep(1));
  EXPECT_FALSE(TerminateThread(reinterpret_cast<HANDLE>(0x7770), 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

}  // namespace
