// The strip with one marker: margins, clamping, the change event and an
// exclusive-or line that leaves nothing behind when it moves.
#include <gtest/gtest.h>

#include "Markerbox/TMarkerBox.h"
#include "TraceViewFixture.h"

using traceview_test::HostedTest;
using traceview_test::WindowPixels;

namespace {

class MarkerBoxTest : public HostedTest {
protected:
  void SetUp() override
  {
    HostedTest::SetUp();
    // The form owns the box, so the fixture keeps a plain pointer and does not delete it.
    box = new TMarkerBox(form.get());
    box->SetParent(form.get());
    box->SetBounds(0, 0, 200, 40);
    box->SetColor(clTeal);
    box->OnPaint = [this](TObject*) { box->Canvas()->FillRect(Rect(0, 0, 200, 40)); };
    box->OnPositionChanged = [this](TObject* s) { changes += s == box; };
    ShowForm();
  }
  TMarkerBox* box = nullptr;
  int changes = 0;
};

TEST_F(MarkerBoxTest, PositionsStayBetweenTheMargins)
{
  // With both margins at 5, a box 200 wide lets the marker stand from 5 to 200 - 1 - 5 = 194.
  // Asking for 194 once more moves nothing, so the event count follows changes of place, not
  // calls.
  const std::pair<int, int> cases[] = {{100, 100}, {-40, 5}, {500, 194}, {194, 194}, {6, 6}};
  int expectedChanges = 0;
  int last = box->MarkerPos();
  for (auto [asked, want] : cases) {
    box->SetMarkerPos(asked);
    EXPECT_EQ(box->MarkerPos(), want) << asked;
    expectedChanges += want != last;
    last = want;
  }
  EXPECT_EQ(changes, expectedChanges);
  // Margins that leave no room are refused; others push the marker in.
  box->SetLeftMargin(195);
  // 195 + 5 takes up the whole width of 200, so the old margin stays. The 50 below fits and
  // carries the marker from 6 to 50.
  EXPECT_EQ(box->LeftMargin(), 5);
  box->SetLeftMargin(50);
  EXPECT_EQ(box->MarkerPos(), 50);
  // 50 + 150 is again the full width. With 120 the last column is 200 - 1 - 120 = 79, which leaves
  // the marker at 50 alone but stops the later request for 190.
  box->SetRightMargin(150);
  EXPECT_EQ(box->RightMargin(), 5);
  box->SetRightMargin(120);
  EXPECT_EQ(box->MarkerPos(), 50);
  box->SetMarkerPos(190);
  EXPECT_EQ(box->MarkerPos(), 79);
}

TEST_F(MarkerBoxTest, TheMarkerMovesWithoutATrace)
{
  const TRect area(0, 0, 200, 40);
  const std::vector<COLORREF> at5 = WindowPixels(form->Handle(), area);
  // Pixels come row by row, 200 to a row, so 10 * 200 + 5 is column 5 of row 10, where the marker
  // stands at first.
  EXPECT_NE(at5[static_cast<size_t>(10 * 200 + 5)], at5[static_cast<size_t>(10 * 200 + 60)]);
  box->SetMarkerPos(60);
  const std::vector<COLORREF> at60 = WindowPixels(form->Handle(), area);
  // The column left behind must look like its bare neighbour, and the new one like the old marker
  // column.
  EXPECT_EQ(at60[static_cast<size_t>(10 * 200 + 5)], at5[static_cast<size_t>(10 * 200 + 6)]);
  EXPECT_EQ(at60[static_cast<size_t>(10 * 200 + 60)], at5[static_cast<size_t>(10 * 200 + 5)]);
  box->SetMarkerPos(5);
  EXPECT_EQ(WindowPixels(form->Handle(), area), at5);
}

TEST_F(MarkerBoxTest, PointedOutOnlyNearTheMarkerInside)
{
  box->SetMarkerPos(50);
  // One column to either side still counts, two do not; rows 0 and 40 are outside.
  const std::tuple<int, int, bool> cases[] = {{50, 20, true}, {51, 20, true},  {52, 20, false}, {49, 20, true},
                                              {50, 0, false}, {50, 40, false}, {0, 20, false}};
  for (auto [x, y, want] : cases)
    EXPECT_EQ(box->PointedOut(x, y), want) << x << "," << y;
  // A press puts the marker there and starts a drag that follows the pointer.
  box->MouseDown(mbLeft, TShiftState(), 120, 20);
  EXPECT_TRUE(box->IsDragging());
  box->MouseMove(TShiftState() << ssLeft, 130, 20);
  box->MouseUp(mbLeft, TShiftState(), 130, 20);
  EXPECT_FALSE(box->IsDragging());
  EXPECT_EQ(box->MarkerPos(), 130);
}

}  // namespace
