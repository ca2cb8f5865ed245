// The box's marker regimes, approximation lines, taps, arrow keys with
// acceleration and the application hook.
#include <gtest/gtest.h>

#include <array>
#include <initializer_list>

#include "Refbox/TRefBox.h"
#include "TraceViewFixture.h"

using traceview_test::HostedTest;
using traceview_test::Pump;
using traceview_test::WindowPixels;

namespace {

// Drives a box with five markers through its regimes by calling its setters, mouse handlers and
// message handler directly, then compares marker positions, requested lines, scroll positions and
// pixels with what each input should give. SetUp supplies a synthetic curve and line instead of a
// trace and leaves the box in the length regime with an empty request list, so a test sees just
// the requests it causes. Expected steps are computed from the box's own pixel scale, so they
// follow the current zoom.
class RegimesTest : public HostedTest {
protected:
  void SetUp() override
  {
    HostedTest::SetUp();
    box = new TRefBox(form.get());
    box->SetParent(form.get());
    box->MaxZoomScaleX = 100;
    box->MaxZoomScaleY = 100;
    box->SetMinMaxValues(0, 10000, 0, 1000);
    // The curve climbs from 200 at position 0 to 700 at 10000, which stays inside the 0 to 1000
    // value range.
    box->SetOnNeedValueForPosition([](long p) { return static_cast<int>(200 + p / 20); });
    box->OnApproxLineNeedData = [this](TApproxLine* line) {
      asked.push_back(line);
      line->LineSlope = 0.05;
      line->LineIntercept = 150;
    };
    // A plain white ground makes two shots differ only by what the box itself draws.
    box->OnPaint = [this](TObject*) {
      TCanvas* c = box->MarkersBox->Canvas();
      c->Brush()->SetColor(clWhite);
      c->FillRect(box->MarkersBox->ClientRect());
    };
    ShowForm();
    box->SetReadyForDrawing(1);
    Pump();
    UpdateWindow(form->Handle());
    box->SetRegime(rgLength);
    box->SetViewMarkers();
    // Showing the box and placing the markers may already have asked for lines; those requests
    // must not count in a test.
    asked.clear();
  }
  long At(int i) const { return box->MarkersBox->GetMarker(i)->GetPosition(); }
  bool Shown(int i) const { return box->MarkersBox->GetMarker(i)->GetVisible(); }
  // Reads the whole box, scroll bars included, so stray pixels outside the plot would also show up
  // in a comparison.
  std::vector<COLORREF> Shot() { return WindowPixels(box->Handle(), box->ClientRect()); }

