// The event bar's icons, highlight and clicks, and the rubber band: frames
// that erase themselves, bands too small to zoom, clamping.
#include <gtest/gtest.h>

#include "Eventbar/TRefEventBar.h"
#include "Mrkrsbox/TMarkersBox.h"
#include "Rband/TRubberBand.h"
#include "TraceViewFixture.h"

using traceview_test::HostedTest;
using traceview_test::WindowPixels;

namespace {

// Checks a strip of event icons and a rubber band by comparing pictures of a real window pixel by
// pixel. The fixture paints a striped background into a box, lets the bar draw over it, gives the
// bar four marks and shows the form last, so painting finds everything in place. Tests then change
// the selection, visible range or mouse state and read the picture back through Shot. A picture
// equal to an earlier one proves that a highlight or frame was erased without trace.
class EventBarTest : public HostedTest {
protected:
  static constexpr int W = 400;
  static constexpr int H = 200;

  void SetUp() override
  {
    HostedTest::SetUp();
    box = new TMarkersBox(form.get(), 0);
    box->SetParent(form.get());
    box->SetBounds(0, 0, W, H);
    box->SetColor(clSilver);
    box->OnPaint = [this](TObject*) {
      TCanvas* c = box->Canvas();
      for (int x = 0; x < W; x += 8) {
        // Neighbouring 8-pixel stripes differ in colour, so a frame restored with the wrong pixels
        // shows up in a comparison; one flat colour could hide it.
        c->Brush()->SetColor(static_cast<TColor>(RGB(x / 2, 200 - x / 3, (x * 5) & 0xFF)));
        c->FillRect(Rect(x, 0, x + 8, H));
      }
      bar.Paint();
    };
    box->SetReadyForDrawing();
    images = new TImageList(form.get());
    images->SetWidth(16);
    images->SetHeight(16);
    TBitmap icon;
    icon.SetSize(16, 16);
    icon.Canvas()->Brush()->SetColor(clBlue);
    icon.Canvas()->FillRect(Rect(0, 0, 16, 16));
    images->Add(&icon, nullptr);
    bar.Box = box;
    bar.ImageList = images;
    bar.Visible = true;
    bar.SetVisiblePos(0, 1000);
    // With 0 to 1000 shown across 400 pixels, these positions fall on columns 40, 120, 200 and
    // 280, far enough apart that 16-pixel icons never touch.
    for (int p : {100, 300, 500, 700}) {
      auto mark = std::make_unique<TRefEventMark>();
      mark->Position = p;
      bar.AddMark(std::move(mark));
    }
    ShowForm();
  }
  // Pixels come row by row, so the one at x, y is at index y * W + x.
  std::vector<COLORREF> Shot() { return WindowPixels(form->Handle(), TRect(0, 0, W, H)); }

