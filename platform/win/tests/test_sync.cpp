// Conformance of events, mutexes, semaphores, waits, critical sections and
// interlocked operations, local and shared between processes.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>

#include "standin/clock.h"
#include "standin/path.h"
#include "standin/text.h"

// Handed to posix_spawn, so that children inherit the WIN_ROOT set in SetUp and look for named
// objects under the same root.
extern char** environ;

namespace {

// Runs f on a thread of its own and gives back its result through join.
template <class F>
auto RunOnThread(F f)
{
  // The result type must be default-constructible and assignable, so f cannot return void. The
  // join orders the write before the read. As the thread is new and ends here, f never owns a
  // mutex held by the caller, and a mutex it takes without releasing is left abandoned.
  decltype(f()) result{};
  std::thread thread([&] { result = f(); });
  thread.join();
  return result;
}

TEST(Event, AutoResetReleasesOneWaitThenResets)
{
  // The second argument chooses manual reset and the third the initial state, so this event resets
  // itself and starts set.
  HANDLE event = CreateEventW(nullptr, FALSE, TRUE, nullptr);
  ASSERT_NE(event, nullptr);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
  ASSERT_TRUE(SetEvent(event));
  ASSERT_TRUE(SetEvent(event));  // a second set before a wait counts once
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
  CloseHandle(event);
}

TEST(Event, ManualResetStaysSignalledUntilReset)
{
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(event, nullptr);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
  ASSERT_TRUE(SetEvent(event));
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  // A further wait on another thread succeeds too, because a wait on a manual-reset event takes
  // nothing away.
  EXPECT_EQ(RunOnThread([&] { return WaitForSingleObject(event, 0); }), WAIT_OBJECT_0);
  ASSERT_TRUE(EventModify(event, EVENT_RESET));
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
  ASSERT_TRUE(EventModify(event, EVENT_SET));
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  ASSERT_TRUE(ResetEvent(event));
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
  CloseHandle(event);
}

TEST(Event, SetWakesABlockedWaiter)
{
  HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  // A placeholder that no wait returns: finding it after the pause shows that the waiter has not
  // come back. If the thread starts late the test still holds, since an auto-reset event stays set
  // until some wait takes it.
  std::atomic<DWORD> result{0xDEAD};
  std::thread waiter([&] { result = WaitForSingleObject(event, INFINITE); });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(result.load(), 0xDEADu);
  SetEvent(event);
  waiter.join();
  EXPECT_EQ(result.load(), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);  // the waiter took it
  CloseHandle(event);
}

TEST(Event, WrongHandlesFail)
{
  // A valid handle of the wrong kind, to tell that case from a value that is no handle at all, as
  // tried below.
  HANDLE semaphore = CreateSemaphoreW(nullptr, 0, 1, nullptr);
  SetLastError(0);
  EXPECT_FALSE(SetEvent(semaphore));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(SetEvent(reinterpret_cast<HANDLE>(0x7770)));
  // Both the handle's kind and the action are wrong here; the error expected is the one for the
  // action, so the action has to be checked first.
  EXPECT_FALSE(EventModify(semaphore, 9));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  CloseHandle(semaphore);
}

// True when the host thread sleeps in the kernel (as in a blocked wait).
bool Sleeping(pid_t tid)
{
  std::ifstream file("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The line reads "id (name) state ...", and the name may itself hold spaces and brackets. With
  // "12 (a) b) S 1" only the last bracket leads to the state, two characters further on. A file
  // that cannot be read gives an empty text and so false.
  auto close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'S';
}

// Starts `count` threads that each wait once on `event` for up to `ms`, and
// returns once they all sleep in the wait.
struct Waiters {
  // The vector gets its final size here because atomics can be neither copied nor moved, which
  // growing would need. The threads keep `this`, so the object must stay in place, and Join must
  // run before it is destroyed: destroying a thread that was not joined ends the program.
  Waiters(HANDLE event, int count, DWORD ms) : tids(static_cast<size_t>(count))
  {
    for (int i = 0; i < count; ++i)
      threads.emplace_back([this, event, ms, i] {
        // Stored before the wait starts, so that the constructor can look the thread up while it
        // blocks; 0 stands for a thread that has not got this far.
        tids[static_cast<size_t>(i)] = gettid();
        if (WaitForSingleObject(event, ms) == WAIT_OBJECT_0)
          ++released;
      });
    // A pulse reaches only threads that are already waiting, so returning earlier would let a test
    // pulse too soon and lose it. Each thread is polled every millisecond until it has given its
    // id and is asleep.
    for (auto& tid : tids)
      while (tid.load() == 0 || !Sleeping(tid.load()))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  void Join()
  {
    // `released` is final only after this, since a waiter counts itself after its wait has
    // returned.
    for (auto& t : threads)
      t.join();
  }
  std::vector<std::thread> threads;
  std::vector<std::atomic<pid_t>> tids;
  std::atomic<int> released{0};
};

TEST(Event, PulseOfManualResetReleasesEveryWaiterAndLeavesItReset)
{
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // The time-out is only a safety net: a waiter the pulse misses ends after 5 s without counting,
  // so the test fails on the count and does not hang.
  Waiters waiters(event, 3, 5000);
  ASSERT_TRUE(PulseEvent(event));
  waiters.Join();
  EXPECT_EQ(waiters.released.load(), 3);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
  CloseHandle(event);
}

TEST(Event, PulseOfAutoResetReleasesOneWaiter)
{
  HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  // One of the two is meant to run into its time-out, so this value is also about how long the
  // test takes.
  Waiters waiters(event, 2, 1000);
  ASSERT_TRUE(PulseEvent(event));
  waiters.Join();
  EXPECT_EQ(waiters.released.load(), 1);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
  CloseHandle(event);
}

TEST(Event, PulseWithoutWaitersIsLost)
{
  // The event starts set, which shows that a pulse also clears a signal that was there before it.
  HANDLE event = CreateEventW(nullptr, FALSE, TRUE, nullptr);
  ASSERT_TRUE(PulseEvent(event));
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
  CloseHandle(event);
}

TEST(Mutex, OwnerEntersAgainAndReleasesAsOftenAsItWaited)
{
  HANDLE mutex = CreateMutexW(nullptr, TRUE, nullptr);
  ASSERT_NE(mutex, nullptr);
  // Creating the mutex as its owner was the first hold and this wait is the second, so two
  // releases are needed before another thread can get in.
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
  // Asks from another thread, as the owner's own wait would simply succeed again. On success it
  // releases at once; otherwise the ending thread would leave the mutex abandoned and spoil the
  // next answer.
  auto otherWait = [&] {
    return RunOnThread([&] {
      DWORD r = WaitForSingleObject(mutex, 0);
      if (r == WAIT_OBJECT_0)
        ReleaseMutex(mutex);
      return r;
    });
  };
  EXPECT_EQ(otherWait(), WAIT_TIMEOUT);
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_EQ(otherWait(), WAIT_TIMEOUT);  // still held once
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_EQ(otherWait(), WAIT_OBJECT_0);
  SetLastError(0);
  EXPECT_FALSE(ReleaseMutex(mutex));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
  CloseHandle(mutex);
}

TEST(Mutex, ReleaseByAnotherThreadFailsWithNotOwner)
{
  HANDLE mutex = CreateMutexW(nullptr, TRUE, nullptr);
  // The error is read on the thread that made the call, because the last error is kept per thread.
  auto error = RunOnThread([&] {
    SetLastError(0);
    BOOL released = ReleaseMutex(mutex);
    return released ? DWORD{0} : GetLastError();
  });
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_NOT_OWNER));
  EXPECT_TRUE(ReleaseMutex(mutex));
  CloseHandle(mutex);
}

TEST(Mutex, OwnerThreadEndingAbandonsIt)
{
  HANDLE mutex = CreateMutexW(nullptr, FALSE, nullptr);
  std::thread([&] { ASSERT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0); }).join();
  // Reporting the abandonment also hands over the mutex, so the caller owes a release just as
  // after WAIT_OBJECT_0. The join above makes sure that the owner has ended before this wait
  // begins.
  EXPECT_EQ(WaitForSingleObject(mutex, 1000), WAIT_ABANDONED_0);
  // The waiter owns it now, normally.
  EXPECT_EQ(RunOnThread([&] { return WaitForSingleObject(mutex, 0); }), WAIT_TIMEOUT);
  EXPECT_TRUE(ReleaseMutex(mutex));
  // The abandonment is reported once; after a proper release the next wait is an ordinary one.
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(mutex));
  CloseHandle(mutex);
}

