// Synchronisation objects: ownership of mutexes, events, recursive critical
// sections, and CSingleLock's scoped release.
#include <gtest/gtest.h>

#include <afxmt.h>

#include <atomic>
#include <thread>

namespace {

// Runs f on another thread and returns its result.
template <typename F>
auto OnOtherThread(F f)
{
  // The thread writes the result and the caller reads it after join, so no lock is needed. f must
  // return a value, since a void result could not be declared.
  decltype(f()) result{};
  std::thread t([&] { result = f(); });
  t.join();
  return result;
}

TEST(CMutex, OwnerBlocksOthersAndOnlyTheOwnerReleases)
{
  CMutex mutex;
  ASSERT_TRUE(mutex.Lock());
  // A mutex lets its owner enter again, so trying from this thread would prove nothing. A timeout
  // of 0 asks without waiting.
  EXPECT_FALSE(OnOtherThread([&] { return mutex.Lock(0); }));
  // A release by a thread that does not own the mutex has no effect.
  EXPECT_FALSE(OnOtherThread([&] { return mutex.Unlock(); }));
  EXPECT_FALSE(OnOtherThread([&] { return mutex.Lock(0); }));
  EXPECT_TRUE(mutex.Unlock());
  EXPECT_TRUE(OnOtherThread([&] {
    // What the helper thread acquires it must release, or it would end as the owner.
    BOOL got = mutex.Lock(0);
    if (got)
      mutex.Unlock();
    return got;
  }));
}

TEST(CMutex, InitiallyOwnedAndAbandonedCountsAsAcquired)
{
  CMutex owned(TRUE);
  EXPECT_FALSE(OnOtherThread([&] { return owned.Lock(0); }));
  EXPECT_TRUE(owned.Unlock());

  CMutex mutex;
  OnOtherThread([&] { return mutex.Lock(); });  // the thread ends holding it
  // The owner ended without releasing, so the wait reports an abandoned mutex, which still hands
  // over ownership.
  EXPECT_TRUE(mutex.Lock(0));
  EXPECT_TRUE(mutex.Unlock());
}

TEST(CSingleLock, ReleasesOnDestructionOnlyWhatItAcquired)
{
  CMutex mutex;
  {
    CSingleLock lock(&mutex, TRUE);
    EXPECT_TRUE(lock.IsLocked());
    EXPECT_FALSE(OnOtherThread([&] { return mutex.Lock(0); }));
  }
  // The lock is given back as the lambda returns, after the result was taken, so the thread does
  // not abandon the mutex.
  EXPECT_TRUE(OnOtherThread([&] {
    CSingleLock lock(&mutex);
    return lock.Lock(0);
  }));

  // A lock that never acquired the mutex does not release the owner's hold.
  ASSERT_TRUE(mutex.Lock());
  EXPECT_FALSE(OnOtherThread([&] {
    CSingleLock lock(&mutex);
    return lock.Lock(0);
  }));
  {
    // This runs on the owning thread, where a stray release in the destructor would succeed and
    // free the mutex. The check below would notice it.
    CSingleLock idle(&mutex);
    EXPECT_FALSE(idle.IsLocked());
  }
  EXPECT_FALSE(OnOtherThread([&] { return mutex.Lock(0); }));
  mutex.Unlock();

  CSingleLock lock(&mutex, TRUE);
  EXPECT_TRUE(lock.Unlock());
  EXPECT_FALSE(lock.IsLocked());
  EXPECT_TRUE(lock.Unlock());  // nothing left to release
}

TEST(CEvent, AutoAndManualReset)
{
  // By default an event starts unsignalled and resets itself: the wait that succeeds uses up the
  // signal, so the next one fails.
  CEvent automatic;
  EXPECT_FALSE(automatic.Lock(0));
  EXPECT_TRUE(automatic.SetEvent());
  EXPECT_TRUE(automatic.Lock(0));
  EXPECT_FALSE(automatic.Lock(0));

  // The first TRUE makes it signalled from the start, the second makes it manual, so waits leave
  // it signalled until ResetEvent.
  CEvent manual(TRUE, TRUE);
  EXPECT_TRUE(manual.Lock(0));
  EXPECT_TRUE(manual.Lock(0));
  EXPECT_TRUE(manual.ResetEvent());
  EXPECT_FALSE(manual.Lock(0));
}

TEST(CEvent, NamedEventsAreShared)
{
  // Both objects open the same named event, so a signal set through a is seen through b.
  CEvent a(FALSE, TRUE, u"MfcSyncTestEvent");
  CEvent b(FALSE, TRUE, u"MfcSyncTestEvent");
  ASSERT_NE(static_cast<HANDLE>(a), nullptr);
  a.SetEvent();
  EXPECT_TRUE(b.Lock(0));
}

TEST(CEvent, WakesAWaitingThread)
{
  CEvent event;
  std::atomic<bool> woke{false};
  std::thread t([&] {
    // The signal stays until one wait takes it, so the test works whether SetEvent comes before or
    // after this wait.
    if (event.Lock())
      woke = true;
  });
  event.SetEvent();
  t.join();
  EXPECT_TRUE(woke);
}

TEST(CCriticalSection, RecursiveAndTimeOut)
{
  CCriticalSection section;
  EXPECT_TRUE(section.Lock());
  EXPECT_TRUE(section.Lock());  // the owner may enter again
  EXPECT_FALSE(OnOtherThread([&] { return section.Lock(0); }));
  // A non-zero timeout takes the waiting path and must also give up.
  EXPECT_FALSE(OnOtherThread([&] { return section.Lock(20); }));
  // Two entries need two exits: after the first the section is still closed to others.
  section.Unlock();
  EXPECT_FALSE(OnOtherThread([&] { return section.Lock(0); }));
  section.Unlock();
  EXPECT_TRUE(OnOtherThread([&] {
    BOOL got = section.Lock(0);
    if (got)
      section.Unlock();
    return got;
  }));
  {
    // CSingleLock works through the CSyncObject base, so it serves a critical section as it does a
    // mutex.
    CSingleLock lock(&section, TRUE);
    EXPECT_FALSE(OnOtherThread([&] { return section.Lock(0); }));
  }
  EXPECT_TRUE(OnOtherThread([&] {
    BOOL got = section.Lock(0);
    if (got)
      section.Unlock();
    return got;
  }));
}

TEST(CSyncObject, RuntimeClasses)
{
  CMutex mutex;
  CCriticalSection section;
  EXPECT_TRUE(mutex.IsKindOf(RUNTIME_CLASS(CSyncObject)));
  EXPECT_TRUE(mutex.IsKindOf(RUNTIME_CLASS(CObject)));
  EXPECT_FALSE(mutex.IsKindOf(RUNTIME_CLASS(CEvent)));
  EXPECT_TRUE(section.IsKindOf(RUNTIME_CLASS(CCriticalSection)));
  EXPECT_STREQ(section.GetRuntimeClass()->m_lpszClassName, "CCriticalSection");
}

}  // namespace