  TRefBox* box = nullptr;
  // Requests in the order they came; the pointers refer to line members of the box and are
  // compared by address.
  std::vector<TApproxLine*> asked;
};

TEST_F(RegimesTest, DampingLayoutSurvivesOtherRegimes)
{
  // The offset gives the outer markers their first distance from markers 1 and 3, and marker 2
  // starts halfway between those two.
  box->ApproxMarkerOffset = 500;
  const long m1 = At(1), m3 = At(3);
  box->SetRegime(rgDamping);
  for (int i = 0; i < 5; ++i)
    EXPECT_TRUE(Shown(i)) << i;
  EXPECT_EQ(At(0), m1 - 500);
  EXPECT_EQ(At(4), m3 + 500);
  EXPECT_EQ(At(2), m1 + (m3 - m1) / 2);
  // The outer markers now stand 700 and 300 away instead of 500. These distances, not the absolute
  // positions, have to come back.
  box->MarkersBox->SetMarkerPosition(0, m1 - 700, false);
  box->MarkersBox->SetMarkerPosition(4, m3 + 300, false);
  box->SetRegime(rgApprox);
  EXPECT_FALSE(Shown(0));
  EXPECT_FALSE(Shown(4));
  // Marker 3 moves while marker 4 is hidden, so marker 4 must return 300 beyond the new place, not
  // where it stood before.
  box->MarkersBox->SetMarkerPosition(3, m3 - 100, false);
  box->SetRegime(rgDamping);
  EXPECT_EQ(At(1) - At(0), 700);
  EXPECT_EQ(At(4) - At(3), 300);
}

TEST_F(RegimesTest, MarkerMovesAskForTheLinesOfTheirRegime)
{
  box->MarkersBox->SetMarkerPosition(1, At(1) + 10, false);
  EXPECT_EQ(asked, std::vector<TApproxLine*>{&box->ApproxLine});  // rgLength: asked, not drawn
  box->SetRegime(rgDamping);
  asked.clear();
  // Marker 2 bounds neither line in this regime, so moving it asks for nothing, while marker 4
  // ends the right line and asks for that one alone.
  box->MarkersBox->SetMarkerPosition(2, At(2) + 10, false);
  EXPECT_TRUE(asked.empty());
  box->MarkersBox->SetMarkerPosition(4, At(4) + 10, false);
  EXPECT_EQ(asked, std::vector<TApproxLine*>{&box->RightApproxLine});
  EXPECT_EQ(box->RightApproxLine.EndPos, At(4));

  box->SetRegime(rgDeadZone);
  // Marker 0 starts the dead zone line, which borrows its slope from the main line. Its distance
  // of 250 from marker 1 is read back as the stored offset after the regime is left.
  box->MarkersBox->SetMarkerPosition(0, At(1) - 250, false);
  EXPECT_EQ(box->DeadZoneLine.StartPos, At(0));
  EXPECT_EQ(box->DeadZoneLine.LineSlope, box->ApproxLine.LineSlope);
  box->SetRegime(rgLength);
  EXPECT_EQ(box->DeadZoneMarkerOffset, 250);
}

TEST_F(RegimesTest, LinesDrawnAndErasedLeaveThePictureAsItWas)
{
  // The length regime shows no line, so this shot is the reference that every later line must be
  // erased back to, even after a marker moved while its line was visible.
  const std::vector<COLORREF> length = Shot();
  box->SetRegime(rgApprox);
  EXPECT_NE(Shot(), length);
  box->SetRegime(rgDamping);
  box->MarkersBox->SetMarkerPosition(4, At(4) + 200, false);
  box->SetRegime(rgDeadZone);
  box->SetRegime(rgLength);
  EXPECT_EQ(Shot(), length);
  // Without the value event no line is drawn at all.
  box->SetOnNeedValueForPosition(nullptr);
  const std::vector<COLORREF> bare = Shot();
  box->DrawApproxLine(&box->ApproxLine);
  EXPECT_EQ(Shot(), bare);
}

TEST_F(RegimesTest, TouchTapsPlaceMarkersAndSlipsDoNothing)
{
  box->ExtRegime = erTouchScr;
  int zooms = 0;
  box->OnViewAreaChanged = [&](long, long, long, long, long, long, long, long) { ++zooms; };
  TMarkersBox* mb = box->MarkersBox;
  // A slip of 2 columns and 1 row still counts as a tap, and the marker goes to the column of the
  // release, 102, not that of the press.
  box->DoMouseDown(mb, mbLeft, TShiftState(), 100, 100);
  box->DoMouseMove(mb, TShiftState(), 102, 101);
  box->DoMouseUp(mb, mbLeft, TShiftState(), 102, 101);
  EXPECT_EQ(At(1), static_cast<long>(mb->PixelToPosition(102)));
  const long m1 = At(1);
  // Moving 4 columns and 50 rows is too far for a tap, yet it must not be taken for a zoom drag
  // either.
  box->DoMouseDown(mb, mbLeft, TShiftState(), 200, 100);
  box->DoMouseMove(mb, TShiftState(), 204, 150);
  box->DoMouseUp(mb, mbLeft, TShiftState(), 204, 150);
  EXPECT_EQ(At(1), m1);
  EXPECT_EQ(zooms, 0);
  // A right drag pans, past the data in this style.
  box->DoMouseDown(mb, mbRight, TShiftState(), 200, 100);
  EXPECT_TRUE(box->IsPanning());
  // Dragging 200 pixels to the right brings positions below the data minimum of 0 into view.
  box->DoMouseMove(mb, TShiftState(), 400, 100);
  box->DoMouseUp(mb, mbRight, TShiftState(), 400, 100);
  EXPECT_FALSE(box->IsPanning());
  EXPECT_LT(box->GetXBorderMin(), 0);
}

TEST_F(RegimesTest, ArrowKeysAccelerateAndAReleaseSlowsThemDown)
{
  TMarkersBox* mb = box->MarkersBox;
  box->MarkerAccelDelay = 3;
  box->MarkerMoveSpeedLo = 0.1;
  box->MarkerMoveSpeedHi = 10;
  const long slow = static_cast<long>(mb->PositionsInPixels(0.1));
  const long fast = static_cast<long>(mb->PositionsInPixels(10));
  // If both speeds truncated to the same step, the acceleration could not be seen.
  ASSERT_GT(fast, slow);
  auto key = [&](UINT message, WPARAM vk) {
    MSG msg{};
    msg.message = message;
    msg.wParam = vk;
    bool handled = false;
    box->ProcessMessage(msg, handled);
    return handled;
  };
  std::vector<long> steps;
  for (int i = 0; i < 6; ++i) {
    const long before = At(3);
    EXPECT_TRUE(key(WM_KEYDOWN, VK_RIGHT));
    steps.push_back(At(3) - before);
  }
  // With a delay of 3 the first press and three repeats are slow, and the fifth press is the first
  // fast one.
  EXPECT_EQ(steps, (std::vector<long>{slow, slow, slow, slow, fast, fast}));
  // The release restarts the count, so the next press is slow again although it moves another
  // marker.
  key(WM_KEYUP, VK_RIGHT);
  const long before = At(1);
  EXPECT_TRUE(key(WM_KEYDOWN, VK_UP));  // up moves marker 1 to larger positions
  EXPECT_EQ(At(1) - before, slow);
  EXPECT_FALSE(key(WM_KEYDOWN, 'A'));
}

// Holds the given keys in the thread's key state for one scope.
class HeldKeys {
public:
  explicit HeldKeys(std::initializer_list<int> keys)
  {
    BYTE state[256] = {};
    for (int vk : keys)
      state[vk] = 0x80;
    // The high bit of an entry marks its key as down. The call replaces the whole table, so keys
    // not listed count as released.
    SetKeyboardState(state);
  }
  // Clears every key instead of restoring the earlier state, so an inner scope would also release
  // the keys of an outer one.
  ~HeldKeys()
  {
    BYTE state[256] = {};
    SetKeyboardState(state);
  }
};

// Hands the message straight to the box without the queue and returns whether the box claimed it.
bool Key(TRefBox* box, UINT message, WPARAM vk)
{
  MSG msg{};
  msg.message = message;
  msg.wParam = vk;
  bool handled = false;
  box->ProcessMessage(msg, handled);
  return handled;
}

// Which markers an arrow moves, and how far, under each modifier: the first
// matching column of locked, Shift, Ctrl, Alt and none wins.
TEST_F(RegimesTest, ModifiersChooseWhatAnArrowMoves)
{
  box->SetRegime(rgDamping);
  TMarkersBox* mb = box->MarkersBox;
  box->MarkerAccelDelay = 100;  // every press a slow step
  const long s = static_cast<long>(mb->PositionsInPixels(box->MarkerMoveSpeedLo));
  // A step of 0 would make every expected movement 0 and the table would prove nothing.
  ASSERT_GE(s, 1);
  struct Case {
    const char* name;
    std::initializer_list<int> held;
    bool locked;
    WPARAM key;
    std::array<long, 5> moved;  // in steps, per marker
  };
  const Case cases[] = {
      {"Left", {}, false, VK_LEFT, {0, -1, 0, 0, 0}},
      {"Right", {}, false, VK_RIGHT, {0, 0, 0, 1, 0}},
      {"Up", {}, false, VK_UP, {0, 1, 0, 0, 0}},
      {"Down", {}, false, VK_DOWN, {0, 0, 0, -1, 0}},
      {"Shift+Left", {VK_SHIFT}, false, VK_LEFT, {-1, 0, 0, 0, 0}},
      {"Shift+Right", {VK_SHIFT}, false, VK_RIGHT, {0, 0, 0, 0, 1}},
      {"Shift+Up", {VK_SHIFT}, false, VK_UP, {1, 0, 0, 0, 0}},
      {"Shift+Down", {VK_SHIFT}, false, VK_DOWN, {0, 0, 0, 0, -1}},
      {"Ctrl+Left", {VK_CONTROL}, false, VK_LEFT, {0, 0, -1, 0, 0}},
      {"Ctrl+Right", {VK_CONTROL}, false, VK_RIGHT, {0, 0, 1, 0, 0}},
      {"Ctrl+Up", {VK_CONTROL}, false, VK_UP, {1, 1, 1, 1, 1}},
      {"Ctrl+Down", {VK_CONTROL}, false, VK_DOWN, {-1, -1, -1, -1, -1}},
      {"Shift+Ctrl+Left", {VK_SHIFT, VK_CONTROL}, false, VK_LEFT, {-1, 0, 0, 0, 0}},
      {"locked Left", {}, true, VK_LEFT, {-1, -1, -1, -1, -1}},
      {"locked Shift+Right", {VK_SHIFT}, true, VK_RIGHT, {1, 1, 1, 1, 1}},
  };
  // Each round starts from 1000, 3000, 5000, 7000 and 9000. A row's entries are multiplied by the
  // slow step, so -1 for marker 1 means it ends one step below 3000.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Far apart, so that no step meets the spacing rule.
    for (int i = 4; i >= 0; --i)
      mb->SetMarkerPosition(i, 1000 + 2000 * i, false);
    if (c.locked)
      mb->LockMarkers();
    std::array<long, 5> before{};
    for (int i = 0; i < 5; ++i)
      before[static_cast<size_t>(i)] = At(i);
    {
      HeldKeys held(c.held);
      EXPECT_TRUE(Key(box, WM_KEYDOWN, c.key));
    }
    Key(box, WM_KEYUP, c.key);
    // The next round has to place its markers one by one, which needs the lock off.
    mb->UnlockMarkers();
    for (int i = 0; i < 5; ++i)
      EXPECT_EQ(At(i) - before[static_cast<size_t>(i)], c.moved[static_cast<size_t>(i)] * s) << "marker " << i;
  }
}