TEST(Semaphore, CountsWaitsAndReleases)
{
  HANDLE semaphore = CreateSemaphoreW(nullptr, 2, 3, nullptr);
  ASSERT_NE(semaphore, nullptr);
  EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_TIMEOUT);
  LONG previous = -1;
  EXPECT_TRUE(ReleaseSemaphore(semaphore, 2, &previous));
  EXPECT_EQ(previous, 0);
  previous = -1;
  SetLastError(0);
  EXPECT_FALSE(ReleaseSemaphore(semaphore, 2, &previous));  // 2 + 2 > 3
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TOO_MANY_POSTS));
  // A refused release changes nothing, neither the count nor the caller's variable.
  EXPECT_EQ(previous, -1);
  EXPECT_TRUE(ReleaseSemaphore(semaphore, 1, &previous));
  EXPECT_EQ(previous, 2);
  EXPECT_FALSE(ReleaseSemaphore(semaphore, 0, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // The count is 2 + 1 = 3 by now. Exactly three waits get through, so the two refused releases
  // added nothing.
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_TIMEOUT);
  CloseHandle(semaphore);
}

TEST(Semaphore, CreationChecksCounts)
{
  // In turn: a negative count, a count above the maximum, a maximum of zero and a negative
  // maximum. The maximum must be at least 1 and the initial count must lie from 0 up to it.
  struct Case {
    LONG initial, maximum;
  } cases[] = {{-1, 1}, {2, 1}, {0, 0}, {0, -5}};
  for (const auto& c : cases) {
    SetLastError(0);
    EXPECT_EQ(CreateSemaphoreW(nullptr, c.initial, c.maximum, nullptr), nullptr) << c.initial << "/" << c.maximum;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
}

TEST(WaitMultiple, AnyReportsTheLowestSignalledIndex)
{
  HANDLE events[3];
  for (auto& e : events)
    e = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_TIMEOUT);
  // With a time-out other than 0 the call really has to block and then give up, which the poll
  // above does not exercise.
  EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 30), WAIT_TIMEOUT);
  SetEvent(events[2]);
  EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_OBJECT_0 + 2);
  SetEvent(events[1]);
  // Event 2 is still set from before, yet index 1 is reported: the lowest index wins, not the
  // earliest signal. With a signal present, INFINITE returns at once.
  EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, INFINITE), WAIT_OBJECT_0 + 1);
  for (auto& e : events)
    CloseHandle(e);
}

