// Timers: ids per window, replacement, no pile-up, thread timers with a
// procedure, all driven by a manual clock.
#include <memory>

#include "standin/clock.h"
#include "user_fixture.h"

using namespace usertest;

namespace {

// Timers are driven by a manual clock here, so nothing waits for real time. A test sets timers,
// moves the clock with Advance, and lets Pump deliver what came due; Timers then reads the
// WM_TIMER entries back from the fixture's log. ClearLog before a step limits the reading to that
// step.
class TimerTest : public UserTest {
protected:
  void SetUp() override
  {
    UserTest::SetUp();
    clock = std::make_shared<win::ManualClock>();
    win::SetClock(clock);
  }
  void TearDown() override
  {
    // The base teardown still runs on the manual clock, which is taken out only afterwards.
    UserTest::TearDown();
    win::SetClock(nullptr);
  }
  // WM_TIMER ids each window got since the log was cleared.
  std::vector<std::pair<HWND, WPARAM>> Timers()
  {
    std::vector<std::pair<HWND, WPARAM>> out;
    for (auto& e : Entries(WM_TIMER))
      out.emplace_back(e.hwnd, e.wParam);
    return out;
  }
  std::shared_ptr<win::ManualClock> clock;
};

TEST_F(TimerTest, TheSameIdOnTwoWindowsMakesTwoTimers)
{
  HWND a = MakeTop(u"a");
  HWND b = MakeTop(u"b");
  Pump();
  ClearLog();
  EXPECT_EQ(SetTimer(a, 7, 100, nullptr), 7u);
  EXPECT_EQ(SetTimer(b, 7, 250, nullptr), 7u);
  clock->Advance(99);
  Pump();
  EXPECT_TRUE(Timers().empty());
  clock->Advance(1);
  Pump();
  EXPECT_EQ(Timers(), (std::vector<std::pair<HWND, WPARAM>>{{a, 7}}));
  ClearLog();
  // The clock now stands at 250: a fired at 100 and was due again at 200, b is due for the first
  // time.
  clock->Advance(150);
  Pump();
  auto got = Timers();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_NE(std::find(got.begin(), got.end(), std::make_pair(a, WPARAM{7})), got.end());
  EXPECT_NE(std::find(got.begin(), got.end(), std::make_pair(b, WPARAM{7})), got.end());
  // Killing one leaves the other.
  EXPECT_TRUE(KillTimer(a, 7));
  EXPECT_FALSE(KillTimer(a, 7));
  ClearLog();
  clock->Advance(250);
  Pump();
  EXPECT_EQ(Timers(), (std::vector<std::pair<HWND, WPARAM>>{{b, 7}}));
}

TEST_F(TimerTest, ALateTimerFiresOnceAndARepeatedIdReplaces)
{
  HWND a = MakeTop();
  Pump();
  SetTimer(a, 1, 50, nullptr);
  ClearLog();
  // Twenty intervals of 50 ms pass before the queue is looked at, yet they give one message.
  clock->Advance(1000);
  Pump();
  EXPECT_EQ(Timers().size(), 1u);
  // Peeking without removing does not restart it.
  MSG m;
  clock->Advance(50);
  EXPECT_TRUE(PeekMessageW(&m, a, WM_TIMER, WM_TIMER, PM_NOREMOVE));
  EXPECT_TRUE(PeekMessageW(&m, a, WM_TIMER, WM_TIMER, PM_REMOVE));
  EXPECT_FALSE(PeekMessageW(&m, a, WM_TIMER, WM_TIMER, PM_REMOVE));
  // The same id again: the new interval counts from now.
  SetTimer(a, 1, 500, nullptr);
  ClearLog();
  // 100 ms is past the old interval of 50, so silence shows the old timer is gone; 400 more
  // complete the new 500.
  clock->Advance(100);
  Pump();
  EXPECT_TRUE(Timers().empty());
  clock->Advance(400);
  Pump();
  EXPECT_EQ(Timers().size(), 1u);
  // Intervals under the minimum are raised to it.
  SetTimer(a, 2, 1, nullptr);
  ClearLog();
  // Timer 1 has just fired, so its 500 ms are not up either and the log stays empty.
  clock->Advance(USER_TIMER_MINIMUM - 1);
  Pump();
  EXPECT_TRUE(Timers().empty());
}

// A timer procedure gets no context argument, so its calls are collected here and each test using
// it must clear this first.
std::vector<std::pair<HWND, UINT_PTR>> procCalls;

void CALLBACK TimerProc(HWND hwnd, UINT msg, UINT_PTR id, DWORD)
{
  if (msg == WM_TIMER)
    procCalls.emplace_back(hwnd, id);
}

TEST_F(TimerTest, TimerProceduresRunInsteadOfTheWindowProcedure)
{
  procCalls.clear();
  // Without a window the id is chosen by SetTimer, and only the returned value can be used to kill
  // the timer.
  UINT_PTR id = SetTimer(nullptr, 0, 30, TimerProc);
  ASSERT_NE(id, 0u);
  UINT_PTR other = SetTimer(nullptr, 0, 30, TimerProc);
  EXPECT_NE(other, id);
  KillTimer(nullptr, other);
  HWND a = MakeTop();
  SetTimer(a, 3, 30, TimerProc);
  Pump();
  ClearLog();
  clock->Advance(30);
  Pump();
  ASSERT_EQ(procCalls.size(), 2u);
  EXPECT_NE(std::find(procCalls.begin(), procCalls.end(), std::make_pair(HWND{nullptr}, id)), procCalls.end());
  EXPECT_NE(std::find(procCalls.begin(), procCalls.end(), std::make_pair(a, UINT_PTR{3})), procCalls.end());
  EXPECT_TRUE(Timers().empty());  // the window procedure saw none
  KillTimer(nullptr, id);
}

TEST_F(TimerTest, DestroyingAWindowEndsItsTimers)
{
  HWND a = MakeTop();
  SetTimer(a, 9, 10, nullptr);
  DestroyWindow(a);
  ClearLog();
  clock->Advance(100);
  Pump();
  EXPECT_TRUE(Timers().empty());
  // The destruction already removed the timer, so there is nothing left to kill.
  EXPECT_FALSE(KillTimer(a, 9));
}

}  // namespace