// Alt with an arrow scrolls by a page, a quarter of the visible range in
// scroll bar units, and moves no marker.
TEST_F(RegimesTest, AltArrowsScrollByAQuarterOfTheView)
{
  // Zooming in on both axes and centring leaves room to scroll in all four directions.
  box->Zoom(zcInLarge, zcInLarge);
  box->SetViewCenter(0.5, 0.5);
  const long width = box->GetXBorderMax() - box->GetXBorderMin();
  const TScrollBar* hbar = box->HorzScrollBar;
  const TScrollBar* vbar = box->VertScrollBar;
  // For example, a view of 4000 positions over data of 10000 and a bar range of 1000 gives 4000 *
  // 0.25 * 1000 / 10000 = 100 bar units.
  const int hpage = static_cast<int>(width * 0.25 * (hbar->Max() - hbar->Min()) /
                                     static_cast<double>(box->GetXValueMax() - box->GetXValueMin()));
  const int vpage =
      static_cast<int>((box->GetYBorderMax() - box->GetYBorderMin()) * 0.25 * (vbar->Max() - vbar->Min()) /
                       static_cast<double>(box->GetYValueMax() - box->GetYValueMin()));
  // A page of 1 unit could not be told from the smallest possible scroll.
  ASSERT_GT(hpage, 1);
  ASSERT_GT(vpage, 1);
  const int h0 = hbar->Position(), v0 = vbar->Position();
  const long xMin = box->GetXBorderMin();
  const long m1 = At(1), m3 = At(3);
  // Windows reports keys pressed with Alt as WM_SYSKEYDOWN; the key state has to show Alt as well
  // and stays held to the end of the test.
  HeldKeys held({VK_MENU});
  EXPECT_TRUE(Key(box, WM_SYSKEYDOWN, VK_RIGHT));
  EXPECT_EQ(hbar->Position(), h0 + hpage);
  EXPECT_GT(box->GetXBorderMin(), xMin);
  // The same width before and after shows a scroll, not a zoom.
  EXPECT_EQ(box->GetXBorderMax() - box->GetXBorderMin(), width);
  EXPECT_TRUE(Key(box, WM_SYSKEYDOWN, VK_LEFT));
  EXPECT_EQ(hbar->Position(), h0);
  EXPECT_EQ(box->GetXBorderMin(), xMin);
  EXPECT_TRUE(Key(box, WM_SYSKEYDOWN, VK_DOWN));
  EXPECT_EQ(vbar->Position(), v0 + vpage);
  EXPECT_TRUE(Key(box, WM_SYSKEYDOWN, VK_UP));
  EXPECT_EQ(vbar->Position(), v0);
  EXPECT_EQ(At(1), m1);
  EXPECT_EQ(At(3), m3);
}

