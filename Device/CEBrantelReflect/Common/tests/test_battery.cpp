// The battery bar: level and power table, the symbol's colours and length,
// the close cross and its Escape, the file-name field's right edge, timers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "ScriptedDialog.h"
#include "ToolkitTestSupport.h"
#include "data/test_resources.h"
#include "devui/BattaryBar.h"
#include "devui/BatteryUtilsWinCE.h"
#include "devui/KeyboardControlledDialog.h"
#include "devui/ToolkitResources.h"
#include "standin/InputInjector.h"
#include "win/sysinfo.h"
#include "win/user/Screen.h"

namespace {

constexpr COLORREF kGrey = RGB(91, 91, 91);
constexpr COLORREF kOrange = RGB(203, 116, 52);
constexpr COLORREF kRed = RGB(255, 0, 0);

// Starts from a zeroed status, so nothing carries over from an earlier call. A bar that already
// exists keeps its old display until it refreshes.
void SetPower(BYTE acLine, BYTE percent)
{
  SYSTEM_POWER_STATUS_EX2 status{};
  status.ACLineStatus = acLine;
  status.BatteryLifePercent = percent;
  status.BatteryVoltage = 3900;
  win::SetPowerStatus(status);
}

// Allows each channel to be off by 8, so a drawn (200, 120, 50) still counts as kOrange. The
// wanted colours lie much further apart: grey and orange differ by 112 in red.
bool Near(COLORREF a, COLORREF b)
{
  return std::abs(GetRValue(a) - GetRValue(b)) <= 8 && std::abs(GetGValue(a) - GetGValue(b)) <= 8 &&
         std::abs(GetBValue(a) - GetBValue(b)) <= 8;
}

// Pixels of the colour along the symbol's middle row.
int RunOf(HWND bar, COLORREF colour)
{
  ::RedrawWindow(bar, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  // The redraw above is synchronous, so the pixels read here already show the bar's latest state.
  HDC dc = ::GetDC(bar);
  int run = 0;
  // Looks at the 31 columns from x = 2 to 32 on row 8. It counts matches wherever they lie, so
  // they need not be adjacent.
  for (int x = 2; x < 2 + 31; ++x)
    if (Near(::GetPixel(dc, x, 2 + 6), colour))
      ++run;
  ::ReleaseDC(bar, dc);
  return run;
}

class BatteryTest : public ToolkitTest {
protected:
  void SetUp() override
  {
    ToolkitTest::SetUp();
    ASSERT_TRUE(parent_.Create(IDD_TEST_NO_BAR));
    parent_.ShowWindow(SW_SHOW);
  }
  void TearDown() override
  {
    parent_.DestroyWindow();
    // The power status outlives the fixture, so it goes back to a full battery on mains for
    // whatever test runs next.
    SetPower(AC_LINE_ONLINE, 100);
    ToolkitTest::TearDown();
  }
  class CEscapeCounter : public CKeyboardControlledDialog {
  public:
    CEscapeCounter() : CKeyboardControlledDialog(IDD_TEST_NO_BAR, nullptr) {}
    int escapes = 0;
    // Only counts the key and does not call the base class, so a test can see how many Escapes the
    // bar has sent to its parent.
    BOOL OnEscapeKey() override
    {
      ++escapes;
      return TRUE;
    }
  } parent_;
};

// One power state and what the bar must show for it. levelPixels is rounded down: 58% gives 58 ×
// 21 ÷ 100 = 12.18, so 12, and 80% gives 16.8, so 16.
struct PowerCase {
  BYTE acLine;
  BYTE percent;
  const char16_t* text;
  bool percentShown;
  bool plugShown;
  COLORREF colour;
  int levelPixels;  // level × 21 ÷ 100, 0 where the terminal covers the end
};

TEST_F(BatteryTest, LevelAndPowerDecideTextIconAndSymbol)
{
  // Only AC_LINE_ONLINE swaps the percentage for the plug and turns the symbol orange; an unknown
  // line is shown like battery power.
  const std::vector<PowerCase> cases = {
      {AC_LINE_OFFLINE, 100, u"100%", true, false, kGrey, 0}, {AC_LINE_ONLINE, 50, u"50%", false, true, kOrange, 10},
      {AC_LINE_UNKNOWN, 80, u"80%", true, false, kGrey, 16},  {AC_LINE_OFFLINE, 29, u"29%", true, false, kGrey, 6},
      {AC_LINE_OFFLINE, 58, u"58%", true, false, kGrey, 12},
  };
  CBattaryBar bar;
  // 29% serves as the gauge: its level is 6 pixels (29 × 21 ÷ 100 = 6.09), so whatever RunOf
  // counts beyond 6 comes from the pen ends. That surplus is taken off every later count.
  SetPower(AC_LINE_OFFLINE, 29);
  ASSERT_TRUE(bar.Create(&parent_, IDD_BATTARY_BAR, CBRS_NOALIGN, IDD_BATTARY_BAR));
  // A 6-pixel bar 6 pixels long, with the ends of the wide pen.
  const int capPixels = RunOf(bar.m_hWnd, kGrey) - 6;
  EXPECT_GT(capPixels, 0);
  for (const PowerCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "line " << int(c.acLine) << " percent " << int(c.percent));
    SetPower(c.acLine, c.percent);
    EXPECT_EQ(IsOnAcPower(), c.acLine == AC_LINE_ONLINE);
    EXPECT_DOUBLE_EQ(GetBatteryLevel(), c.percent * 0.01);
    bar.Refresh();
    CString text;
    bar.PercentsStatic().GetWindowText(text);
    EXPECT_EQ(text, CString(c.text));
    EXPECT_EQ(bar.PercentsStatic().IsWindowVisible() != FALSE, c.percentShown);
    EXPECT_EQ(bar.ChargerIconStatic().IsWindowVisible() != FALSE, c.plugShown);
    // At 100% the computed length would be 21, but the terminal hides the end, so only a minimum
    // of 16 is asked, the length that 80% reaches.
    if (c.levelPixels > 0)
      EXPECT_EQ(RunOf(bar.m_hWnd, c.colour) - capPixels, c.levelPixels);
    else  // up to the terminal
      EXPECT_GE(RunOf(bar.m_hWnd, c.colour) - capPixels, 16);
    // Red is kept for the unknown level, so no known level may show any of it.
    EXPECT_EQ(RunOf(bar.m_hWnd, kRed), 0);
  }
  SetPower(AC_LINE_OFFLINE, 58);
  bar.Refresh();
  EXPECT_TRUE(SaveWindowPicture(bar.m_hWnd, "battery_bar_58.png"));
  // Unknown level: a red cross instead of the bar, and "0%".
  SetPower(AC_LINE_OFFLINE, BATTERY_PERCENTAGE_UNKNOWN);
  // The unknown marker is 255, which taken as a percentage would give a level of 2.55; the level
  // must read as 0.0 instead.
  EXPECT_FALSE(IsBatteryLevelKnown());
  EXPECT_DOUBLE_EQ(GetBatteryLevel(), 0.0);
  bar.Refresh();
  CString text;
  bar.PercentsStatic().GetWindowText(text);
  EXPECT_EQ(text, CString(u"0%"));
  EXPECT_GT(RunOf(bar.m_hWnd, kRed), 0);
  EXPECT_EQ(RunOf(bar.m_hWnd, kGrey), 0);
  EXPECT_TRUE(SaveWindowPicture(bar.m_hWnd, "battery_bar_unknown.png"));
  SetPower(AC_LINE_ONLINE, 50);
  bar.Refresh();
  EXPECT_TRUE(SaveWindowPicture(bar.m_hWnd, "battery_bar_charging.png"));
}

// Brings the control's screen rectangle into the bar's client coordinates, so edges of different
// controls can be compared directly.
CRect RectIn(CWnd& control, CWnd& bar)
{
  CRect r;
  control.GetWindowRect(&r);
  bar.ScreenToClient(&r);
  return r;
}

TEST_F(BatteryTest, TheCloseCrossPostsEscapeAndTheFileNameEndsWhereItBegins)
{
  CBattaryBar bar;
  ASSERT_TRUE(bar.Create(&parent_, IDD_BATTARY_BAR, CBRS_NOALIGN, IDD_BATTARY_BAR));
  // The edges are measured after this resize, so they show that the controls follow the bar's
  // width.
  bar.MoveWindow(0, 0, 300, 20);
  CRect client;
  bar.GetClientRect(&client);
  const CRect cross = RectIn(bar.CloseButton(), bar);
  EXPECT_EQ(cross.right, client.right);
  EXPECT_EQ(RectIn(bar.FileNameStatic(), bar).right, cross.left);
  bar.SetFileName(u"trace.sor");
  CString name;
  bar.FileNameStatic().GetWindowText(name);
  EXPECT_EQ(name, CString(u"trace.sor"));
  win::user::InputInjector().Click(CentreOf(bar.CloseButton().m_hWnd));
  // The Escape is posted, not sent, so it reaches the parent only once the queue has been pumped.
  PumpUntilIdle();
  EXPECT_EQ(parent_.escapes, 1);
  bar.SetLeftSeparator(true);
  EXPECT_TRUE(SaveWindowPicture(bar.m_hWnd, "battery_bar_cross.png"));

  CBattaryBar plain;
  // Called before Create, so the bar is laid out without the cross from the start.
  plain.DisableCloseButton();
  ASSERT_TRUE(plain.Create(&parent_, IDD_BATTARY_BAR, CBRS_NOALIGN, IDD_BATTARY_BAR));
  plain.MoveWindow(0, 30, 300, 20);
  EXPECT_FALSE(plain.CloseButton().IsWindowVisible());
  plain.GetClientRect(&client);
  // Without the cross the name runs to one pixel short of the bar's edge: 299 in a client area 300
  // wide.
  EXPECT_EQ(RectIn(plain.FileNameStatic(), plain).right, client.right - 1);
}

// A file name longer than its field stays on the field's one line and ends
// in "..." where it is cut: the last inked columns hold only the dots at
// the foot of the line, no letter; the field begins right of the clock, so
// the clock hides none of the name's beginning.
TEST_F(BatteryTest, ALongFileNameEndsInDotsOnItsLine)
{
  CBattaryBar bar;
  ASSERT_TRUE(bar.Create(&parent_, IDD_BATTARY_BAR, CBRS_NOALIGN, IDD_BATTARY_BAR));
  bar.MoveWindow(0, 0, 320, 15);
  bar.SetFileName(u"route7northsection12fibre07splicebox03km1550abc");
  ::RedrawWindow(bar.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  const CRect field = RectIn(bar.FileNameStatic(), bar);
  EXPECT_GE(field.left, RectIn(bar.ClockStatic(), bar).right);
  PumpUntilIdle();
  HBITMAP picture = win::user::ComposeWindow(bar.m_hWnd);
  ASSERT_NE(picture, nullptr);
  HDC dc = ::CreateCompatibleDC(nullptr);
  HGDIOBJ old = ::SelectObject(dc, picture);
  // A pixel counts as ink when its channels add up to less than 288, an average below 96, so pale
  // smoothing at letter edges is ignored.
  const auto inked = [&](int x, int y) {
    const COLORREF c = ::GetPixel(dc, x, y);
    return GetRValue(c) + GetGValue(c) + GetBValue(c) < 3 * 96;
  };
  // Starts inside out, so the first inked pixel sets all four sides. If there is no ink the width
  // stays negative and the width check below fails.
  CRect ink(field.right, field.bottom, field.left - 1, field.top - 1);
  for (int y = field.top; y < field.bottom; ++y)
    for (int x = field.left; x < field.right; ++x)
      if (inked(x, y)) {
        ink.left = std::min<LONG>(ink.left, x);
        ink.top = std::min<LONG>(ink.top, y);
        ink.right = std::max<LONG>(ink.right, x + 1);
        ink.bottom = std::max<LONG>(ink.bottom, y + 1);
      }
  ASSERT_GT(ink.Width(), field.Width() / 2) << "the name fills its field";
  // Finds the topmost ink in the last 8 inked columns. With ink ending at row 14, nothing there
  // may lie above row 11; a letter would reach higher than the dots.
  int highest = ink.bottom;
  for (int x = ink.right - 8; x < ink.right; ++x)
    for (int y = ink.top; y < ink.bottom; ++y)
      if (inked(x, y))
        highest = std::min(highest, y);
  ::SelectObject(dc, old);
  ::DeleteDC(dc);
  ::DeleteObject(picture);
  EXPECT_GE(highest, ink.bottom - 3) << "a letter where the dots belong";
  EXPECT_TRUE(SaveWindowPicture(bar.m_hWnd, "battery_bar_long_name.png"));
}

TEST_F(BatteryTest, OnlyTheRefreshTimerRefreshes)
{
  SetPower(AC_LINE_OFFLINE, 40);
  CBattaryBar bar;
  ASSERT_TRUE(bar.Create(&parent_, IDD_BATTARY_BAR, CBRS_NOALIGN, IDD_BATTARY_BAR));
  SetPower(AC_LINE_OFFLINE, 70);
  // WM_TIMER is sent directly, so the test need not wait for a real interval. A foreign timer id
  // must leave the old 40% standing.
  bar.SendMessage(WM_TIMER, 1234, 0);
  CString text;
  bar.PercentsStatic().GetWindowText(text);
  EXPECT_EQ(text, CString(u"40%"));
  bar.SendMessage(WM_TIMER, CBattaryBar::kRefreshTimerId, 0);
  bar.PercentsStatic().GetWindowText(text);
  EXPECT_EQ(text, CString(u"70%"));
  CString clock;
  bar.ClockStatic().GetWindowText(clock);
  // The clock text has two digits, a colon and two digits, as in "09:41".
  EXPECT_EQ(clock.GetLength(), 5);
  EXPECT_EQ(clock[2], u':');
}

}  // namespace
