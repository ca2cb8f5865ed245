// The auto-repeat button on the manual clock: tap, hold, slide off, an
// interval of 0, press–release–press, and a button destroyed while held.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "ToolkitTestSupport.h"
#include "devui/AutoButton.h"
#include "standin/InputInjector.h"
#include "standin/clock.h"

namespace {

using win::user::InputInjector;
constexpr UINT kButtonId = 77;

class CCommandCounter : public CWnd {
public:
  std::atomic<int> commands{0};

protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
  {
    if (message == WM_COMMAND && LOWORD(wParam) == kButtonId && HIWORD(wParam) == BN_CLICKED)
      ++commands;
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

class AutoRepeatTest : public ToolkitTest {
protected:
  void SetUp() override
  {
    ToolkitTest::SetUp();
    clock_ = std::make_shared<win::ManualClock>();
    win::SetClock(clock_);
    ASSERT_TRUE(
        parent_.CreateEx(0, u"Static", u"", WS_POPUP | WS_VISIBLE | SS_NOTIFY, CRect(0, 0, 200, 100), nullptr, 0));
    button_ = std::make_unique<CAutoButton>();
    ASSERT_TRUE(
        button_->Create(u"+", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(10, 10, 60, 40), &parent_, kButtonId));
    PumpUntilIdle();
  }
  void TearDown() override
  {
    button_.reset();
    parent_.DestroyWindow();
    win::SetClock(nullptr);
    ToolkitTest::TearDown();
  }
  void Press()
  {
    input_.MouseMove(POINT{35, 25});
    input_.MouseDown();
    PumpUntilIdle();
  }
  void Release()
  {
    input_.MouseUp();
    PumpUntilIdle();
  }
  // Moves the manual clock on and lets the worker deliver what falls due:
  // returns once `expected` commands arrived (or, for no change, after the
  // worker had time to look at the clock).
  int Advance(uint64_t ms, int expected)
  {
    clock_->Advance(ms);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    const auto settle = std::chrono::steady_clock::now() + std::chrono::milliseconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      MSG msg;
      ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // answers the worker's send
      if (parent_.commands > expected)
        break;
      if (parent_.commands == expected && std::chrono::steady_clock::now() >= settle)
        break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return parent_.commands;
  }

  std::shared_ptr<win::ManualClock> clock_;
  CCommandCounter parent_;
  std::unique_ptr<CAutoButton> button_;
  InputInjector input_;
};

TEST_F(AutoRepeatTest, ATapGivesOnlyTheOrdinaryClick)
{
  Press();
  EXPECT_EQ(Advance(499, 0), 0);
  Release();
  EXPECT_EQ(parent_.commands.load(), 1);
  EXPECT_EQ(Advance(1000, 1), 1);
}

TEST_F(AutoRepeatTest, AHoldRepeatsAfterTheDelayAndThenEveryInterval)
{
  Press();
  EXPECT_EQ(Advance(500, 1), 1);
  for (int i = 1; i <= 10; ++i)
    EXPECT_EQ(Advance(50, 1 + i), 1 + i);
  EXPECT_EQ(button_->repeat.RepeatCount(), 11u);
  Release();
  EXPECT_EQ(parent_.commands.load(), 12);  // and the click at release
  EXPECT_EQ(Advance(200, 12), 12);
  EXPECT_FALSE(button_->repeat.IsPressed());
}

TEST_F(AutoRepeatTest, SlidingOffEndsTheRepeatWithoutAClick)
{
  Press();
  EXPECT_EQ(Advance(500, 1), 1);
  input_.MouseMove(POINT{150, 80});
  PumpUntilIdle();
  EXPECT_EQ(Advance(50, 1), 1);
  EXPECT_FALSE(button_->repeat.IsPressed());
  Release();
  EXPECT_EQ(parent_.commands.load(), 1);
}

TEST_F(AutoRepeatTest, AnIntervalOfZeroRepeatsOnce)
{
  button_->repeat.interval = 0;
  Press();
  EXPECT_EQ(Advance(500, 1), 1);
  EXPECT_EQ(Advance(500, 1), 1);
  EXPECT_EQ(Advance(5000, 1), 1);
  Release();
  EXPECT_EQ(parent_.commands.load(), 2);
}

TEST_F(AutoRepeatTest, PressReleasePressStartsOneWorkerAtATime)
{
  Press();
  Release();
  // Past the double-click time, so the second tap is a press of its own.
  clock_->Advance(::GetDoubleClickTime() + 1);
  Press();
  EXPECT_EQ(parent_.commands.load(), 1);
  EXPECT_EQ(Advance(500, 2), 2);  // one repeat, not one per worker
  EXPECT_EQ(Advance(50, 3), 3);
  Release();
  EXPECT_EQ(parent_.commands.load(), 4);
}

TEST_F(AutoRepeatTest, AButtonDestroyedWhileHeldEndsItsWorker)
{
  Press();
  EXPECT_EQ(Advance(500, 1), 1);
  // The dialog closes under the stylus: the button goes while pressed.
  button_->DestroyWindow();
  button_.reset();
  EXPECT_EQ(Advance(500, 1), 1);
  input_.MouseUp();
  PumpUntilIdle();
  EXPECT_EQ(parent_.commands.load(), 1);
}

}  // namespace