// With AutoMarkerJamp a marker outside the view comes to the view's edge
// instead of stepping from where it is.
TEST_F(RegimesTest, AMarkerOutsideTheViewJumpsToItsEdge)
{
  box->Zoom(zcInLarge, zcNone);
  box->SetViewCenter(0.5, 0.5);
  const long xMin = box->GetXBorderMin(), xMax = box->GetXBorderMax();
  TMarkersBox* mb = box->MarkersBox;
  box->MarkerAccelDelay = 100;
  const long s = static_cast<long>(mb->PositionsInPixels(box->MarkerMoveSpeedLo));
  struct Case {
    bool jump;
    int marker;
    long from;
    WPARAM key;
    long expected;
  };
  // The jump needs a key that points towards the view: from xMax + 700, Left lands exactly on
  // xMax, while without the jump it only reaches xMax + 700 - s.
  const Case cases[] = {
      {true, 1, xMax + 700, VK_LEFT, xMax},
      {true, 3, xMin - 700, VK_RIGHT, xMin},
      {true, 1, xMin - 700, VK_UP, xMin},
      {true, 3, xMax + 700, VK_DOWN, xMax},
      // Moving away from the view still steps.
      {true, 1, xMin - 700, VK_LEFT, xMin - 700 - s},
      {false, 1, xMax + 700, VK_LEFT, xMax + 700 - s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "marker " << c.marker << " from " << c.from << " jump " << c.jump);
    box->AutoMarkerJamp = c.jump;
    // Both markers far apart so the spacing rule does not interfere.
    mb->SetMarkerPosition(1, 10, false);
    mb->SetMarkerPosition(3, 9990, false);
    mb->SetMarkerPosition(c.marker, c.from, false);
    EXPECT_TRUE(Key(box, WM_KEYDOWN, c.key));
    Key(box, WM_KEYUP, c.key);
    EXPECT_EQ(At(c.marker), c.expected);
  }
}

