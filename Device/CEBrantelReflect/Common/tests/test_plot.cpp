// The zoom selection frame (drawing in either drag direction, clamping to
// the plot, the kept drag order and the message to the owner) and the plot
// scales (line and label positions, decimals, dashes, label colours).
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "ToolkitTestSupport.h"
#include "devui/AppConfig.h"
#include "devui/PlotScales.h"
#include "devui/SelectionFrame.h"
#include "sor/TLenUnit.h"
#include "win/TempMachine.h"
#include "win/registry.h"

namespace {

// Counts the frame's message and still hands every message to CWnd, so the window otherwise
// behaves as a normal one.
class CPlotOwner : public CWnd {
public:
  // Counts up and is never reset; the tests can compare it with absolute numbers because gtest
  // builds a new fixture, and so a new owner, for each test.
  int done = 0;

protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
  {
    if (message == CSelectionFrame::kSelectionDoneMessage)
      ++done;
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// The owner is 200 by 100 pixels. Marked, Whiten and the clamping test repeat these numbers, so a
// change of the window's size has to be made in all of them.
class PlotTest : public ToolkitTest {
protected:
  void SetUp() override
  {
    ToolkitTest::SetUp();
    // A popup without border or caption has a client area as large as the window, which is why the
    // clamped coordinates can be compared with 200 and 100.
    ASSERT_TRUE(owner_.CreateEx(0, u"Static", u"", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 100), nullptr, 0));
  }
  void TearDown() override
  {
    owner_.DestroyWindow();
    ToolkitTest::TearDown();
  }
  // The owner's pixels as a list of the positions that differ from white.
  std::vector<std::pair<int, int>> Marked()
  {
    // The scan goes row by row in a fixed order, so two lists are equal exactly when the same
    // pixels are marked, and the tests can compare them with a plain ==.
    std::vector<std::pair<int, int>> marked;
    HDC dc = ::GetDC(owner_.m_hWnd);
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 200; ++x)
        if (::GetPixel(dc, x, y) != RGB(255, 255, 255))
          marked.emplace_back(x, y);
    ::ReleaseDC(owner_.m_hWnd, dc);
    return marked;
  }
  // Marked reports every pixel that is not white, so the background has to be painted before the
  // first frame; otherwise the window's own background would count as part of it.
  void Whiten()
  {
    HDC dc = ::GetDC(owner_.m_hWnd);
    RECT all{0, 0, 200, 100};
    ::FillRect(dc, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    ::ReleaseDC(owner_.m_hWnd, dc);
  }
  CPlotOwner owner_;
};

TEST_F(PlotTest, EitherDragDirectionDrawsTheSameFrameAndASecondDrawingRemovesIt)
{
  Whiten();
  CSelectionFrame frame(owner_);
  frame.DrawFrame(20, 10, 120, 60);
  const auto forwards = Marked();
  ASSERT_FALSE(forwards.empty());
  frame.DrawFrame(20, 10, 120, 60);
  EXPECT_TRUE(Marked().empty()) << "XOR: drawn twice is gone";
  frame.DrawFrame(120, 60, 20, 10);
  EXPECT_EQ(Marked(), forwards);
  // Removes the reversed frame before the thickness changes. With it still there, the thick frame
  // would cancel the pixels both share, and the count below would be too small.
  frame.DrawFrame(120, 60, 20, 10);
  // A thick frame: rings inside each other.
  frame.thickness = 3;
  frame.DrawFrame(20, 10, 120, 60);
  // Each inner ring is a little shorter than the one around it, so three rings give less than
  // three times the pixels; twice is a bound that still rules out a single or double ring.
  EXPECT_GT(Marked().size(), forwards.size() * 2);
}

TEST_F(PlotTest, ADragIsClampedKeptInItsOrderAndReported)
{
  CSelectionFrame frame(owner_);
  frame.Start(150, 80);
  EXPECT_FALSE(frame.tracking) << "not active: no drag";
  frame.active = true;
  frame.Start(150, 80);
  // The point lies left of the window: x is pulled from -30 to 0 while the drag goes on, not only
  // at its end.
  frame.Track(-30, 40);
  EXPECT_EQ(frame.currentX, 0);
  // Finish takes its own end point and clamps it as well, so y goes from -5 to 0. The start stays
  // first in the result even though 150 and 80 are the larger values.
  frame.Finish(-30, -5);
  EXPECT_FALSE(frame.tracking);
  EXPECT_EQ(frame.result.x1, 150);
  EXPECT_EQ(frame.result.x2, 0);
  EXPECT_EQ(frame.result.y1, 80);
  EXPECT_EQ(frame.result.y2, 0);
  // No message loop runs in this test, so the message must have reached the owner before Finish
  // returned. The count of one also shows that the refused Start and the Track sent nothing.
  EXPECT_EQ(owner_.done, 1);
  // Beyond the other edges: the client width and height.
  int x = 500;
  int y = 300;
  // Changes both arguments in place. The upper limit is the width and height themselves, 200 and
  // 100, and not the last pixel at 199 and 99.
  frame.ClampToClient(x, y);
  EXPECT_EQ(x, 200);
  EXPECT_EQ(y, 100);
  // Finished: further moves and ends do nothing.
  frame.Track(10, 10);
  frame.Finish(10, 10);
  EXPECT_EQ(owner_.done, 1);
  EXPECT_EQ(frame.result.x2, 0);
}

class PlotScalesTest : public ToolkitTest {};

TEST_F(PlotScalesTest, LabelDecimalsFollowTheValueStep)
{
  // Below 1 the rows fit the whole part of 1.5 - log10(step): 0.02 gives 3.199, so 3, and 0.1
  // gives 2.5, so 2. For 4.99 that would give 0, yet 1 is expected, so steps from 1 to just under
  // 5 have their own rule. The sign does not matter, and a zero step, which has no logarithm,
  // gives 0.
  struct Case {
    double step;
    int decimals;
  } cases[] = {{0.02, 3}, {-0.02, 3}, {0.5, 1}, {1.0, 1},   {2.0, 1}, {4.99, 1},
               {5.0, 0},  {7.0, 0},   {0.1, 2}, {0.001, 4}, {0.0, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(CPlotScales::LabelDecimals(c.step), c.decimals) << c.step;
}

TEST_F(PlotScalesTest, GridLinesByDivisionsOrByFixedStep)
{
  PlotScaleStyle style;
  // The default style cuts the width into ten parts, 200 / 10 = 20, and leaves out both ends.
  EXPECT_EQ(CPlotScales::GridPositions(style, 0, 200), (std::vector<int>{20, 40, 60, 80, 100, 120, 140, 160, 180}))
      << "9 inner lines";
  EXPECT_EQ(CPlotScales::GridPositions(style, 10, 43).size(), 9u);
  EXPECT_EQ(CPlotScales::GridPositions(style, 10, 43).front(), 13) << "positions truncated: 10 + 3.3";
  style.drawBorderLines = true;
  style.divisions = 1;
  // The border lines come first, at 0 and at the last pixel 99, and the inner line follows, so the
  // list is not sorted. One division gives one line at 100 / 2 = 50: the field counts inner lines,
  // not the parts between them.
  EXPECT_EQ(CPlotScales::GridPositions(style, 0, 100), (std::vector<int>{0, 99, 50}));
  style.fixedPixelStep = true;
  style.pixelStep = 30;
  // With a fixed step the lines begin at the start pixel itself. 95 would be next but is the
  // excluded end, and the border and division settings made above add nothing.
  EXPECT_EQ(CPlotScales::GridPositions(style, 5, 95), (std::vector<int>{5, 35, 65}));
  style.pixelStep = 0;
  EXPECT_EQ(CPlotScales::GridPositions(style, 0, 4), (std::vector<int>{0, 1, 2, 3})) << "a step below 1 is 1";
}

TEST_F(PlotScalesTest, LabelsStopBeforeTheLastPixelAndAnEmptyRangeIsDefined)
{
  PlotScaleStyle style;
  int decimals = -1;
  // Ten labels against nine inner lines, because the start pixel gets a label too: pixels 0, 20 up
  // to 180, with values rising by 10.0 / 10 = 1.0.
  auto labels = CPlotScales::LabelPoints(style, 0, 200, 0.0, 10.0, decimals);
  ASSERT_EQ(labels.size(), 10u) << "the last pixel is excluded";
  EXPECT_EQ(decimals, 1) << "step 1.0";
  EXPECT_EQ(labels[3].pixel, 60);
  EXPECT_DOUBLE_EQ(labels[3].value, 3.0);
  // Ten does not divide these widths; 114, for example, gives steps of 11.4. Rounding must not let
  // the tenth step fall just short of the end and add an eleventh label.
  for (int width : {114, 143, 199, 301, 477})
    EXPECT_EQ(CPlotScales::LabelPoints(style, 7, 7 + width, 0.0, 1.0, decimals).size(), 10u) << width;
  labels = CPlotScales::LabelPoints(style, 0, 100, -30.0, 0.0, decimals);
  EXPECT_EQ(decimals, 1);
  // The step is 30 / 10 = 3, so the tenth label stands at -30 + 9 * 3 = -3 and the end value 0 is
  // not labelled.
  EXPECT_DOUBLE_EQ(labels.back().value, -3.0);
  // A trace of one point: from and to alike.
  labels = CPlotScales::LabelPoints(style, 0, 100, 2.5, 2.5, decimals);
  // The value step is 0 here, which gives no decimals, while the positions depend on the pixels
  // alone and stay at ten.
  EXPECT_EQ(decimals, 0);
  EXPECT_EQ(labels.size(), 10u);
  EXPECT_TRUE(CPlotScales::LabelPoints(style, 50, 50, 0.0, 1.0, decimals).empty()) << "a plot without width";
  style.fixedPixelStep = true;
  style.pixelStep = 40;
  // Labels at pixels 0, 40 and 80; 120 is outside. Each step is worth 40 / 100 of the range, 0.4,
  // and 1.5 - log10 0.4 is about 1.9, cut to 1.
  labels = CPlotScales::LabelPoints(style, 0, 100, 0.0, 1.0, decimals);
  ASSERT_EQ(labels.size(), 3u);
  EXPECT_DOUBLE_EQ(labels[1].value, 0.4);
  EXPECT_EQ(decimals, 1) << "1.5 - log10 0.4";
}

class PlotScalesDrawTest : public ToolkitTest {
protected:
  void SetUp() override
  {
    ToolkitTest::SetUp();
    machine_.emplace(win::MachineKind::Instrument, "brantel_plotscales");
    // The hive is set before any registry call, so the key below is created in the temporary
    // machine's file, and it exists by the time the store is built on it.
    win::SetRegistryHive(machine_->Root() / "instrument.hive");
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\ZRV", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    RegCloseKey(key);
    store_.emplace(u"Software\\ZRV");
    screen_ = ::GetDC(nullptr);
    dc_.Attach(::CreateCompatibleDC(screen_));
    // Made compatible with the screen and not with the memory DC, which starts with a monochrome
    // bitmap and would give a bitmap without colours.
    bitmap_ = ::CreateCompatibleBitmap(screen_, kWidth, kHeight);
    previous_ = ::SelectObject(dc_.GetSafeHdc(), bitmap_);
  }
  // Undoes SetUp backwards. The bitmap must be selected out before it is deleted, and the store
  // goes before the hive and the machine whose file lies beneath it.
  void TearDown() override
  {
    ::SelectObject(dc_.GetSafeHdc(), previous_);
    ::DeleteObject(bitmap_);
    ::DeleteDC(dc_.Detach());
    ::ReleaseDC(nullptr, screen_);
    store_.reset();
    win::SetRegistryHive({});
    machine_.reset();
    ToolkitTest::TearDown();
  }
  void Draw(CPlotScales& scales, bool labels)
  {
    dc_.FillSolidRect(0, 0, kWidth, kHeight, RGB(255, 255, 255));
    // The second range falls from 0 at the top to -30 at the bottom, so the first level label is
    // expected at the upper edge.
    scales.Draw(dc_, 0, 0, kWidth, kHeight, 0.0, 20.0, 0.0, -30.0, labels);
  }
  // Runs of grid-coloured pixels down one column.
  int DashesInColumn(int x)
  {
    int runs = 0;
    bool inside = false;
    for (int y = 0; y < kHeight; ++y) {
      const bool marked = dc_.GetPixel(x, y) == kGrid;
      // Adds one only where a run begins, that is on a marked pixel after an unmarked one, so a
      // dash counts once whatever its length.
      runs += marked && !inside;
      inside = marked;
    }
    return runs;
  }
  // The right and bottom edges are excluded: 30 to 31 is the single column 30.
  int Count(int x0, int y0, int x1, int y1, COLORREF colour)
  {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        n += dc_.GetPixel(x, y) == colour;
    return n;
  }
  static constexpr int kWidth = 300;
  static constexpr int kHeight = 200;
  static constexpr COLORREF kGrid = RGB(128, 64, 0);
  std::optional<win::testing::TempMachine> machine_;
  std::optional<CAppConfig> store_;
  HDC screen_ = nullptr;
  CDC dc_;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ previous_ = nullptr;
};

TEST_F(PlotScalesDrawTest, DashedGridLinesAreDrawnAsDashesAndSolidOnesWhole)
{
  CPen dashed(PS_DASH, 1, kGrid);
  TLenUnit unit;
  CPlotScales scales(*store_, dashed, unit);
  // With ten parts of 300 / 10 = 30 pixels, the first inner vertical line is at x = 30, the column
  // examined below.
  Draw(scales, false);
  // 49 dashes of 2 pixels, 4 pixels apart, down the line at x = 30.
  EXPECT_EQ(DashesInColumn(30), 49);
  EXPECT_EQ(Count(30, 0, 31, kHeight, kGrid), 98);
  EXPECT_LT(Count(30, 0, 31, kHeight, kGrid), kHeight * 3 / 4) << "gaps between the dashes";
  EXPECT_EQ(dc_.GetPixel(0, 100), RGB(255, 255, 255)) << "no border lines by default";

  CPen solid(PS_SOLID, 1, kGrid);
  CPlotScales solidScales(*store_, solid, unit);
  Draw(solidScales, false);
  EXPECT_EQ(Count(30, 0, 31, kHeight, kGrid), kHeight) << "a solid pen draws the whole line";
  EXPECT_EQ(DashesInColumn(30), 1);
  // Changing the style of existing scales is enough; the next Draw follows it.
  solidScales.verticalLinesStyle->visible = false;
  Draw(solidScales, false);
  EXPECT_EQ(Count(30, 0, 31, kHeight, kGrid), 9) << "only the horizontal lines cross it";
}

TEST_F(PlotScalesDrawTest, LabelsTakeTheGridColourOnTheSchemeBackground)
{
  CPen dashed(PS_DASH, 1, kGrid);
  TLenUnit unit;
  CPlotScales scales(*store_, dashed, unit);
  Draw(scales, false);
  // The grid has the same colour as the labels, so its pixels are counted first and only the
  // surplus is taken as text.
  const int withoutLabels = Count(0, 0, kWidth, kHeight, kGrid);
  Draw(scales, true);
  EXPECT_GT(Count(0, 0, kWidth, kHeight, kGrid), withoutLabels + 100) << "label texts in the grid colour";
  EXPECT_GT(Count(0, kHeight - 15, 25, kHeight, kGrid), 0) << "the first distance label at the bottom left";
  EXPECT_GT(Count(5, 0, 30, 12, kGrid), 0) << "the first level label at the top";

  // Inverted colours: the text background behind the labels is black.
  store_->SetString(u"InvertBackground", u"1");
  // Painted here by hand because the Draw helper fills with white. On black, any white pixel can
  // only come from a label's background. The scales were built before the setting was written, so
  // they have to follow a later change.
  dc_.FillSolidRect(0, 0, kWidth, kHeight, RGB(0, 0, 0));
  scales.Draw(dc_, 0, 0, kWidth, kHeight, 0.0, 20.0, 0.0, -30.0, true);
  EXPECT_EQ(Count(0, 0, kWidth, kHeight, RGB(255, 255, 255)), 0) << "no white boxes behind the labels";
}

}  // namespace