TEST(WaitMultiple, AllTakesEverythingOrNothing)
{
  // One object of each kind whose state a successful wait changes: a set auto-reset event, a
  // semaphore with a count of 1 and a free mutex. Anything taken too early would therefore show.
  HANDLE objects[3] = {CreateEventW(nullptr, FALSE, TRUE, nullptr), CreateSemaphoreW(nullptr, 1, 1, nullptr),
                       CreateMutexW(nullptr, FALSE, nullptr)};
  // The mutex is held elsewhere: nothing may be taken.
  HANDLE held = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::thread owner([&] {
    // A mutex can be released only by the thread that took it, so this thread keeps it and waits
    // for `done` instead of leaving the release to the main thread.
    WaitForSingleObject(objects[2], INFINITE);
    SetEvent(held);
    WaitForSingleObject(done, INFINITE);
    ReleaseMutex(objects[2]);
  });
  WaitForSingleObject(held, INFINITE);
  EXPECT_EQ(WaitForMultipleObjects(3, objects, TRUE, 30), WAIT_TIMEOUT);
  // Succeeds only if the failed wait-all left the event set. This check itself uses up the signal,
  // which is why it has to be set again.
  EXPECT_EQ(RunOnThread([&] { return WaitForSingleObject(objects[0], 0); }), WAIT_OBJECT_0);
  SetEvent(objects[0]);  // give the event back
  EXPECT_EQ(RunOnThread([&] {
              DWORD r = WaitForSingleObject(objects[1], 0);
              ReleaseSemaphore(objects[1], 1, nullptr);
              return r;
            }),
            WAIT_OBJECT_0);

  // Released while the wait-all blocks: it completes and takes all three.
  std::thread releaser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    SetEvent(done);
  });
  EXPECT_EQ(WaitForMultipleObjects(3, objects, TRUE, 5000), WAIT_OBJECT_0);
  releaser.join();
  owner.join();
  EXPECT_EQ(WaitForSingleObject(objects[0], 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(objects[1], 0), WAIT_TIMEOUT);
  // Asked from another thread, because this one now owns the mutex and its own wait would succeed
  // again.
  EXPECT_EQ(RunOnThread([&] { return WaitForSingleObject(objects[2], 0); }), WAIT_TIMEOUT);
  EXPECT_TRUE(ReleaseMutex(objects[2]));
  for (HANDLE h : {objects[0], objects[1], objects[2], held, done})
    CloseHandle(h);
}

