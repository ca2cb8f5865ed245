// Markers: spacing and locking rules, grabbing, split-marker drags and
// exclusive-or drawing that erases itself.
#include <gtest/gtest.h>

#include "Mrkrsbox/TMarkersBox.h"
#include "TraceViewFixture.h"

using traceview_test::HostedTest;
using traceview_test::Pump;
using traceview_test::WindowPixels;

namespace {

// A box 500 pixels wide over 1000 units on a shown panel.
struct PlainBox {
  // The box is a member, so it goes when the test body ends, before the fixture's form. As a VCL
  // component it then takes itself off its owner's list and is not freed twice.
  explicit PlainBox(TWinControl* parent) : box(parent, 5)
  {
    box.SetParent(parent);
    box.SetBounds(0, 0, 500, 300);
    box.SetXValueMin(0);
    box.SetXValueMax(1000);
    box.SetXBorderMin(0);
    box.SetXBorderMax(1000);
  }
  void Place(std::initializer_list<std::pair<long, bool>> markers)
  {
    int i = 0;
    // Visibility comes first, as the spacing rule treats hidden and visible markers differently.
    // The list may hold at most five entries, the number of markers the box is built with.
    for (auto [p, visible] : markers) {
      box.GetMarker(i)->SetVisible(visible);
      box.GetMarker(i)->SetPosition(p);
      ++i;
    }
  }
  long At(int i) const { return box.GetMarker(i)->GetPosition(); }

