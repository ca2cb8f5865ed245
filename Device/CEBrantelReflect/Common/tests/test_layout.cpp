// The layout helper and layouter: scaling with the window, the anchoring
// rules, centre mode, the relayout threshold and the controls left alone.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "ToolkitTestSupport.h"
#include "data/test_resources.h"
#include "devui/BrantelLayouter.h"
#include "devui/LayoutableDialog.h"

namespace {

// The tests here create children in a 320 × 240 owner, register them with a helper or layouter,
// resize the owner and compare the new positions. The owner is a popup without a border, so its
// client area has the same size as the window and the numbers can be used for both.
class LayoutTest : public ToolkitTest {
protected:
  void SetUp() override
  {
    ToolkitTest::SetUp();
    ASSERT_TRUE(owner_.CreateEx(0, u"Static", u"", WS_POPUP, CRect(0, 0, 320, 240), nullptr, 0));
  }
  void TearDown() override
  {
    for (auto& c : controls_)
      c->DestroyWindow();
    controls_.clear();
    owner_.DestroyWindow();
    ToolkitTest::TearDown();
  }
  // The id is taken after the control was added to the list, so it starts at 101 and differs for
  // each child. The returned reference stays valid when further children are added, because the
  // list holds pointers.
  CWnd& Child(const CRect& rect, LPCTSTR text = u"")
  {
    controls_.push_back(std::make_unique<CWnd>());
    CWnd& c = *controls_.back();
    EXPECT_TRUE(c.CreateEx(0, u"Static", text, WS_CHILD | WS_VISIBLE, rect, &owner_,
                           100 + static_cast<UINT>(controls_.size())));
    return c;
  }
  // Converts from screen to owner coordinates, so the result can be compared directly with the
  // rectangle given to Child.
  CRect Where(CWnd& c)
  {
    CRect r;
    c.GetWindowRect(&r);
    owner_.ScreenToClient(&r);
    return r;
  }
  // Changes the owner's size and nothing else. The helper does not follow by itself, so the tests
  // call Layout with the same numbers afterwards.
  void Resize(int w, int h) { owner_.SetWindowPos(nullptr, 0, 0, w, h, SWP_NOZORDER | SWP_NOMOVE); }