TEST(WaitMultiple, AllReportsAnAbandonedMutex)
{
  HANDLE objects[2] = {CreateEventW(nullptr, TRUE, TRUE, nullptr), CreateMutexW(nullptr, FALSE, nullptr)};
  std::thread([&] { WaitForSingleObject(objects[1], 0); }).join();
  // The code carries the position of the abandoned mutex, here index 1. The wait has still
  // succeeded and taken the mutex, so a release must follow.
  EXPECT_EQ(WaitForMultipleObjects(2, objects, TRUE, 1000), WAIT_ABANDONED_0 + 1);
  EXPECT_TRUE(ReleaseMutex(objects[1]));
  CloseHandle(objects[0]);
  CloseHandle(objects[1]);
}

TEST(WaitMultiple, BadArgumentsFail)
{
  HANDLE event = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  HANDLE twice[2] = {event, event};
  SetLastError(0);
  EXPECT_EQ(WaitForMultipleObjects(2, twice, TRUE, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(WaitForMultipleObjects(2, twice, FALSE, 0), WAIT_OBJECT_0);  // fine for any
  EXPECT_EQ(WaitForMultipleObjects(0, twice, FALSE, 0), WAIT_FAILED);
  // The array has just two entries, so a count this large must be refused before the handles are
  // read.
  EXPECT_EQ(WaitForMultipleObjects(MAXIMUM_WAIT_OBJECTS + 1, twice, FALSE, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // The first handle is set and could end the wait, but one bad handle fails the whole call: all
  // handles are checked before any state is looked at.
  HANDLE bad[2] = {event, reinterpret_cast<HANDLE>(0x7770)};
  EXPECT_EQ(WaitForMultipleObjects(2, bad, FALSE, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(WaitForSingleObject(nullptr, 0), WAIT_FAILED);
  CloseHandle(event);
}

// A wait's time-out is the process's clock's: on a manual clock the wait
// ends once that clock has moved past the time-out, long before the host's
// time-out, and it stays while the clock stands short of it; a signal still
// ends it at once.
void ExpectTimeOutOnTheManualClock(HANDLE event)
{
  // The event must be unset on entry, or the first wait would end at once; it is left set on
  // return if it is a manual-reset one.
  auto clock = std::make_shared<win::ManualClock>();
  win::SetClock(clock);
  std::atomic<bool> returned{false};
  DWORD result = 0;
  const auto start = std::chrono::steady_clock::now();
  std::atomic<bool> started{false};
  std::thread waiter([&] {
    started = true;
    result = WaitForSingleObject(event, 60000);
    returned = true;
  });
  while (!started.load())
    std::this_thread::yield();
  // Half the time-out at a time, until the wait has ended.
  uint64_t advanced = 0;
  // Each round gives the waiter 50 ms of real time and then moves the clock by 30000. The second
  // round finds 30000 of 60000 gone, so the wait must still be on. `started` is set before the
  // wait begins, so the wait may start counting after the first steps; the limit of 240000 leaves
  // room for that.
  while (!returned.load() && advanced < 240000) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (advanced == 30000) {
      EXPECT_FALSE(returned.load()) << "timed out before its time";
    }
    clock->Advance(30000);
    advanced += 30000;
  }
  waiter.join();
  // The wait may not end before the full time-out has passed on the manual clock.
  EXPECT_GE(advanced, 60000u);
  EXPECT_EQ(result, static_cast<DWORD>(WAIT_TIMEOUT));
  // Real time must stay well below the 60 s time-out, which proves that the host's clock did not
  // end the wait.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));

  std::thread signalled([&] { result = WaitForSingleObject(event, 60000); });
  // Nobody moves the clock any more, so only the signal can end this wait. It does not matter
  // whether SetEvent comes before or after the wait starts, as the event stays set until it is
  // waited for.
  SetEvent(event);
  signalled.join();
  EXPECT_EQ(result, static_cast<DWORD>(WAIT_OBJECT_0));
  win::SetClock(nullptr);
}

TEST(Wait, TimeOutsRunOnTheProcesssClock)
{
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ExpectTimeOutOnTheManualClock(event);
  CloseHandle(event);
}

TEST(WaitMultiple, ExtraConditionEndsTheWait)
{
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<bool> input{false};
  std::thread poster([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    input = true;
    // The flag is a plain atomic that no wait watches, so a blocked wait has to be told to look
    // again. The store must come first, or the waiter could wake, still read false and go back to
    // sleep.
    win::detail::NotifyWaiters();
  });
  // The extra condition counts as one more entry after the handles: with one handle it is reported
  // as index 1. The event is never set, so nothing else can end the wait.
  EXPECT_EQ(win::detail::WaitForObjectsOr(1, &event, FALSE, INFINITE, [&] { return input.load(); }), WAIT_OBJECT_0 + 1);
  poster.join();
  CloseHandle(event);
}

TEST(CriticalSection, IsRecursiveAndExcludesOtherThreads)
{
  CRITICAL_SECTION section;
  InitializeCriticalSection(&section);
  EnterCriticalSection(&section);
  EXPECT_TRUE(TryEnterCriticalSection(&section));
  EXPECT_FALSE(RunOnThread([&] { return TryEnterCriticalSection(&section); }));
  // The thread has entered twice, so this first leave must not yet let others in; the second one
  // does.
  LeaveCriticalSection(&section);
  EXPECT_FALSE(RunOnThread([&] { return TryEnterCriticalSection(&section); }));
  LeaveCriticalSection(&section);
  EXPECT_TRUE(RunOnThread([&] {
    BOOL entered = TryEnterCriticalSection(&section);
    if (entered)
      LeaveCriticalSection(&section);
    return entered;
  }));

  // Counting under the section from several threads loses nothing.
  int counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 10000; ++i) {
        EnterCriticalSection(&section);
        // Entering twice makes each round go through the nested path as well. `counter` is a plain
        // int, so an exclusion that failed could lose increments and miss 4 * 10000.
        EnterCriticalSection(&section);
        ++counter;
        LeaveCriticalSection(&section);
        LeaveCriticalSection(&section);
      }
    });
  for (auto& t : threads)
    t.join();
  EXPECT_EQ(counter, 40000);
  DeleteCriticalSection(&section);
}

TEST(Interlocked, ReturnValuesFollowTheOriginals)
{
  LONG volatile value = 5;
  // Increment and decrement return the new value, while the exchange calls return the old one. The
  // value runs 5, 6, 5, 9, 12 and, after the one matching compare, 1.
  EXPECT_EQ(InterlockedIncrement(&value), 6);
  EXPECT_EQ(InterlockedDecrement(&value), 5);
  EXPECT_EQ(InterlockedExchange(&value, 9), 5);
  EXPECT_EQ(InterlockedExchangeAdd(&value, 3), 9);
  EXPECT_EQ(value, 12);
  EXPECT_EQ(InterlockedCompareExchange(&value, 1, 7), 12);  // no match: unchanged
  EXPECT_EQ(value, 12);
  EXPECT_EQ(InterlockedCompareExchange(&value, 1, 12), 12);
  EXPECT_EQ(value, 1);
  int a = 0, b = 0;
  PVOID volatile pointer = &a;
  EXPECT_EQ(InterlockedExchangePointer(&pointer, &b), &a);
  // The pointer already holds &b, so the comparand &a does not match: the call reports &b and
  // stores nothing.
  EXPECT_EQ(InterlockedCompareExchangePointer(&pointer, &a, &a), &b);
  EXPECT_EQ(pointer, &b);
  EXPECT_EQ(InterlockedCompareExchangePointer(&pointer, &a, &b), &b);
  EXPECT_EQ(pointer, &a);

  LONG volatile shared = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 10000; ++i)
        InterlockedIncrement(&shared);
    });
  for (auto& t : threads)
    t.join();
  EXPECT_EQ(shared, 40000);
}

