// The menu and base dialogs: caption refresh timing, the battery bar's
// placeholder, fitting to a taller screen; the drawing helpers' guards.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "ScriptedDialog.h"
#include "ToolkitTestSupport.h"
#include "data/test_resources.h"
#include "devui/BaseDialog.h"
#include "devui/BitmapUtils.h"
#include "devui/DcStateGuard.h"
#include "devui/MfcUtils.h"
#include "devui/ToolkitResources.h"
#include "standin/clock.h"
#include "win/user/Screen.h"

namespace {

// Logs the clock reading at each UpdateCaption call, so a test can compare the refresh intervals
// in milliseconds. The reading comes from the clock installed at that moment, which is why a test
// sets its own clock before it creates the dialog.
class CCaptionDialog : public ScriptedDialog<CBaseDialog> {
public:
  explicit CCaptionDialog(UINT templateId = IDD_TEST_FULLSCREEN) : ScriptedDialog<CBaseDialog>(templateId, nullptr) {}
  std::vector<uint64_t> captionTimes;
  int setups = 0;
  void UpdateCaption() override
  {
    captionTimes.push_back(win::GetClock()->TickMs());
    SetBatteryBarFileName(u"No files");
  }
  void SetupControls() override { ++setups; }
};

class DialogsTest : public ToolkitTest {};

TEST_F(DialogsTest, TheCaptionIsRefreshedAtStartAfterASecondAndThenEveryTwo)
{
  // With a clock that the test moves by hand, the intervals below can be compared exactly instead
  // of within a tolerance.
  auto clock = std::make_shared<win::ManualClock>();
  win::SetClock(clock);
  CCaptionDialog dlg;
  // Created modeless, so the test itself decides when time moves on and when messages are pumped.
  ASSERT_TRUE(dlg.Create(IDD_TEST_FULLSCREEN));
  // Nothing has advanced the clock since it was installed, so a caption refreshed during Create
  // carries this same reading.
  const uint64_t start = clock->TickMs();
  // 60 steps of 100 ms cover 6000 ms: refreshes are due at 0, 1000, 3000 and 5000 ms after the
  // start, and the next one at 7000 falls outside. Pumping after each small step lets a due timer
  // run before the clock moves on; one big jump would blur the recorded times.
  for (int step = 0; step < 60; ++step) {
    clock->Advance(100);
    PumpUntilIdle();
  }
  // The window goes while the manual clock is still installed; the recorded times are members of
  // the dialog object and outlive it. Resetting the clock afterwards keeps it from reaching the
  // next test.
  dlg.DestroyWindow();
  win::SetClock(nullptr);
  // Has to stop the test on failure, because the lines below index up to element 3.
  ASSERT_GE(dlg.captionTimes.size(), 4u);
  EXPECT_EQ(dlg.captionTimes[0], start);
  EXPECT_EQ(dlg.captionTimes[1] - start, 1000u);
  EXPECT_EQ(dlg.captionTimes[2] - dlg.captionTimes[1], 2000u);
  EXPECT_EQ(dlg.captionTimes[3] - dlg.captionTimes[2], 2000u);
  EXPECT_EQ(dlg.setups, 1);
}

TEST_F(DialogsTest, ATemplateWithoutTheBatteryBarsPlaceholderIsFatal)
{
  // In this style the child process starts the test program anew and runs this test up to the
  // statement, instead of forking a process that may hold threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The handler is installed inside the statement, so it takes effect in the child alone and the
  // parent keeps its own. The pattern is matched against the child's error output; brackets and
  // the question mark are escaped because it is a regular expression.
  EXPECT_EXIT(
      {
        SetFatalAssertionHandler(&PrintFatalAndExit);
        CCaptionDialog dlg(IDD_TEST_NO_BAR);
        dlg.Create(IDD_TEST_NO_BAR);
      },
      ::testing::ExitedWithCode(3),
      "fatal\\[batteryBarPlaceholder && \"Did you forget to add IDC_BATTERY_BAR_PLACEHOLDER to dialog in editor "
      "\\?\"\\]\\[BaseDialog\\]");
}

CRect ScreenRectOf(CWnd& w)
{
  CRect r;
  w.GetWindowRect(&r);
  return r;
}

TEST_F(DialogsTest, OnATallerScreenTheBarsKeepTheirHeights)
{
  // The two sizes lie on either side of the template's height: on the first the dialog has to
  // shrink, on the second it has room to spare.
  for (const SIZE screen : {SIZE{320, 240}, SIZE{640, 480}}) {
    win::user::SetScreenSize(screen.cx, screen.cy);
    CCaptionDialog dlg;
    // Declared outside the step because the windows can be measured only while DoModal runs,
    // whereas the comparisons follow after it has returned.
    CRect battery, keys, dialog;
    CRect batteryBefore, keysBefore, dialogBefore;
    dlg.steps = {[&] {
      // The class library centres a dialog its initialisation left in place; a
      // full-screen dialog fits itself during that initialisation, at the origin.
      dlg.SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
      // Both sets of rectangles are taken in the same step around FitToScreen, so that call alone
      // accounts for the difference between them.
      dialogBefore = ScreenRectOf(dlg);
      batteryBefore = ScreenRectOf(dlg.GetBatteryBar());
      keysBefore = ScreenRectOf(dlg.GetMenuCtrl());
      dlg.GetLayouter().FitToScreen();
      battery = ScreenRectOf(dlg.GetBatteryBar());
      keys = ScreenRectOf(dlg.GetMenuCtrl());
      dialog = ScreenRectOf(dlg);
      const std::string name = "base_dialog_" + std::to_string(screen.cx) + "x" + std::to_string(screen.cy) + ".png";
      EXPECT_TRUE(SaveWindowPicture(dlg.m_hWnd, name.c_str()));
      dlg.EndDialog(IDOK);
    }};
    dlg.DoModal();
    SCOPED_TRACE(screen.cx);
    EXPECT_EQ(dialog, CRect(0, 0, screen.cx, screen.cy));
    // A template taller than the screen (214 x 148 units of Tahoma 8 are
    // 241 pixels) is fitted down, its bars with it; a taller screen leaves
    // them as they are.
    const int shrunk = std::min(screen.cy, static_cast<LONG>(dialogBefore.Height()));
    // Integer arithmetic, rounded down: a bar 20 pixels high in a dialog of 241 would become 20 *
    // 240 / 241 = 19 on the small screen. On the tall one shrunk equals the dialog's own height,
    // the factor is 1 and the bar keeps its height.
    EXPECT_EQ(battery.Height(), batteryBefore.Height() * shrunk / dialogBefore.Height());
    EXPECT_EQ(battery.top, 0);
    EXPECT_EQ(battery.Width(), screen.cx);
    EXPECT_EQ(keys.Height(), keysBefore.Height() * shrunk / dialogBefore.Height());
    // The menu bar ends one pixel above the screen's lower edge: at 239 of 240 and at 479 of 480.
    EXPECT_EQ(keys.bottom, screen.cy - 1);
    EXPECT_EQ(keys.Width(), screen.cx);
  }
  // The screen size is shared by the whole process, and the keypad's fitting test asserts a height
  // of 240.
  win::user::SetScreenSize(320, 240);
}

TEST_F(DialogsTest, DrawingHelpersGuardTheContextAndTheirBitmaps)
{
  CClientDC screen(nullptr);
  CDC dc;
  ASSERT_TRUE(dc.CreateCompatibleDC(&screen));
  // The result is a pair: the bitmap handle first, then a pointer straight to its pixels, which is
  // read below without going through GDI.
  DibBitmap dib = CreateDibBitmap(&dc, 4, 3);
  ASSERT_NE(dib.first, nullptr);
  EXPECT_EQ(GetBitmapSize(dib.first), CSize(4, 3));
  // The previous bitmap is kept because the new one has to be deselected before it can be deleted.
  HGDIOBJ old = ::SelectObject(dc.GetSafeHdc(), dib.first);
  {
    // Each guard puts back the state found at its construction when its scope ends. The nesting
    // shows that the inner one returns to the outer scope's colour (1, 2, 3) and not to the
    // context's initial one.
    DcStateGuard outer(dc);
    dc.SetTextColor(RGB(1, 2, 3));
    {
      DcStateGuard inner(dc);
      dc.SetTextColor(RGB(4, 5, 6));
    }
    EXPECT_EQ(dc.GetTextColor(), RGB(1, 2, 3));
  }
  // Top-down rows: the first pixel in memory is the top-left one.
  dc.SetPixel(0, 0, RGB(255, 0, 0));
  // A COLORREF keeps red in its lowest byte (0x0000FF), a 32-bit DIB pixel in its third
  // (0xFF0000). The mask drops the top byte, which holds no colour.
  EXPECT_EQ(dib.second[0] & 0xFFFFFFu, 0xFF0000u);
  // Still selected: its deletion is refused and fatal.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child runs the test from its start, so it has a bitmap of its own, still selected. The
  // parent's bitmap is untouched and can be deleted properly further down.
  EXPECT_EXIT(
      {
        SetFatalAssertionHandler(&PrintFatalAndExit);
        DibBitmapGuard guard(dib.first);
      },
      ::testing::ExitedWithCode(3),
      "fatal\\[DeleteObject\\(bitmap\\) && \"Did you forgot to deselect bitmap from CDC \\?\"\\]\\[BitmapUtils\\]");
  ::SelectObject(dc.GetSafeHdc(), old);
  {
    // Now that the old bitmap is selected again, the guard's destructor can delete this one; an
    // object type of 0 then shows that the handle is no longer valid.
    DibBitmapGuard guard(dib.first);
  }
  EXPECT_EQ(::GetObjectType(dib.first), 0u);
  EXPECT_EQ(ExpectFatal([] { GetBitmapSize(static_cast<HBITMAP>(nullptr)); }).expression, "result");
  EXPECT_EQ(ExpectFatal([] { GetWindowSize(nullptr); }).expression, "window");
}

TEST_F(DialogsTest, ForEachChildWindowVisitsDepthFirst)
{
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, u"Static", u"", WS_POPUP, CRect(0, 0, 50, 50), nullptr, 0));
  std::vector<HWND> visited;
  // A lambda without captures converts to the plain callback pointer; the list it fills therefore
  // travels through the LPARAM.
  auto record = [](HWND child, LPARAM list) { reinterpret_cast<std::vector<HWND>*>(list)->push_back(child); };
  EXPECT_FALSE(ForEachChildWindow(parent.m_hWnd, record, reinterpret_cast<LPARAM>(&visited)));
  EXPECT_TRUE(visited.empty());
  // The last error has to be read right after this call, before another API call can overwrite it.
  EXPECT_FALSE(ForEachChildWindow(parent.m_hWnd, nullptr, 0));
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  CWnd a, a1, b;
  ASSERT_TRUE(a.CreateEx(0, u"Static", u"a", WS_CHILD, CRect(0, 0, 5, 5), &parent, 1));
  // A child of a, not of the parent: it is the grandchild that tells a depth-first walk from one
  // over direct children.
  ASSERT_TRUE(a1.CreateEx(0, u"Static", u"a1", WS_CHILD, CRect(0, 0, 5, 5), &a, 2));
  ASSERT_TRUE(b.CreateEx(0, u"Static", u"b", WS_CHILD, CRect(0, 0, 5, 5), &parent, 3));
  EXPECT_TRUE(ForEachChildWindow(parent.m_hWnd, record, reinterpret_cast<LPARAM>(&visited)));
  // In sibling order, each child's descendants right after it.
  const HWND first = ::GetWindow(parent.m_hWnd, GW_CHILD);
  // The order of siblings depends on where the window manager puts a new child, so the first one
  // is looked up. In either order a1 has to come directly after a.
  const std::vector<HWND> expected = first == a.m_hWnd ? std::vector<HWND>{a.m_hWnd, a1.m_hWnd, b.m_hWnd}
                                                       : std::vector<HWND>{b.m_hWnd, a.m_hWnd, a1.m_hWnd};
  EXPECT_EQ(visited, expected);
  EXPECT_EQ(GetWindowTextAsString(&a1), CString(u"a1"));
  // Destroying the parent destroys its descendants too, so a, a1 and b need no calls of their own.
  parent.DestroyWindow();
}

}  // namespace