  TMarkersBox* box = nullptr;
  TImageList* images = nullptr;
  TRefEventBar bar;
};

TEST_F(EventBarTest, IconRectanglesStandOnTheBottomEdge)
{
  struct Case {
    TRefEventMarkAlign align;
    int height, lift;
    TRect want;
  };
  // Position 500 is column 200.
  const Case cases[] = {
      {emaLeft, 16, 0, TRect(200, H - 16, 216, H)},     {emaLeft, 16, 8, TRect(200, H - 16, 216, H)},
      {emaLeft, 32, 8, TRect(200, H - 24, 216, H - 8)}, {emaRight, 16, 0, TRect(184, H - 16, 200, H)},
      {emaCenter, 16, 0, TRect(192, H - 16, 208, H)},
  };
  // The mark's column 200 is the icon's left edge, right edge or middle (200 - 8 = 192). A lift of
  // 8 raises the icon in a strip 32 high, but not in one of 16, which the icon already fills.
  for (const Case& c : cases) {
    bar.MarkAlign = c.align;
    bar.Height = c.height;
    bar.GetMark(2)->Lift = c.lift;
    const TRect r = bar.GetEventMarkRect(2);
    EXPECT_EQ(r, c.want) << c.align << " " << c.height << " " << c.lift;
  }
  EXPECT_EQ(bar.GetEventMarkRect(9), TRect(0, 0, 0, 0));
  // 250 * 400 / 1000 = 100, and back again 100 * 1000 / 400 = 250.
  EXPECT_EQ(bar.PosToPix(250), 100);
  EXPECT_EQ(bar.PixToPos(100), 250);
  // Both ends equal leave no width to scale by; a column must still come back.
  bar.SetVisiblePos(5, 5);
  EXPECT_EQ(bar.PosToPix(250), 1);
}

TEST_F(EventBarTest, HighlightsOfLinkedMarksComeAndGoTogether)
{
  const std::vector<COLORREF> bare = Shot();
  bar.GetMark(0)->LinkedMark = 3;
  bar.SetActiveMark(0);
  EXPECT_EQ(bar.GetActiveMark(), 0);
  const std::vector<COLORREF> framed = Shot();
  EXPECT_NE(framed, bare);
  const TRect linked = bar.GetEventMarkRect(3);
  // The corner of mark 3's icon has changed although only mark 0 was selected, so the link alone
  // drew this frame.
  EXPECT_NE(framed[static_cast<size_t>(linked.Top * W + linked.Left)],
            bare[static_cast<size_t>(linked.Top * W + linked.Left)]);
  bar.SetActiveMark(1);
  bar.SetActiveMark(-1);
  EXPECT_EQ(bar.GetActiveMark(), -1);
  EXPECT_EQ(Shot(), bare);
  // Indexes past the end are ignored.
  bar.SetActiveMark(4);
  EXPECT_EQ(bar.GetActiveMark(), -1);
}

TEST_F(EventBarTest, TheSelectionHandlerDecides)
{
  const std::vector<COLORREF> bare = Shot();
  std::vector<int> asked;
  // Refuses mark 1, redirects 2 to 3 and fails on 0, after allowing it.
  bar.OnEventMarkSelected = [&](int mark, bool& canDraw) {
    asked.push_back(mark);
    canDraw = mark != 1;
    // A nested selection only replaces the pending mark.
    if (mark == 2)
      bar.SetActiveMark(3);
    if (mark == 0)
      throw std::runtime_error("handler failed");
  };
  bar.SetActiveMark(1);
  EXPECT_EQ(bar.GetActiveMark(), -1);
  EXPECT_EQ(Shot(), bare);
  bar.SetActiveMark(2);
  EXPECT_EQ(bar.GetActiveMark(), 3);
  bar.SetActiveMark(0);  // the failure is swallowed and selection still works
  bar.SetActiveMark(2);
  EXPECT_EQ(bar.GetActiveMark(), 3);
  // The nested 3 is missing because the handler isn't asked again for a replacement. The last 2
  // shows that the exception didn't leave the bar stuck in an unfinished selection.
  EXPECT_EQ(asked, (std::vector<int>{1, 2, 0, 2}));
  bar.ClearEventList();
  EXPECT_EQ(bar.GetActiveMark(), -1);
  EXPECT_EQ(bar.GetMarksCount(), 0);
}

// Each bar keeps its own selection in progress: a handler of one bar that
// selects on another (the linked views of two traces) selects there and
// leaves its own choice alone.
TEST_F(EventBarTest, ASelectionOnAnotherBarFromTheHandlerIsItsOwn)
{
  // This bar has no box or image list, so selecting must work without anything to draw on.
  TRefEventBar other;
  for (int p : {100, 300}) {
    auto mark = std::make_unique<TRefEventMark>();
    mark->Position = p;
    other.AddMark(std::move(mark));
  }
  std::vector<int> otherAsked;
  other.OnEventMarkSelected = [&](int mark, bool&) { otherAsked.push_back(mark); };
  bar.OnEventMarkSelected = [&](int mark, bool&) {
    if (mark == 2)
      other.SetActiveMark(1);
  };
  bar.SetActiveMark(2);
  EXPECT_EQ(bar.GetActiveMark(), 2);
  EXPECT_EQ(other.GetActiveMark(), 1);
  EXPECT_EQ(otherAsked, (std::vector<int>{1}));
}

TEST_F(EventBarTest, ClicksCountOnTheIconsOfTheStripOnly)
{
  const TRect r = bar.GetEventMarkRect(1);
  EXPECT_FALSE(bar.DoMouseDown(mbLeft, r.Left + 2, H - 17));
  // The next icon starts 64 pixels after this one ends, so 30 pixels on is bare strip.
  EXPECT_FALSE(bar.DoMouseDown(mbLeft, r.Right + 30, H - 4));
  EXPECT_TRUE(bar.DoMouseDown(mbRight, r.Left, r.Top));
  EXPECT_EQ(bar.GetActiveMark(), 1);
  bar.Visible = false;
  EXPECT_FALSE(bar.DoMouseDown(mbLeft, r.Left, r.Top));
}

TEST_F(EventBarTest, MarksOutsideTheViewDrawNoIcon)
{
  bar.SetVisiblePos(0, 400);  // 500 and 700 lie beyond the right edge
  box->Invalidate();
  traceview_test::Pump();
  UpdateWindow(form->Handle());
  const std::vector<COLORREF> shot = Shot();
  auto blue = [&](const TRect& r) {
    // The column check must come first: a Left of W or more would index into another row. COLORREF
    // keeps blue in the high byte, hence 0xFF0000.
    return r.Left >= 0 && r.Left < W && shot[static_cast<size_t>((r.Top + 2) * W + r.Left + 2)] == 0xFF0000u;
  };
  EXPECT_TRUE(blue(bar.GetEventMarkRect(0)));
  EXPECT_TRUE(blue(bar.GetEventMarkRect(1)));
  EXPECT_FALSE(blue(bar.GetEventMarkRect(2)));
}

TEST_F(EventBarTest, RubberBandLeavesNoFrameAndZoomsOnlyWhenLargeEnough)
{
  TRubberBand band(box, box->Canvas());
  std::vector<std::array<int, 4>> zooms;
  band.OnZoomRect = [&](int x1, int x2, int y1, int y2) { zooms.push_back({x1, x2, y1, y2}); };
  const std::vector<COLORREF> bare = Shot();
  struct Case {
    std::vector<std::pair<int, int>> path;  // press, moves, release
    bool zooms;
  };
  const Case cases[] = {
      {{{50, 50}, {80, 90}, {120, 140}, {100, 120}}, true},
      {{{50, 50}, {60, 150}, {54, 150}}, false},       // 4 pixels wide
      {{{300, 100}, {900, 900}, {2000, 2000}}, true},  // clamped to the client area
      {{{200, 150}, {150, 80}, {100, 20}}, true},      // dragged back and up
  };
  for (const Case& c : cases) {
    // The first point presses, the last releases and those between move.
    for (size_t i = 0; i < c.path.size(); ++i) {
      auto [x, y] = c.path[i];
      if (i == 0)
        band.MouseDown(mbLeft, TShiftState(), x, y);
      else if (i + 1 < c.path.size())
        band.MouseMove(TShiftState(), x, y);
      else
        band.MouseUp(mbLeft, TShiftState(), x, y);
      if (i == 1) {
        EXPECT_NE(Shot(), bare);
      }
    }
    EXPECT_FALSE(band.IsActive());
    EXPECT_EQ(Shot(), bare);
  }
  // The narrow drag adds no entry, so zooms[1] belongs to the third case.
  ASSERT_EQ(zooms.size(), 3u);
  EXPECT_EQ(zooms[0], (std::array<int, 4>{50, 100, 50, 120}));
  EXPECT_EQ(zooms[1], (std::array<int, 4>{300, W, 100, H}));
  // Corners keep the order of the drag, press first, so a backward drag gives x1 greater than x2.
  EXPECT_EQ(zooms[2], (std::array<int, 4>{200, 100, 150, 20}));
  // Thick bands erase as well; a disabled band does nothing.
  band.Thickness = 3;
  band.MouseDown(mbLeft, TShiftState(), 10, 10);
  band.MouseMove(TShiftState(), 90, 90);
  band.MouseUp(mbLeft, TShiftState(), 90, 90);
  EXPECT_EQ(Shot(), bare);
  band.Enabled = false;
  band.MouseDown(mbLeft, TShiftState(), 10, 10);
  EXPECT_FALSE(band.IsActive());
}

}  // namespace