// Named objects: every test runs on a machine root of its own, so that
// names do not meet those of other tests or runs.
class Named : public ::testing::Test {
protected:
  void SetUp() override
  {
    // The process id keeps parallel runs apart and the counter keeps the tests of one run apart.
    root_ = std::filesystem::temp_directory_path() /
            ("sync-test-" + std::to_string(getpid()) + "-" + std::to_string(counter_++));
    std::filesystem::create_directories(root_);
    win::SetMachineRoot(root_);
    // SetMachineRoot serves this process; the variable carries the same root to the spawned
    // children, without which the two sides would not meet under one name.
    setenv("WIN_ROOT", root_.c_str(), 1);
  }
  void TearDown() override
  {
    // Ends children that a failed test left behind, before their directory is removed. waitpid
    // reaps them, so that none stays as a zombie.
    for (pid_t child : children_) {
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
    }
    std::filesystem::remove_all(root_);
  }

  pid_t Spawn(std::vector<std::string> args)
  {
    // These pointers lead into `program` and `args`, which both live until posix_spawn has
    // returned. The list must end with a null pointer.
    std::vector<char*> argv;
    std::string program = SYNC_CHILD_PATH;
    argv.push_back(program.data());
    for (auto& a : args)
      argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    EXPECT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ), 0);
    children_.push_back(pid);
    return pid;
  }

  int Finish(pid_t pid)
  {
    int status = 0;
    waitpid(pid, &status, 0);
    std::erase(children_, pid);
    // A child ended by a signal has no exit code and gives -1, which no normal exit can give.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  int Run(std::vector<std::string> args) { return Finish(Spawn(std::move(args))); }

  void Kill(pid_t pid)
  {
    // SIGKILL gives the child no chance to release or close anything, which is what the tests of
    // abandoned objects need.
    kill(pid, SIGKILL);
    Finish(pid);
  }

  std::filesystem::path root_;
  // Children not yet reaped. Finish takes an id out, so that TearDown does not signal a number the
  // system may have given to another process. There is no lock: while a helper thread calls Run or
  // Kill, the main thread must leave this list alone until it has joined it.
  std::vector<pid_t> children_;
  // Static because the test framework builds a new fixture object for each test; an ordinary
  // member would start at 0 each time.
  static inline int counter_ = 0;
};

