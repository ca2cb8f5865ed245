// Tool tips whose tools are subclassed (TTF_SUBCLASS): the tip sees the
// tool's mouse without relaying, notices the mouse leaving, and gives the
// window procedure back when the tool goes, unless someone subclassed the
// window after it.
#include <gtest/gtest.h>

#include <memory>

#include "standin/InputInjector.h"
#include "standin/clock.h"
#include "user_fixture.h"
#include "win/commctrl.h"

namespace {

using namespace usertest;
using win::user::InputInjector;

// Mouse input is injected over a parent and its two children while a tool tip subclasses them, and
// the tests check when the tip shows and which window procedure is installed. Add and Delete
// register tools by message, Wait moves the manual clock, and ProcOf compared with RecordingProc
// tells whether a subclass is in place. LaterProc plays a second subclass laid over the tip's;
// laterOriginal must hold the procedure it replaced, since every call is passed on to it.
WNDPROC laterOriginal = nullptr;
int laterCalls = 0;

LRESULT CALLBACK LaterProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  ++laterCalls;
  return CallWindowProcW(laterOriginal, hwnd, msg, wParam, lParam);
}

class ToolTipTest : public UserTest {
protected:
  void SetUp() override
  {
    UserTest::SetUp();
    clock = std::make_shared<win::ManualClock>();
    win::SetClock(clock);
    INITCOMMONCONTROLSEX icc{sizeof(INITCOMMONCONTROLSEX), ICC_TAB_CLASSES};
    ASSERT_TRUE(InitCommonControlsEx(&icc));
    parent = MakeTop(u"parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE, {0, 0, 400, 300});
    button = MakeChild(parent, 30, {20, 20, 120, 60});
    other = MakeChild(parent, 31, {200, 20, 300, 60});
    tip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0, parent,
                          nullptr, nullptr, nullptr);
    ASSERT_TRUE(tip);
    Pump();
  }
  void TearDown() override
  {
    UserTest::TearDown();
    win::SetClock(nullptr);
  }
  // With TTF_IDISHWND the id is the tool's window handle and the rectangle does not matter;
  // without it the id is a plain number and the rectangle is an area in the owner's client
  // coordinates.
  bool Add(UINT flags, HWND owner, UINT_PTR id, RECT rect = {})
  {
    TOOLINFOW ti{};
    ti.cbSize = sizeof(ti);
    ti.uFlags = flags;
    ti.hwnd = owner;
    ti.uId = id;
    ti.rect = rect;
    ti.lpszText = const_cast<LPWSTR>(u"Start the measurement");
    return SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti)) != 0;
  }
  void Delete(HWND owner, UINT_PTR id)
  {
    // A tool is identified by its owner and id together, so these must be the same pair that was
    // given to Add; flags and rectangle are not needed.
    TOOLINFOW ti{};
    ti.cbSize = sizeof(ti);
    ti.hwnd = owner;
    ti.uId = id;
    SendMessageW(tip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
  }
  // The first pump delivers pending mouse input, so that a delay it starts counts from the present
  // time; the second delivers the timers that came due after the clock moved.
  void Wait(UINT ms)
  {
    Pump();
    clock->Advance(ms);
    Pump();
  }
  WNDPROC ProcOf(HWND h) { return reinterpret_cast<WNDPROC>(GetWindowLongPtrW(h, GWLP_WNDPROC)); }

  std::shared_ptr<win::ManualClock> clock;
  HWND parent = nullptr, button = nullptr, other = nullptr, tip = nullptr;
  InputInjector input;
};

TEST_F(ToolTipTest, ASubclassedWindowToolShowsWithoutRelayingAndHidesWhenLeft)
{
  ASSERT_TRUE(Add(TTF_IDISHWND | TTF_SUBCLASS, parent, reinterpret_cast<UINT_PTR>(button)));
  EXPECT_NE(ProcOf(button), &RecordingProc);
  input.MouseMove(InputInjector::ClientCenter(button));
  // 499 and 1 add up to the 500 ms delay, which pins the showing to its exact end.
  Wait(499);
  EXPECT_FALSE(IsWindowVisible(tip));
  Wait(1);
  EXPECT_TRUE(IsWindowVisible(tip));
  // The tool's own procedure still got its mouse.
  EXPECT_FALSE(Messages(button, {WM_MOUSEMOVE}).empty());

  // Onto a window that relays nothing: the tip notices by itself.
  input.MouseMove(InputInjector::ClientCenter(other));
  // The tip gets 100 ms of clock time to find out that the mouse has left.
  Wait(100);
  EXPECT_FALSE(IsWindowVisible(tip));
  // Back again: it shows again after the delay.
  input.MouseMove(InputInjector::ClientCenter(button));
  Wait(500);
  EXPECT_TRUE(IsWindowVisible(tip));
  // A press hides it.
  input.MouseDown();
  input.MouseUp();
  Pump();
  EXPECT_FALSE(IsWindowVisible(tip));
}