  CWnd owner_;
  std::vector<std::unique_ptr<CWnd>> controls_;
};

// The reference rectangle applies at 320 × 240 and the options are set in the order listed.
struct AnchorCase {
  const char* what;
  CRect reference;
  std::vector<std::pair<int, int>> options;
  CRect expected;  // at 640 × 480 from 320 × 240
};

TEST_F(LayoutTest, ScaleAndAnchorCases)
{
  // Both factors are 2, and the options act on the scaled rectangle. Width capped: 240 to 300
  // becomes 480 to 600, the right edge moves to 640 - 10 = 630, and the width of 150 is cut to 100
  // from the left, giving 530. Right anchor: 200 becomes 400, less 5 is 395. Aspect ratio: the
  // width of 400 divided by 1.333 gives a height of 300. Centre x: 160 becomes 320, with 100 on
  // each side.
  const std::vector<AnchorCase> cases = {
      {"plain scaling", {10, 20, 110, 40}, {}, {20, 40, 220, 80}},
      {"right offset", {10, 20, 110, 40}, {{RightOffset, 5}}, {20, 40, 635, 80}},
      {"right offset, width capped", {240, 20, 300, 40}, {{RightOffset, 10}, {MaxWidth, 100}}, {530, 40, 630, 80}},
      {"right offset, width raised", {240, 20, 300, 40}, {{RightOffset, 10}, {MinWidth, 200}}, {430, 40, 630, 80}},
      {"right anchor", {10, 20, 110, 40}, {{RightOffset, 5}, {RightAnchor, 200}}, {20, 40, 395, 80}},
      {"an anchor without offset does nothing", {10, 20, 110, 40}, {{LeftAnchor, 100}}, {20, 40, 220, 80}},
      {"left offset absolute", {10, 20, 110, 40}, {{LeftOffset, 7}}, {7, 40, 207, 80}},
      {"left offset from anchor", {10, 20, 110, 40}, {{LeftOffset, 7}, {LeftAnchor, 100}}, {207, 40, 407, 80}},
      {"fixed size",
       {10, 20, 110, 40},
       {{MinWidth, 100}, {MaxWidth, 100}, {MinHeight, 20}, {MaxHeight, 20}},
       {20, 40, 120, 60}},
      {"left clamps", {10, 20, 110, 40}, {{MinLeft, 50}}, {50, 40, 250, 80}},
      {"bottom offset keeps the height", {0, 200, 320, 230}, {{MaxHeight, 30}, {BottomOffset, 1}}, {0, 449, 640, 479}},
      {"aspect ratio 1.333", {50, 20, 250, 220}, {{AspectRatio, 1333}}, {100, 40, 500, 340}},
      {"centre x", {10, 20, 110, 40}, {{CenterX, 160}}, {220, 40, 420, 80}},
      {"centre y", {10, 20, 110, 40}, {{CenterY, 120}}, {20, 220, 220, 260}},
  };
  for (const AnchorCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Back to the reference size before the child is made, because the previous case left the
    // owner at 640 × 480.
    Resize(320, 240);
    CWnd& control = Child(c.reference);
    CLayoutHelper helper;
    helper.owner = &owner_;
    helper.referenceWidth = 320;
    helper.referenceHeight = 240;
    LayoutOptions options;
    for (auto [option, value] : c.options)
      EXPECT_TRUE(options.Set(option, value));
    EXPECT_TRUE(helper.AddControl(&control, options));
    Resize(640, 480);
    helper.Layout(0, 640, 480);
    EXPECT_EQ(Where(control), c.expected);
    control.DestroyWindow();
  }
}

TEST_F(LayoutTest, OptionsRefuseIndicesOutsideTheTable)
{
  LayoutOptions options;
  int value = -1;
  EXPECT_FALSE(options.Set(-1, 3));
  // The count itself is the first index outside the table, so this and -1 test both ends. CenterY
  // further down shows that a valid index is still accepted afterwards.
  EXPECT_FALSE(options.Set(LayoutOptionCount, 3));
  EXPECT_FALSE(options.Get(MinWidth, value));
  EXPECT_TRUE(options.Set(CenterY, 9));
  EXPECT_TRUE(options.Get(CenterY, value));
  EXPECT_EQ(value, 9);
  EXPECT_FALSE(options.IsSet(LayoutOptionCount));
  // Three decimal places, which matches the aspect ratio case above, where 1333 means 1.333.
  EXPECT_EQ(options.precision, 3);
}

TEST_F(LayoutTest, ARegistrationAgainKeepsOnlyTheSecondOptions)
{
  CWnd& control = Child({10, 20, 110, 40});
  CLayoutHelper helper;
  helper.owner = &owner_;
  helper.referenceWidth = 320;
  helper.referenceHeight = 240;
  LayoutOptions first;
  first.Set(LeftOffset, 3);
  helper.AddControl(&control, first);
  LayoutOptions second;
  second.Set(TopOffset, 5);
  helper.AddControl(&control, second);
  Resize(640, 480);
  helper.Layout(0, 640, 480);
  // The first registration would have put the left edge at 3. It is at 20, the plain scaled value,
  // so its options are gone and not merged with the new ones. The top is the absolute 5, and the
  // scaled height of 40 is kept.
  EXPECT_EQ(Where(control), CRect(20, 5, 220, 45));
}

TEST_F(LayoutTest, CentreModeMovesTheBlockAndNeverBelowZero)
{
  CWnd& a = Child({10, 10, 60, 30});
  CWnd& b = Child({100, 50, 150, 90});
  CLayoutHelper helper;
  helper.owner = &owner_;
  // In this mode the controls keep their sizes and their distances from each other; the block as a
  // whole is moved.
  helper.LayoutMode = CLayoutHelper::CenterBlock;
  helper.referenceWidth = 320;
  helper.referenceHeight = 240;
  helper.AddAllChildren();
  Resize(640, 480);
  helper.Layout(0, 640, 480);
  // Block 140 × 80: offsets (640 - 140) / 2 and (480 - 80) / 2.
  EXPECT_EQ(Where(a), CRect(250, 200, 300, 220));
  EXPECT_EQ(Where(b), CRect(340, 240, 390, 280));
  // Wider than the window: placed at 0, not to the left of it.
  Resize(100, 60);
  // The plain formula would give (100 - 140) / 2 = -20 and (60 - 80) / 2 = -10; both are raised to
  // 0. The second control then reaches beyond the window, which is accepted.
  helper.Layout(0, 100, 60);
  EXPECT_EQ(Where(a), CRect(0, 0, 50, 20));
  EXPECT_EQ(Where(b), CRect(90, 40, 140, 80));
}

TEST_F(LayoutTest, RelayoutThresholdIgnoresSmallChangesButNotTheSameSize)
{
  CWnd& control = Child({10, 20, 110, 40});
  CLayoutHelper helper;
  helper.owner = &owner_;
  helper.referenceWidth = 320;
  helper.referenceHeight = 240;
  // Changes are measured from the size of the last pass that was carried out. 642 × 479 is 2 and 1
  // away from 640 × 480 and is ignored, while 644 is 4 away and counts.
  helper.relayoutThreshold = 3;
  helper.AddControl(&control, LayoutOptions());
  Resize(640, 480);
  helper.Layout(0, 640, 480);
  EXPECT_EQ(Where(control).left, 20);
  Resize(642, 479);
  helper.Layout(0, 642, 479);
  EXPECT_EQ(helper.lastWidth, 640);  // ignored
  Resize(644, 480);
  helper.Layout(0, 644, 480);
  EXPECT_EQ(helper.lastWidth, 644);
  // Knocks the control out of place, so that the next check can tell a real pass from a skipped
  // one.
  control.SetWindowPos(nullptr, 0, 0, 5, 5, SWP_NOZORDER);
  helper.Layout(0, 644, 480);  // no change at all: laid out again
  // Calculated from the registered rectangle and not from the 5 × 5 one: 110 × 644 / 320 is
  // 221.375, cut to 221, and 10 × 644 / 320 is 20.125, cut to 20.
  EXPECT_EQ(Where(control), CRect(20, 40, 221, 80));
  helper.Layout(0, 0, 480);  // a zero size only gates the pass
  EXPECT_EQ(helper.lastWidth, 644);
}

TEST_F(LayoutTest, GroupLinesAreNeverRegisteredButOtherTextsAre)
{
  CWnd& line = Child({10, 50, 110, 52}, u"CGroupLine");
  CWnd& lower = Child({10, 60, 110, 62}, u"cgroupline");
  CWnd& longer = Child({10, 70, 110, 72}, u"CGroupLine2");
  CLayoutHelper helper;
  helper.owner = &owner_;
  // The control is recognised by its window text, which must match exactly: another case or one
  // more character makes it an ordinary control.
  EXPECT_FALSE(helper.AddControl(&line, LayoutOptions()));
  EXPECT_TRUE(helper.AddControl(&lower, LayoutOptions()));
  EXPECT_TRUE(helper.AddControl(&longer, LayoutOptions()));
  // Reports success although it passes over the group line, so the return value does not mean that
  // each child was registered. Find is what shows it.
  EXPECT_TRUE(helper.AddAllChildren());
  EXPECT_EQ(helper.Find(line.m_hWnd), nullptr);
  EXPECT_NE(helper.Find(lower.m_hWnd), nullptr);
  // Without owner nothing is registered.
  CLayoutHelper orphan;
  EXPECT_FALSE(orphan.AddControl(&lower, LayoutOptions()));
  EXPECT_FALSE(orphan.AddAllChildren());
}

TEST_F(LayoutTest, AComboBoxObjectCountsItsListButABareComboDoesNot)
{
  CComboBox combo;
  ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, CRect(10, 10, 110, 110), &owner_, 300));
  // Created through the system call, so no CComboBox object belongs to it. FromHandle then wraps
  // it as a plain CWnd, and the helper takes its window rectangle as it is.
  HWND bare = ::CreateWindowExW(0, u"ComboBox", u"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 150, 10, 100, 100,
                                owner_.m_hWnd, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(301)), nullptr, nullptr);
  CLayoutHelper helper;
  helper.owner = &owner_;
  helper.AddControl(&combo, LayoutOptions());
  helper.AddControl(CWnd::FromHandle(bare), LayoutOptions());
  CRect comboRect, dropped;
  combo.GetWindowRect(&comboRect);
  owner_.ScreenToClient(&comboRect);
  ::SendMessageW(combo.m_hWnd, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
  // For a combo box the height given when it is placed includes the drop-down list, while its
  // window rectangle covers the closed part. The registered bottom is therefore the closed bottom
  // plus the height of the list.
  EXPECT_EQ(CRect(helper.Find(combo.m_hWnd)->rect).bottom, comboRect.bottom + dropped.Height());
  CRect bareRect;
  ::GetWindowRect(bare, &bareRect);
  owner_.ScreenToClient(&bareRect);
  EXPECT_EQ(CRect(helper.Find(bare)->rect).bottom, bareRect.bottom);
  combo.DestroyWindow();
  ::DestroyWindow(bare);
}