TEST_F(Named, TimeOutsRunOnTheProcesssClock)
{
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, u"Clocked");
  ASSERT_NE(event, nullptr);
  ExpectTimeOutOnTheManualClock(event);
  CloseHandle(event);
}

TEST_F(Named, SecondCreateFindsTheFirstInTheSameProcess)
{
  HANDLE first = CreateEventW(nullptr, TRUE, FALSE, u"Same");
  ASSERT_NE(first, nullptr);
  // Nothing clears the error beforehand, so creation itself must set it to ERROR_SUCCESS. Callers
  // tell a new object from an existing one by this value, as both give a valid handle.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  HANDLE second = CreateEventW(nullptr, FALSE, TRUE, u"Same");  // flags of the first hold
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  // The second call asked for a set event, but the object already exists and its state stays as it
  // was: unset.
  EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_TIMEOUT);
  SetEvent(first);
  EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_OBJECT_0);  // manual reset
  HANDLE opened = OpenEventW(EVENT_ALL_ACCESS, FALSE, u"Same");
  ASSERT_NE(opened, nullptr);
  ResetEvent(opened);
  EXPECT_EQ(WaitForSingleObject(first, 0), WAIT_TIMEOUT);
  // The ANSI call reaches the same object, so both forms of a name must lead to one entry.
  HANDLE ansi = CreateEventA(nullptr, TRUE, FALSE, "Same");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  for (HANDLE h : {first, second, opened, ansi})
    CloseHandle(h);
}

