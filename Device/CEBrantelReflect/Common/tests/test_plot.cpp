// The zoom selection frame: drawing in either drag direction, clamping to
// the plot, the kept drag order and the message to the owner.
#include <gtest/gtest.h>

#include <vector>

#include "SelectionFrame.h"
#include "ToolkitTestSupport.h"

namespace {

class CPlotOwner : public CWnd {
public:
  int done = 0;

protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
  {
    if (message == CSelectionFrame::kSelectionDoneMessage)
      ++done;
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

class PlotTest : public ToolkitTest {
protected:
  void SetUp() override
  {
    ToolkitTest::SetUp();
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
    std::vector<std::pair<int, int>> marked;
    HDC dc = ::GetDC(owner_.m_hWnd);
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 200; ++x)
        if (::GetPixel(dc, x, y) != RGB(255, 255, 255))
          marked.emplace_back(x, y);
    ::ReleaseDC(owner_.m_hWnd, dc);
    return marked;
  }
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
  frame.DrawFrame(120, 60, 20, 10);
  // A thick frame: rings inside each other.
  frame.thickness = 3;
  frame.DrawFrame(20, 10, 120, 60);
  EXPECT_GT(Marked().size(), forwards.size() * 2);
}

TEST_F(PlotTest, ADragIsClampedKeptInItsOrderAndReported)
{
  CSelectionFrame frame(owner_);
  frame.Start(150, 80);
  EXPECT_FALSE(frame.tracking) << "not active: no drag";
  frame.active = true;
  frame.Start(150, 80);
  frame.Track(-30, 40);
  EXPECT_EQ(frame.currentX, 0);
  frame.Finish(-30, -5);
  EXPECT_FALSE(frame.tracking);
  EXPECT_EQ(frame.result.x1, 150);
  EXPECT_EQ(frame.result.x2, 0);
  EXPECT_EQ(frame.result.y1, 80);
  EXPECT_EQ(frame.result.y2, 0);
  EXPECT_EQ(owner_.done, 1);
  // Beyond the other edges: the client width and height.
  int x = 500;
  int y = 300;
  frame.ClampToClient(x, y);
  EXPECT_EQ(x, 200);
  EXPECT_EQ(y, 100);
  // Finished: further moves and ends do nothing.
  frame.Track(10, 10);
  frame.Finish(10, 10);
  EXPECT_EQ(owner_.done, 1);
  EXPECT_EQ(frame.result.x2, 0);
}

}  // namespace
