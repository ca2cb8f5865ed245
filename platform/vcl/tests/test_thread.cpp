// Threads: start, terminate, wait, free on terminate, kept exceptions, and
// the hand-over of methods to the main thread (Synchronize, Queue) served
// by WaitFor, CheckSynchronize and the application's loop.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "vcl/TApplication.h"
#include "vcl/TThread.h"
#include "vcl_print.h"
#include "win/sync.h"
#include "win/thread.h"
#include "win/timeapi.h"

using namespace vcl;

namespace {

// A thread whose body is given as a closure. Made suspended and started
// once built, as every class derived from TThread is to be.
class LambdaThread : public TThread {
public:
  LambdaThread(bool suspended, std::function<void(LambdaThread&)> body) : TThread(true), body_(std::move(body))
  {
    if (!suspended)
      Start();
  }
  ~LambdaThread() override
  {
    // The body uses this object: end it before the members go.
    if (!Finished() && Started()) {
      Terminate();
      WaitFor();
    }
  }
  using TThread::Queue;
  using TThread::Synchronize;
  void SetResult(int v) { ReturnValue = v; }

protected:
  void Execute() override { body_(*this); }

private:
  std::function<void(LambdaThread&)> body_;
};

bool OnMain() { return GetCurrentThreadId() == MainThreadID; }

// Serves hand-overs until `done` or about five seconds have passed.
template <class F>
bool ServeUntil(F done)
{
  for (int i = 0; i < 5000 && !done(); ++i) {
    CheckSynchronize(1);
    Sleep(1);
  }
  return done();
}

TEST(Thread, SynchronizeRunsOnTheMainThreadWhileWaitForWaits)
{
  ASSERT_TRUE(OnMain());
  std::vector<int> order;
  std::vector<bool> onMain;
  LambdaThread t(false, [&](LambdaThread& self) {
    for (int i = 1; i <= 3; ++i)
      self.Synchronize([&, i] {
        order.push_back(i);
        onMain.push_back(OnMain());
      });
    self.SetResult(42);
  });
  EXPECT_EQ(t.WaitFor(), 42);
  EXPECT_TRUE(t.Finished());
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(onMain, (std::vector<bool>{true, true, true}));
  EXPECT_EQ(t.FatalException(), nullptr);
}

TEST(Thread, QueuedMethodsRunLaterInTheirOrder)
{
  std::vector<int> order;
  std::promise<void> queued;
  LambdaThread t(false, [&](LambdaThread& self) {
    for (int i = 1; i <= 3; ++i)
      self.Queue([&, i] { order.push_back(i * 10); });
    // A synchronised call keeps its place among the queued ones.
    TThread::Queue(nullptr, [&] { order.push_back(40); });
    queued.set_value();
  });
  queued.get_future().wait();  // a plain wait serves nothing
  EXPECT_TRUE(order.empty());
  EXPECT_TRUE(CheckSynchronize());
  EXPECT_EQ(order, (std::vector<int>{10, 20, 30, 40}));
  EXPECT_FALSE(CheckSynchronize());
  t.WaitFor();
}

TEST(Thread, SynchronizeAndQueueKeepOneOrder)
{
  std::vector<int> order;
  LambdaThread t(false, [&](LambdaThread& self) {
    self.Queue([&] { order.push_back(1); });
    self.Synchronize([&] { order.push_back(2); });  // the queued one ran before it
    self.Queue([&] { order.push_back(3); });
  });
  t.WaitFor();
  CheckSynchronize();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(Thread, QueuedMethodsOfAFreedThreadAreDropped)
{
  std::atomic<int> ran{0};
  std::promise<void> queued;
  auto t = std::make_unique<LambdaThread>(false, [&](LambdaThread& self) {
    self.Queue([&] { ++ran; });
    queued.set_value();
  });
  queued.get_future().wait();
  while (!t->Finished())
    Sleep(1);
  t.reset();
  CheckSynchronize();
  EXPECT_EQ(ran.load(), 0);
}

TEST(Thread, FromTheMainThreadBothRunAtOnce)
{
  int n = 0;
  TThread::Synchronize(nullptr, [&] { n = 1; });
  EXPECT_EQ(n, 1);
  TThread::Queue(nullptr, [&] { n = 2; });
  EXPECT_EQ(n, 2);
}

TEST(Thread, AnExceptionInASynchronisedMethodIsRaisedInTheWorker)
{
  UnicodeString caught;
  LambdaThread t(false, [&](LambdaThread& self) {
    try {
      self.Synchronize([] { throw EConvertError(u"bad value"); });
    } catch (EConvertError& e) {
      caught = e.Message;
    }
  });
  t.WaitFor();
  EXPECT_EQ(caught, UnicodeString(u"bad value"));
}

TEST(Thread, CheckSynchronizeBelongsToTheMainThread)
{
  bool refused = false;
  LambdaThread t(false, [&](LambdaThread&) {
    try {
      CheckSynchronize();
    } catch (EThread&) {
      refused = true;
    }
  });
  t.WaitFor();
  EXPECT_TRUE(refused);
}

TEST(Thread, AnExceptionInExecuteIsKept)
{
  LambdaThread vclError(false, [](LambdaThread& self) {
    self.SetResult(7);
    throw EConvertError(u"'x' is not a valid floating point value");
  });
  EXPECT_EQ(vclError.WaitFor(), 7);
  ASSERT_NE(vclError.FatalException(), nullptr);
  EXPECT_NE(dynamic_cast<EConvertError*>(vclError.FatalException()), nullptr);
  EXPECT_EQ(vclError.FatalException()->Message, UnicodeString(u"'x' is not a valid floating point value"));

  LambdaThread other(false, [](LambdaThread&) { throw std::runtime_error("disk gone"); });
  other.WaitFor();
  ASSERT_NE(other.FatalException(), nullptr);
  EXPECT_EQ(other.FatalException()->Message, UnicodeString(u"disk gone"));
}

TEST(Thread, ASuspendedThreadWaitsForStart)
{
  std::atomic<bool> ran{false};
  LambdaThread t(true, [&](LambdaThread&) { ran = true; });
  EXPECT_TRUE(t.Suspended());
  EXPECT_FALSE(t.Started());
  Sleep(20);
  EXPECT_FALSE(ran.load());
  EXPECT_THROW(t.WaitFor(), EThread);  // would never end
  t.SetPriority(tpLower);
  EXPECT_EQ(t.Priority(), tpLower);
  t.Start();
  EXPECT_THROW(t.Start(), EThread);
  t.WaitFor();
  EXPECT_TRUE(ran.load());
  EXPECT_FALSE(t.Suspended());
}

TEST(Thread, AThreadNeverStartedEndsWithoutRunningExecute)
{
  std::atomic<bool> ran{false};
  bool terminated = false;
  {
    LambdaThread t(true, [&](LambdaThread&) { ran = true; });
    t.OnTerminate = [&](TObject*) { terminated = true; };
  }
  EXPECT_FALSE(ran.load());
  EXPECT_FALSE(terminated);
}

TEST(Thread, TerminateSetsTheFlagExecuteLooksAt)
{
  std::atomic<int> rounds{0};
  LambdaThread t(false, [&](LambdaThread& self) {
    while (!self.Terminated()) {
      ++rounds;
      Sleep(1);
    }
    self.SetResult(rounds.load() > 0 ? 1 : 2);
  });
  while (rounds.load() == 0)
    Sleep(1);
  EXPECT_FALSE(t.Terminated());
  t.Terminate();
  EXPECT_TRUE(t.Terminated());
  EXPECT_EQ(t.WaitFor(), 1);
}

// Deleting a thread that keeps synchronising: the destructor's wait serves
// it, so neither side waits for the other for ever.
TEST(Thread, DeletingARunningThreadThatSynchronisesDoesNotLockUp)
{
  std::atomic<int> served{0};
  std::atomic<bool> started{false};
  class Syncing : public TThread {
  public:
    Syncing(std::atomic<int>& served, std::atomic<bool>& started) : TThread(true), served_(served), started_(started)
    {
      Start();
    }
    // Execute uses the members: end it before they go.
    ~Syncing() override
    {
      Terminate();
      WaitFor();
    }

  protected:
    void Execute() override
    {
      started_ = true;
      while (!Terminated())
        Synchronize([this] { ++served_; });
    }

  private:
    std::atomic<int>& served_;
    std::atomic<bool>& started_;
  };
  auto t = std::make_unique<Syncing>(served, started);
  ASSERT_TRUE(ServeUntil([&] { return served.load() >= 3; }));
  t.reset();
  SUCCEED();
}

TEST(Thread, FreeOnTerminateFreesTheThreadAfterOnTerminateRanOnTheMainThread)
{
  static std::atomic<bool> freed;
  freed = false;
  class SelfFreeing : public TThread {
  public:
    SelfFreeing() : TThread(true) { FreeOnTerminate = true; }
    ~SelfFreeing() override { freed = true; }

  protected:
    void Execute() override { ReturnValue = 3; }
  };
  auto* t = new SelfFreeing;
  bool terminatedOnMain = false;
  bool freedBeforeOnTerminate = true;
  t->OnTerminate = [&](TObject* sender) {
    terminatedOnMain = OnMain() && sender == t;
    freedBeforeOnTerminate = freed.load();
  };
  EXPECT_THROW(t->WaitFor(), EThread);  // it may be gone before such a wait ends
  t->Start();
  ASSERT_TRUE(ServeUntil([] { return freed.load(); }));
  EXPECT_TRUE(terminatedOnMain);
  EXPECT_FALSE(freedBeforeOnTerminate);
}

// Without anyone waiting, the application's loop serves the hand-over:
// the worker's WM_NULL wakes it.
TEST(Thread, TheApplicationLoopServesSynchronize)
{
  ASSERT_NE(Application, nullptr);
  bool ranOnMain = false;
  LambdaThread t(false, [&](LambdaThread& self) {
    self.Synchronize([&] { ranOnMain = OnMain(); });
    Application->Terminate();  // from the worker: the main loop ends
  });
  Application->Run();
  EXPECT_TRUE(ranOnMain);
  EXPECT_TRUE(Application->Terminated());
  t.WaitFor();
}

// A modal loop that is not the application's (a message box's) still
// serves hand-overs, through the application's window.
TEST(Thread, AForeignMessageLoopServesSynchronizeThroughTheApplicationWindow)
{
  ASSERT_TRUE(Application->HandleAllocated());
  std::atomic<bool> ran{false};
  LambdaThread t(false, [&](LambdaThread& self) { self.Synchronize([&] { ran = true; }); });
  MSG m;
  for (int i = 0; i < 5000 && !ran.load(); ++i) {
    if (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE))
      DispatchMessageW(&m);
    else
      Sleep(1);
  }
  EXPECT_TRUE(ran.load());
  t.WaitFor();
}

}  // namespace