TEST_F(Named, NamesAreCaseSensitiveAndKindsShareOneNamespace)
{
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, u"Kind");
  SetLastError(0);
  EXPECT_EQ(OpenEventW(EVENT_ALL_ACCESS, FALSE, u"kind"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // A name taken by another kind of object fails with ERROR_INVALID_HANDLE, for creating as well
  // as for opening; only a name nobody uses gives ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(CreateMutexW(nullptr, FALSE, u"Kind"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(OpenMutexW(MUTEX_ALL_ACCESS, FALSE, u"Kind"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  CloseHandle(event);
}

TEST_F(Named, LastCloseRemovesTheObject)
{
  HANDLE event = CreateEventW(nullptr, TRUE, TRUE, u"Gone");
  HANDLE second = OpenEventW(EVENT_ALL_ACCESS, FALSE, u"Gone");
  CloseHandle(event);
  EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_OBJECT_0);  // still held
  CloseHandle(second);
  SetLastError(0);
  EXPECT_EQ(OpenEventW(EVENT_ALL_ACCESS, FALSE, u"Gone"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // Asks for an unset event although the old one was set, so any state left over from the old
  // object would show in the wait below.
  HANDLE again = CreateEventW(nullptr, TRUE, FALSE, u"Gone");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(WaitForSingleObject(again, 0), WAIT_TIMEOUT);  // a new object
  CloseHandle(again);
}

TEST_F(Named, OtherProcessSeesTheSameEvent)
{
  EXPECT_EQ(Run({"open-event", "Shared"}), 3);    // missing: ERROR_FILE_NOT_FOUND
  EXPECT_EQ(Run({"create-event", "Shared"}), 0);  // its handle went with it
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, u"Shared");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(Run({"create-event", "Shared"}), 1);  // ERROR_ALREADY_EXISTS there
  EXPECT_EQ(Run({"open-event", "Shared"}), 0);
  // The child answers through its exit code: 1 when the wait does not get the event and 0 when it
  // does.
  EXPECT_EQ(Run({"wait-event", "Shared", "0"}), 1);
  SetEvent(event);
  EXPECT_EQ(Run({"wait-event", "Shared", "0"}), 0);
  CloseHandle(event);
}

TEST_F(Named, SetInOneProcessWakesAWaiterInTheOther)
{
  HANDLE event = CreateEventW(nullptr, FALSE, FALSE, u"Wake");
  std::atomic<DWORD> result{0xDEAD};
  std::thread waiter([&] { result = WaitForSingleObject(event, 10000); });
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(Run({"set-event", "Wake"}), 0);
  waiter.join();
  EXPECT_EQ(result.load(), WAIT_OBJECT_0);

  // And the other way round.
  pid_t child = Spawn({"wait-event", "Wake", "10000"});
  // The pause gives the child time to block in its wait. If it is slower than that, the signal is
  // not lost: this process keeps the object alive, and it stays set until the child takes it.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  SetEvent(event);
  EXPECT_EQ(Finish(child), 0);
  CloseHandle(event);
}

TEST_F(Named, MixedWaitWakesOnLocalAndNamedChanges)
{
  HANDLE objects[2] = {CreateEventW(nullptr, FALSE, FALSE, u"Mixed"), CreateEventW(nullptr, FALSE, FALSE, nullptr)};
  std::thread local([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    SetEvent(objects[1]);
  });
  EXPECT_EQ(WaitForMultipleObjects(2, objects, FALSE, 10000), WAIT_OBJECT_0 + 1);
  local.join();
  std::thread remote([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(Run({"set-event", "Mixed"}), 0);
  });
  EXPECT_EQ(WaitForMultipleObjects(2, objects, FALSE, 10000), WAIT_OBJECT_0);
  remote.join();
  SetEvent(objects[1]);
  // Only the unnamed event is set now, and the failed wait must leave it set, or the same wait
  // below could not succeed after the named one is set too.
  EXPECT_EQ(WaitForMultipleObjects(2, objects, TRUE, 0), WAIT_TIMEOUT);
  SetEvent(objects[0]);
  EXPECT_EQ(WaitForMultipleObjects(2, objects, TRUE, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForMultipleObjects(2, objects, FALSE, 0), WAIT_TIMEOUT);  // both taken
  CloseHandle(objects[0]);
  CloseHandle(objects[1]);
}

TEST_F(Named, MutexIsRecursiveAndOwnedByAThread)
{
  HANDLE mutex = CreateMutexW(nullptr, TRUE, u"Lock");
  ASSERT_NE(mutex, nullptr);
  HANDLE other = CreateMutexW(nullptr, TRUE, u"Lock");  // exists: no ownership taken
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  // Works through the second handle, since ownership belongs to the thread and not to a handle.
  // Creation gave one hold and this wait adds another, so the two releases below free the mutex
  // and a third fails.
  EXPECT_EQ(WaitForSingleObject(other, 0), WAIT_OBJECT_0);
  EXPECT_EQ(RunOnThread([&] { return WaitForSingleObject(mutex, 0); }), WAIT_TIMEOUT);
  auto error = RunOnThread([&] { return ReleaseMutex(mutex) ? DWORD{0} : GetLastError(); });
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_NOT_OWNER));
  EXPECT_TRUE(ReleaseMutex(other));
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_FALSE(ReleaseMutex(mutex));
  EXPECT_EQ(RunOnThread([&] {
              DWORD r = WaitForSingleObject(mutex, 0);
              ReleaseMutex(mutex);
              return r;
            }),
            WAIT_OBJECT_0);
  CloseHandle(mutex);
  CloseHandle(other);
}

TEST_F(Named, MutexOfAnEndedThreadIsAbandoned)
{
  HANDLE mutex = CreateMutexW(nullptr, FALSE, u"ThreadEnd");
  std::thread([&] { ASSERT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0); }).join();
  EXPECT_EQ(WaitForSingleObject(mutex, 5000), WAIT_ABANDONED_0);
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(mutex));
  CloseHandle(mutex);
}

TEST_F(Named, MutexOfAKilledProcessIsAbandoned)
{
  HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, u"Ready");
  HANDLE mutex = CreateMutexW(nullptr, FALSE, u"Held");
  pid_t child = Spawn({"hold-mutex", "Held", "Ready"});
  // The child signals `ready` once it holds the mutex. Without this step the next wait could get
  // the mutex first.
  ASSERT_EQ(WaitForSingleObject(ready, 10000), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(mutex, 50), WAIT_TIMEOUT);
  // Kills the owner while the main thread is already blocked, so the wait has to notice the death
  // of another process by itself; no release or signal will come.
  std::thread killer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    Kill(child);
  });
  EXPECT_EQ(WaitForSingleObject(mutex, 10000), WAIT_ABANDONED_0);
  killer.join();
  EXPECT_TRUE(ReleaseMutex(mutex));
  CloseHandle(mutex);
  CloseHandle(ready);
}