  TMarkersBox box;
};

class MarkersBoxTest : public HostedTest {
protected:
  void SetUp() override
  {
    HostedTest::SetUp();
    ShowForm();
  }
};

TEST_F(MarkersBoxTest, PixelMappingOfTheBox)
{
  PlainBox b(form.get());
  b.box.SetYBorderMin(0);
  b.box.SetYBorderMax(30);
  struct Case {
    const char* what;
    long double got, want;
  };
  // An x pixel is 1000 / 500 = 2 units and a y pixel 30 / 300 = 0.1. Lengths get one added, 5 * 2
  // + 1 = 11, and a pixel turned into a position gets a half, 250 * 2 + 0.5 = 500.5. The way from
  // units to pixels adds nothing.
  const Case cases[] = {
      {"PositionsInPixels(5)", b.box.PositionsInPixels(5), 11},
      {"PixelToPosition(250)", b.box.PixelToPosition(250), 500.5L},
      {"PositionToPixel(500)", b.box.PositionToPixel(500), 250},
      {"ValuesInPixels(100)", b.box.ValuesInPixels(100), 11},
      {"PixelToValue(150)", b.box.PixelToValue(150), 15.5L},
      {"ValueToPixel(15)", b.box.ValueToPixel(15), 150},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(static_cast<double>(c.got), static_cast<double>(c.want), 1e-9) << c.what;
  // Degenerate ranges and sizes.
  b.box.SetXBorderMax(0);
  // With no range or no size there is nothing to scale by, and these four calls answer 1 instead
  // of dividing by zero.
  EXPECT_EQ(b.box.PositionToPixel(77), 1);
  b.box.SetYBorderMax(0);
  EXPECT_EQ(b.box.ValueToPixel(5), 1);
  b.box.SetBounds(0, 0, 0, 0);
  EXPECT_EQ(b.box.PositionsInPixels(40), 1);
  EXPECT_EQ(b.box.ValuesInPixels(40), 1);
}

TEST_F(MarkersBoxTest, MappingOfAShiftedWindow)
{
  PlainBox b(form.get());
  b.box.SetBounds(0, 0, 100, 50);
  b.box.SetXBorderMin(1000);
  b.box.SetXBorderMax(2000);
  b.box.SetYBorderMin(-300);
  b.box.SetYBorderMax(700);
  // A pixel is now 10 units wide and 20 high, and the lower border is taken off before scaling:
  // (1500 - 1000) / 10 = 50 and (700 + 300) / 20 = 50.
  EXPECT_EQ(b.box.PositionToPixel(1500), 50.0L);
  EXPECT_EQ(b.box.PixelToPosition(50), 1500.5L);
  EXPECT_EQ(b.box.PositionsInPixels(1), 11.0L);
  EXPECT_EQ(b.box.ValueToPixel(700), 50.0L);
  EXPECT_EQ(b.box.ValueToPixel(-300), 0.0L);
  b.box.SetBounds(0, 0, 0, 50);
  // Without a width the pixel drops out, which leaves the lower border plus the half.
  EXPECT_EQ(b.box.PixelToPosition(77), 1000.5L);
}

TEST_F(MarkersBoxTest, VisibleNeighboursKeepTheirDistance)
{
  PlainBox b(form.get());
  b.box.MinMarkersSpace = 5;  // 2 × 5 + 1 = 11 units
  b.Place({{100, true}, {200, true}, {300, false}, {400, false}, {500, false}});
  b.box.SetMarkerPosition(0, 195, true);
  // Marker 1 at 200 lets marker 0 come up to 200 - 11 = 189.
  EXPECT_EQ(b.At(0), 189);
  b.box.SetMarkerPosition(1, 150, true);
  // Marker 0 now stands at 189, so marker 1 may not go below 189 + 11 = 200, where it already is.
  EXPECT_EQ(b.At(1), 200);  // the lower neighbour wins
  // A hidden marker between two visible ones stops neither.
  PlainBox c(form.get());
  c.box.MinMarkersSpace = 5;
  c.Place({{100, true}, {150, false}, {300, true}, {400, false}, {500, false}});
  // The next visible neighbour is at 300, so the limit is 289 and 250 passes, although it crosses
  // the hidden marker at 150.
  c.box.SetMarkerPosition(0, 250, true);
  EXPECT_EQ(c.At(0), 250);
  c.box.SetMarkerPosition(2, 120, true);
  EXPECT_EQ(c.At(2), 261);
  // The hidden one is held by both; the lower bound wins.
  c.box.SetMarkerPosition(1, 900, true);
  // Its bounds cross: at least 250 + 11 = 261 and at most 261 - 11 = 250.
  EXPECT_EQ(c.At(1), 261);
}

TEST_F(MarkersBoxTest, LockedMovesCarryEveryMarkerPastTheData)
{
  PlainBox b(form.get());
  b.Place({{100, true}, {300, true}, {600, true}, {900, false}, {990, true}});
  b.box.LockMarkers();
  // A locked move skips the limits: marker 4 goes from 990 to 1040 though the data end at 1000,
  // and the distances between the five stay the same.
  b.box.ShiftMarker(2, 50, true);
  const long want[] = {150, 350, 650, 950, 1040};
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(b.At(i), want[i]) << i;
  // Without the lock check the rules apply again.
  b.box.ShiftMarker(4, 0, false);
  // Even a shift of zero places the marker anew, so the end of the data takes it from 1040 back to
  // 1000.
  EXPECT_EQ(b.At(4), 1000);
}

TEST_F(MarkersBoxTest, ShrinkingTheDataPullsMarkersBack)
{
  PlainBox b(form.get());
  b.Place({{100, true}, {700, true}, {800, true}, {900, false}, {950, true}});
  b.box.SetXValueMax(600);
  // The view may not reach past the data, so its right border comes down with them.
  EXPECT_EQ(b.box.GetXBorderMax(), 600);
  // The lowest one reaches the new end, its upper neighbours are pushed
  // past it by the spacing rule.
  EXPECT_EQ(b.At(0), 100);
  EXPECT_EQ(b.At(1), 600);
  EXPECT_EQ(b.At(2), 601);
  EXPECT_EQ(b.At(3), 602);
  // Marker 3 is hidden and does not hold marker 4, so both end one unit above marker 2 at 601. One
  // unit is the least distance that a space of zero gives, 2 × 0 + 1.
  EXPECT_EQ(b.At(4), 602);
}

TEST_F(MarkersBoxTest, PositionEventTellsEveryCallAndWhetherItMoved)
{
  TMarker m;
  std::vector<std::pair<long, bool>> told;
  // IsMoving has to be read inside the handler: it is true there only when the call changes the
  // position, and false again once SetPosition has returned.
  m.OnPositionChanged = [&](TMarker* marker, long p) { told.push_back({p, marker->IsMoving()}); };
  m.SetPosition(0);
  m.SetPosition(7);
  EXPECT_EQ(told, (std::vector<std::pair<long, bool>>{{0, false}, {7, true}}));
  EXPECT_FALSE(m.IsMoving());
}

TEST_F(MarkersBoxTest, TheShorterMarkerIsGrabbedWhereTheyOverlap)
{
  PlainBox b(form.get());
  b.Place({{500, true}, {502, true}, {0, false}, {0, false}, {0, false}});
  b.box.MinMarkersSpace = 0;
  b.box.GetMarker(1)->Height = 40;
  // Marker 1 is placed again once the space is zero, because a larger space would not let it stand
  // two units from marker 0.
  b.box.GetMarker(1)->SetPosition(502);
  // The value event puts the short marker's middle at row 150.
  b.box.SetYBorderMax(300);
  b.box.OnNeedValueForPosition = [](long) { return 150; };
  TMarkersSet* set = b.box.GetMarkers();
  // At row 150 both markers are within 3 of 501, and the one 40 rows high goes first. Row 10 is
  // beyond its reach, so marker 0 answers there. At 520 the nearer marker is 18 away, too far for
  // either.
  EXPECT_EQ(set->FindMarkerAtPosition(501, 3, 150), b.box.GetMarker(1));
  EXPECT_EQ(set->FindMarkerAtPosition(501, 3, 10), b.box.GetMarker(0));
  EXPECT_EQ(set->FindMarkerAtPosition(520, 3, 150), nullptr);
  b.box.GetMarker(1)->SetVisible(false);
  EXPECT_EQ(set->FindMarkerAtPosition(501, 3, 150), b.box.GetMarker(0));
}

class MarkersDrawTest : public HostedTest {
protected:
  void SetUp() override
  {
    HostedTest::SetUp();
    box = new TMarkersBox(form.get(), 5);
    box->SetParent(form.get());
    box->SetBounds(10, 10, 500, 300);
    box->SetXValueMax(1000);
    box->SetXBorderMax(1000);
    box->OnPaint = [this](TObject*) {
      // Stripes, so that an overlay that fails to erase shows.
      TCanvas* c = box->Canvas();
      for (int x = 0; x < 500; x += 10) {
        // The mask keeps the blue part within a byte, since x * 3 reaches 1470; the other two
        // parts stay between 0 and 255 by themselves.
        c->Brush()->SetColor(static_cast<TColor>(RGB(x / 2, 255 - x / 2, (x * 3) & 0xFF)));
        c->FillRect(Rect(x, 0, x + 10, 300));
      }
    };
    box->SetReadyForDrawing();
    for (int i = 0; i < 5; ++i) {
      box->GetMarker(i)->SetPosition(100 + 200 * i);
      box->GetMarker(i)->SetVisible(true);
    }
    // Markers 2 and 4 get a split line of double width and a short line with its intersection, so
    // the erasing is also tried on these ways of drawing.
    box->GetMarker(2)->Split = true;
    box->GetMarker(2)->Pen.SetWidth(2);
    box->GetMarker(4)->Height = 40;
    box->GetMarker(4)->ShowIntersection = true;
    ShowForm();
  }
  std::vector<COLORREF> Shot() { return WindowPixels(form->Handle(), TRect(10, 10, 510, 310)); }

  TMarkersBox* box = nullptr;
};

TEST_F(MarkersDrawTest, MovingMarkersLeavesNoTrace)
{
  const std::vector<COLORREF> shown = Shot();
  for (int i = 0; i < 5; ++i)
    box->GetMarker(i)->SetVisible(false);
  // Hiding the markers takes them off the picture; what is left is the background that the later
  // steps have to bring back exactly.
  const std::vector<COLORREF> bare = Shot();
  EXPECT_NE(bare, shown);
  // Drawn twice: the background byte for byte.
  for (int i = 0; i < 5; ++i) {
    box->GetMarker(i)->SetVisible(true);
    box->GetMarker(i)->SetVisible(false);
  }
  EXPECT_EQ(Shot(), bare);
  // Moved while shown, then hidden: nothing left at either place.
  for (int i = 0; i < 5; ++i)
    box->GetMarker(i)->SetVisible(true);
  // Going from the highest marker down, each one moves into room that its upper neighbour has
  // already widened.
  for (int i = 4; i >= 0; --i)
    box->SetMarkerPosition(i, box->GetMarker(i)->GetPosition() + 37, false);
  EXPECT_NE(Shot(), shown);
  for (int i = 0; i < 5; ++i)
    box->GetMarker(i)->SetVisible(false);
  EXPECT_EQ(Shot(), bare);
  // The canvas pen is as it was.
  EXPECT_EQ(box->Canvas()->Pen()->Mode(), pmCopy);
  EXPECT_EQ(box->Canvas()->Pen()->Width(), 1);
}

TEST_F(MarkersDrawTest, SplitMarkerDragsAllFromItsLowerPartOnly)
{
  const long before[] = {100, 300, 500, 700, 900};
  // 500 of 1000 units over 500 pixels is column 250.
  const int x = static_cast<int>(box->PositionToPixel(500));
  // Lower part: every marker follows; the lock is as before afterwards.
  box->MouseDown(mbLeft, TShiftState(), x, 250);
  EXPECT_TRUE(box->IsDragging());
  EXPECT_TRUE(box->IsLocked());
  box->MouseMove(TShiftState() << ssLeft, x + 10, 250);
  box->MouseUp(mbLeft, TShiftState(), x + 10, 250);
  EXPECT_FALSE(box->IsDragging());
  EXPECT_FALSE(box->IsLocked());
  // Ten pixels are about 20 units. The exact figure hangs on rounding, so the other markers are
  // held against marker 2's own move and not against a fixed number.
  const long moved = box->GetMarker(2)->GetPosition() - 500;
  EXPECT_GT(moved, 10);
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(box->GetMarker(i)->GetPosition(), before[i] + moved) << i;
  // Upper quarter: that marker alone.
  const int x2 = static_cast<int>(box->PositionToPixel(box->GetMarker(2)->GetPosition()));
  box->MouseDown(mbLeft, TShiftState(), x2, 20);
  EXPECT_FALSE(box->IsLocked());
  box->MouseMove(TShiftState() << ssLeft, x2 + 20, 20);
  box->MouseUp(mbLeft, TShiftState(), x2 + 20, 20);
  // Twenty pixels are about 40 units, so asking for more than 30 leaves room for rounding. Marker
  // 1 must still be where the joint drag left it.
  EXPECT_GT(box->GetMarker(2)->GetPosition(), 500 + moved + 30);
  EXPECT_EQ(box->GetMarker(1)->GetPosition(), before[1] + moved);
  // A press away from every marker goes to the owner.
  int passed = 0;
  // The box passes the press on with itself as the sender, and no drag may start from it.
  box->OnMouseDown = [&](TObject* s, TMouseButton, TShiftState, int, int) { passed += s == box; };
  box->MouseDown(mbLeft, TShiftState(), 5, 150);
  box->MouseDown(mbLeft, TShiftState() << ssShift, x2, 250);
  EXPECT_EQ(passed, 2);
  EXPECT_FALSE(box->IsDragging());
}

}  // namespace