// The layouter turns wrong use into fatal assertions where the helper returns false. Calls before
// Init fail on the same flag, and an Init without a window is refused without spoiling the object,
// since the proper Init that follows works.
TEST_F(LayoutTest, TheLayouterStopsWhenUsedBeforeInitOrWithoutTarget)
{
  BrantelLayouter layouter;
  CWnd& control = Child({10, 20, 110, 40});
  EXPECT_EQ(ExpectFatal([&] { layouter.Relayout(); }).expression, "inited");
  EXPECT_EQ(ExpectFatal([&] { layouter.FitToScreen(); }).file, "BrantelLayouter");
  EXPECT_EQ(ExpectFatal([&] { layouter.AddControl(control, LayoutOptions()); }).expression, "inited");
  EXPECT_EQ(ExpectFatal([&] { layouter.Init(nullptr); }).expression, "targetWnd");
  layouter.Init(&owner_);
  // Created after Init, so it is handed over by the explicit AddControl. The expected expression
  // is the layouter's own source text, spaces included.
  CWnd& group = Child({10, 50, 110, 52}, u"CGroupLine");
  EXPECT_EQ(ExpectFatal([&] { layouter.AddControl(group, LayoutOptions()); }).expression,
            "layoutHelper.AddControl( &control, options )");
  // Fit to the screen: the owner takes the screen's size, its child scales.
  layouter.FitToScreen();
  CRect window;
  owner_.GetWindowRect(&window);
  EXPECT_EQ(window.Width(), ::GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(window.Height(), ::GetSystemMetrics(SM_CYSCREEN));
  layouter.SetRect(CRect(0, 0, 640, 480));
  // The control was never added successfully by hand, so Init must have registered the children it
  // found. The scaling still starts from the 320 × 240 that the owner had at Init, although it
  // took the size of the screen in between.
  EXPECT_EQ(Where(control), CRect(20, 40, 220, 80));
}

}  // namespace