TEST_F(Named, WaitForSeveralNamedObjects)
{
  HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, u"Ready");
  HANDLE objects[2] = {CreateEventW(nullptr, FALSE, TRUE, u"First"), CreateMutexW(nullptr, FALSE, u"Second")};
  pid_t child = Spawn({"hold-mutex", "Second", "Ready"});
  ASSERT_EQ(WaitForSingleObject(ready, 10000), WAIT_OBJECT_0);
  // The other process holds the mutex: the event is not taken meanwhile.
  EXPECT_EQ(WaitForMultipleObjects(2, objects, TRUE, 50), WAIT_TIMEOUT);
  // Index 0 is reported only because the failed wait-all left the event set. This wait takes it,
  // so it is set again below.
  EXPECT_EQ(WaitForMultipleObjects(2, objects, FALSE, 0), WAIT_OBJECT_0);
  SetEvent(objects[0]);
  std::thread killer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    Kill(child);
  });
  // The event alone is not enough, so the wait lasts until the kill; the mutex at index 1 is then
  // reported as abandoned and is owned here.
  EXPECT_EQ(WaitForMultipleObjects(2, objects, TRUE, 10000), WAIT_ABANDONED_0 + 1);
  killer.join();
  EXPECT_EQ(WaitForSingleObject(objects[0], 0), WAIT_TIMEOUT);  // taken with the mutex
  EXPECT_TRUE(ReleaseMutex(objects[1]));

  // Wait-any over two named objects sees a change of the second; the mutex
  // is held by another thread meanwhile.
  HANDLE owned = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // A separate thread has to hold the mutex: were it the main thread, its own wait-any would
  // succeed on the mutex at once.
  std::thread owner([&] {
    WaitForSingleObject(objects[1], INFINITE);
    SetEvent(owned);
    WaitForSingleObject(release, INFINITE);
    ReleaseMutex(objects[1]);
  });
  WaitForSingleObject(owned, INFINITE);
  std::thread setter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(Run({"set-event", "First"}), 0);
  });
  // Puts the held mutex first, so the wait must end through its second entry, set from another
  // process.
  HANDLE reversed[2] = {objects[1], objects[0]};
  EXPECT_EQ(WaitForMultipleObjects(2, reversed, FALSE, 10000), WAIT_OBJECT_0 + 1);
  setter.join();
  SetEvent(release);
  owner.join();
  CloseHandle(owned);
  CloseHandle(release);
  for (HANDLE h : {objects[0], objects[1], ready})
    CloseHandle(h);
}

TEST_F(Named, ObjectLeftByAKilledProcessStartsAfresh)
{
  HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, u"Ready");
  pid_t child = Spawn({"hold-event", "Left", "Ready"});
  ASSERT_EQ(WaitForSingleObject(ready, 10000), WAIT_OBJECT_0);
  Kill(child);
  HANDLE event = CreateEventW(nullptr, TRUE, TRUE, u"Left");
  ASSERT_NE(event, nullptr);
  // The killed child never closed its handle, yet its event must count as gone: creation reports a
  // new object and applies the initial state given here.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);  // our initial state
  CloseHandle(event);
  CloseHandle(ready);
}

TEST_F(Named, SemaphoreCountIsShared)
{
  HANDLE a = CreateSemaphoreW(nullptr, 1, 2, u"Count");
  HANDLE b = OpenSemaphoreW(SEMAPHORE_ALL_ACCESS, FALSE, u"Count");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_OBJECT_0);
  // The single count was taken through the other handle, so this one must find none left.
  EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_TIMEOUT);
  LONG previous = -1;
  // Goes from 0 straight to the maximum of 2, so that one more release through either handle is
  // too many.
  EXPECT_TRUE(ReleaseSemaphore(a, 2, &previous));
  EXPECT_EQ(previous, 0);
  EXPECT_FALSE(ReleaseSemaphore(b, 1, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TOO_MANY_POSTS));
  HANDLE both[2] = {a, b};
  // The two handle values differ, so the check for duplicates has to compare the objects behind
  // them.
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_FAILED);  // one object twice
  CloseHandle(a);
  CloseHandle(b);
}

TEST_F(Named, PulseReachesAWaiterOfTheNamedEvent)
{
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, u"Pulse");
  // Returns only when both threads sleep in the wait, since a pulse of a named event, too, reaches
  // only those already waiting.
  Waiters waiters(event, 2, 5000);
  ASSERT_TRUE(PulseEvent(event));
  waiters.Join();
  EXPECT_EQ(waiters.released.load(), 2);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
  CloseHandle(event);
}

}  // namespace
