// The timer component on the process clock: a test's manual clock decides
// when it fires.
#include <gtest/gtest.h>

#include <memory>

#include "standin/clock.h"
#include "vcl/TApplication.h"
#include "vcl/TTimer.h"
#include "vcl_print.h"

using namespace vcl;

namespace {

// Puts a manual clock in place of the process clock, so timers fire without real waiting. SetUp
// installs it before a test makes its timers, and TearDown withdraws it so that later tests don't
// inherit it. Tick advances the clock, pumps the waiting messages and returns how far the handlers
// raised the shared counter.
class TimerTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    clock = std::make_shared<win::ManualClock>();
    win::SetClock(clock);
  }
  void TearDown() override { win::SetClock(nullptr); }
  // Advances the clock and handles what is waiting; the number of OnTimer
  // calls meanwhile.
  int Tick(uint64_t ms)
  {
    int before = fired;
    clock->Advance(ms);
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE))
      DispatchMessageW(&m);
    return fired - before;
  }
  std::unique_ptr<TTimer> MakeTimer(unsigned interval)
  {
    auto t = std::make_unique<TTimer>(nullptr);
    t->SetInterval(interval);
    // The handler holds a pointer to the fixture, so the timer must not outlive the test.
    t->OnTimer = [this](TObject* sender) {
      ++fired;
      lastSender = sender;
    };
    return t;
  }
  std::shared_ptr<win::ManualClock> clock;
  int fired = 0;
  TObject* lastSender = nullptr;
};

TEST_F(TimerTest, FiresEveryIntervalOfTheClock)
{
  auto t = MakeTimer(100);
  EXPECT_TRUE(t->Enabled());
  EXPECT_EQ(Tick(99), 0);
  EXPECT_EQ(Tick(1), 1);
  EXPECT_EQ(lastSender, t.get());
  EXPECT_EQ(Tick(100), 1);
  // A late loop gets one call, not one per interval missed.
  EXPECT_EQ(Tick(1000), 1);
}

TEST_F(TimerTest, DisablingStopsItAndEveryChangeRestartsTheInterval)
{
  auto t = MakeTimer(100);
  EXPECT_EQ(Tick(60), 0);
  t->SetEnabled(false);
  EXPECT_EQ(Tick(500), 0);
  t->SetEnabled(true);
  // The 60 ms that passed before the timer was disabled don't count: a full 100 ms runs again.
  EXPECT_EQ(Tick(99), 0);
  EXPECT_EQ(Tick(1), 1);
  EXPECT_EQ(Tick(50), 0);
  // The 50 ms already passed are dropped, so the timer fires after 150 + 50 ms of the new
  // interval.
  t->SetInterval(200);
  EXPECT_EQ(t->Interval(), 200u);
  EXPECT_EQ(Tick(150), 0);
  EXPECT_EQ(Tick(50), 1);
  // An interval of 0 stops the timer although Enabled was not changed.
  t->SetInterval(0);
  EXPECT_EQ(Tick(1000), 0);
}

TEST_F(TimerTest, WithoutAHandlerNothingRunsAndAnOwnedTimerGoesWithItsOwner)
{
  auto owner = std::make_unique<TComponent>(nullptr);
  auto* t = new TTimer(owner.get());
  t->SetInterval(10);
  EXPECT_EQ(Tick(10), 0);  // no OnTimer: fires into nothing
  t->OnTimer = [this](TObject*) { ++fired; };
  EXPECT_EQ(Tick(10), 1);
  // The owner deletes the timer, so t must not be used from here on.
  owner.reset();
  EXPECT_EQ(Tick(100), 0);
}

TEST_F(TimerTest, AnExceptionInOnTimerGoesToTheApplication)
{
  ASSERT_NE(Application, nullptr);
  UnicodeString seen;
  TObject* seenSender = nullptr;
  Application->OnException = [&](TObject* sender, Exception* e) {
    seenSender = sender;
    seen = e->Message;
  };
  auto t = MakeTimer(10);
  t->OnTimer = [this](TObject*) {
    ++fired;
    throw EConvertError(u"'abc' is not a valid integer value");
  };
  // The handler counts before it throws, so the call still shows here, and the exception does not
  // escape the message loop.
  EXPECT_EQ(Tick(10), 1);
  EXPECT_EQ(seen, UnicodeString(u"'abc' is not a valid integer value"));
  EXPECT_EQ(seenSender, t.get());
  // The timer goes on.
  EXPECT_EQ(Tick(10), 1);
  // The handler refers to locals of this test, so it must not stay on the global Application.
  Application->OnException = nullptr;
}

}  // namespace