// A right tap in the damping regime lays out all five markers around it.
TEST_F(RegimesTest, ARightTapInDampingLaysOutFiveMarkers)
{
  box->ExtRegime = erTouchScr;
  box->SetRegime(rgDamping);
  TMarkersBox* mb = box->MarkersBox;
  // The layout gives each marker its own place, so it has to work even when the markers are locked
  // together.
  mb->LockMarkers();
  box->DoMouseDown(mb, mbRight, TShiftState(), 300, 100);
  box->DoMouseUp(mb, mbRight, TShiftState(), 300, 100);
  // Seen from the tap at column 300 the markers lie at -180, -10, 0, +30 and +160 pixels.
  const int columns[5] = {120, 290, 300, 330, 460};
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(At(i), static_cast<long>(mb->PixelToPosition(columns[i]))) << "marker " << i;
  EXPECT_TRUE(mb->IsLocked());  // the lock comes back
}

TEST_F(RegimesTest, GridMarkSettingsAreStoredWithoutARepaint)
{
  int paints = 0;
  box->OnPaint = [&](TObject*) { ++paints; };
  // Paints still pending from the setup are flushed first, then the counter starts at 0.
  Pump();
  UpdateWindow(box->Handle());
  paints = 0;
  box->SetGridMarksScaleX(2.5);
  box->SetGridMarksScaleY(0.5);
  box->SetGridMarksOffsetX(-3);
  box->SetGridMarksOffsetY(7);
  box->SetGridMarks(true);
  Pump();
  // UpdateWindow paints at once if anything was invalidated, so a setter that asked for a repaint
  // would be counted here.
  UpdateWindow(box->Handle());
  EXPECT_EQ(paints, 0);
  EXPECT_EQ(box->GetGridMarksScaleX(), 2.5);
  EXPECT_EQ(box->GetGridMarksScaleY(), 0.5);
  EXPECT_EQ(box->GetGridMarksOffsetX(), -3);
  EXPECT_EQ(box->GetGridMarksOffsetY(), 7);
  EXPECT_TRUE(box->GetGridMarks());
  box->MarkersBox->Invalidate();  // the counter does see a repaint
  UpdateWindow(box->Handle());
  EXPECT_GT(paints, 0);
}

TEST_F(RegimesTest, TheHookGoesWithTheBox)
{
  box->Activate(true);
  EXPECT_TRUE(static_cast<bool>(Application->OnMessage));
  box->Activate(false);
  EXPECT_FALSE(static_cast<bool>(Application->OnMessage));
  box->Activate(true);
  // The box is deleted while active; a hook left behind would call into a destroyed object.
  delete box;
  box = nullptr;
  EXPECT_FALSE(static_cast<bool>(Application->OnMessage));
}

}  // namespace