TEST_F(ToolTipTest, ARectangleToolOfASubclassedWindow)
{
  ASSERT_TRUE(Add(TTF_SUBCLASS, parent, 7, RECT{150, 150, 250, 200}));
  input.MouseMove(InputInjector::ClientPoint(parent, 160, 160));
  Wait(500);
  EXPECT_TRUE(IsWindowVisible(tip));
  input.MouseMove(InputInjector::ClientPoint(parent, 20, 250));  // same window, off the rectangle
  Pump();
  EXPECT_FALSE(IsWindowVisible(tip));
  // Twice the delay passes, so a showing still pending from the rectangle would turn up here.
  Wait(1000);
  EXPECT_FALSE(IsWindowVisible(tip));
}

TEST_F(ToolTipTest, TheProcedureGoesBackWithTheLastToolOrTheTip)
{
  ASSERT_TRUE(Add(TTF_IDISHWND | TTF_SUBCLASS, parent, reinterpret_cast<UINT_PTR>(button)));
  // The same window is now used twice, as a tool by its handle and as the owner of a rectangle
  // tool, so one deletion must not unhook it.
  ASSERT_TRUE(Add(TTF_SUBCLASS, button, 5, RECT{0, 0, 10, 10}));
  Delete(parent, reinterpret_cast<UINT_PTR>(button));
  EXPECT_NE(ProcOf(button), &RecordingProc);  // the second tool still uses it
  Delete(button, 5);
  EXPECT_EQ(ProcOf(button), &RecordingProc);

  ASSERT_TRUE(Add(TTF_IDISHWND | TTF_SUBCLASS, parent, reinterpret_cast<UINT_PTR>(other)));
  // The tool is still registered here; destroying the tip alone has to give the procedure back.
  DestroyWindow(tip);
  EXPECT_EQ(ProcOf(other), &RecordingProc);
}

TEST_F(ToolTipTest, ALaterSubclassKeepsItsChainWhenTheToolGoes)
{
  ASSERT_TRUE(Add(TTF_IDISHWND | TTF_SUBCLASS, parent, reinterpret_cast<UINT_PTR>(button)));
  laterOriginal =
      reinterpret_cast<WNDPROC>(SetWindowLongPtrW(button, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&LaterProc)));
  // Calls now run from LaterProc through the tip's procedure to RecordingProc. Putting
  // RecordingProc back at this point would cut LaterProc out, so the window must keep it.
  Delete(parent, reinterpret_cast<UINT_PTR>(button));
  EXPECT_EQ(ProcOf(button), &LaterProc);
  laterCalls = 0;
  ClearLog();
  SendMessageW(button, WM_USER + 5, 0, 0);
  EXPECT_EQ(laterCalls, 1);
  EXPECT_EQ(Messages(button, {WM_USER + 5}).size(), 1u);  // reached the first procedure
}

TEST_F(ToolTipTest, AToolWindowDestroyedFirst)
{
  ASSERT_TRUE(Add(TTF_IDISHWND | TTF_SUBCLASS, parent, reinterpret_cast<UINT_PTR>(button)));
  input.MouseMove(InputInjector::ClientCenter(button));
  // Only the mouse move is delivered and the clock stands still, so the button is destroyed while
  // the delay is running.
  Pump();
  DestroyWindow(button);
  // 600 ms goes past the 500 ms delay, when the tip would have shown for the lost button.
  Wait(600);
  EXPECT_FALSE(IsWindowVisible(tip));
  Delete(parent, reinterpret_cast<UINT_PTR>(button));
  EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 0);
}

}  // namespace
