// Panels, paint boxes, images and splitters on a shown form: painting read
// back from the window, XOR drawing that erases itself, the panel's inner
// area, picture placement, and splitter drags through injected input.
#include <gtest/gtest.h>

#include "vcl_control_fixture.h"
#include "vcl_print.h"

#include <chrono>
#include <thread>
#include <vector>

#include "vcl/ExtCtrls.h"
#include "vcl/Graphics.h"

using namespace vcl;
using vcltest::FormTest;
using vcltest::PixelAt;
using vcltest::Pump;

namespace {

class ExtCtrlsTest : public FormTest {};

// Reads the client pixels row by row, leaving out the right and bottom edge of r. A point sits at
// (y - Top) * width + (x - Left): for the area 10, 10, 130, 90 the form's point 40, 15 is entry 5
// * 120 + 30. Outside the visible window GetPixel returns CLR_INVALID, which the mask turns into
// white.
std::vector<COLORREF> Pixels(HWND hwnd, const TRect& r)
{
  std::vector<COLORREF> out;
  HDC dc = GetDC(hwnd);
  for (int y = r.Top; y < r.Bottom; ++y)
    for (int x = r.Left; x < r.Right; ++x)
      out.push_back(GetPixel(dc, x, y) & 0xFFFFFF);
  ReleaseDC(hwnd, dc);
  return out;
}

}  // namespace

TEST_F(ExtCtrlsTest, PaintBoxPaintsThroughOnPaintAtItsPlace)
{
  // The form is the box's owner and frees it, so the controls made in these tests are not deleted
  // by hand.
  auto* box = new TPaintBox(form.get());
  box->SetParent(form.get());
  box->SetBounds(20, 30, 60, 40);
  box->SetColor(clYellow);
  int paints = 0;
  box->OnPaint = [&](TObject* sender) {
    EXPECT_EQ(sender, box);
    ++paints;
    // The brush comes with the paint box's colour; origin at its corner.
    EXPECT_EQ(box->Canvas()->Brush()->Color(), clYellow);
    box->Canvas()->FillRect(Rect(0, 0, 60, 40));
    box->Canvas()->Brush()->SetColor(clRed);
    box->Canvas()->FillRect(Rect(0, 0, 10, 10));
  };
  ShowForm();
  EXPECT_GT(paints, 0);
  HWND h = form->Handle();
  // The box starts at 20, 30, so its red corner covers columns 20 to 29 and rows 30 to 39. The
  // last pixel of the box is 79, 69, that is 20 + 60 - 1 and 30 + 40 - 1.
  EXPECT_EQ(PixelAt(h, 20, 30), static_cast<COLORREF>(clRed));
  EXPECT_EQ(PixelAt(h, 29, 39), static_cast<COLORREF>(clRed));
  EXPECT_EQ(PixelAt(h, 30, 40), static_cast<COLORREF>(clYellow));
  EXPECT_EQ(PixelAt(h, 79, 69), static_cast<COLORREF>(clYellow));
  // Clipped to the box.
  EXPECT_NE(PixelAt(h, 80, 70), static_cast<COLORREF>(clYellow));
  EXPECT_NE(PixelAt(h, 19, 29), static_cast<COLORREF>(clRed));

  // Without a colour of its own it paints in its parent's.
  form->SetColor(clTeal);
  auto* plain = new TPaintBox(form.get());
  plain->SetParent(form.get());
  plain->SetBounds(100, 30, 20, 20);
  TColor brush = clNone;
  plain->OnPaint = [&](TObject*) { brush = plain->Canvas()->Brush()->Color(); };
  Pump();
  UpdateWindow(h);
  EXPECT_EQ(brush, clTeal);
}

TEST_F(ExtCtrlsTest, XorMarkersDrawnTwiceOnAPaintBoxRestoreThePixels)
{
  auto* box = new TPaintBox(form.get());
  box->SetParent(form.get());
  box->SetBounds(10, 10, 120, 80);
  // Fifteen stripes 8 pixels wide give the marker many different colours to restore. x stays at
  // 112 or below, so x * 2 fits in a byte.
  box->OnPaint = [&](TObject*) {
    TCanvas* c = box->Canvas();
    for (int x = 0; x < 120; x += 8) {
      c->Brush()->SetColor(static_cast<TColor>(RGB(x * 2, 255 - x * 2, (x * 7) & 0xFF)));
      c->FillRect(Rect(x, 0, x + 8, 80));
    }
  };
  ShowForm();
  HWND h = form->Handle();
  const TRect area(10, 10, 130, 90);
  const std::vector<COLORREF> before = Pixels(h, area);
  for (TPenMode mode : {pmXor, pmNotXor}) {
    SCOPED_TRACE(mode);
    TCanvas* c = box->Canvas();
    // Draws straight on the canvas, outside OnPaint. The second call repeats the same operations
    // on the same pixels and each XOR cancels its twin, so overlaps of the lines and the rectangle
    // are undone as well. A repaint between the two calls would break this.
    auto marker = [&] {
      c->Pen()->SetMode(mode);
      // Both invert what lies beneath: XOR with white, NOT-XOR with black.
      c->Pen()->SetColor(mode == pmXor ? clWhite : clBlack);
      c->Pen()->SetWidth(2);
      c->MoveTo(30, 0);
      c->LineTo(30, 80);
      c->MoveTo(0, 40);
      c->LineTo(120, 40);
      c->Rectangle(50, 20, 90, 60);
    };
    marker();
    const std::vector<COLORREF> drawn = Pixels(h, area);
    EXPECT_NE(drawn, before);
    // The marker lands at the box's place: column 30 of the box is column
    // 40 of the form.
    EXPECT_NE(PixelAt(h, 40, 15), before[static_cast<size_t>(5 * 120 + 30)]);
    marker();
    EXPECT_EQ(Pixels(h, area), before);
    c->Pen()->SetMode(pmCopy);
    c->Pen()->SetWidth(1);
  }
}

TEST_F(ExtCtrlsTest, BevelsDrawTheirEdgesInShadowAndHighlight)
{
  form->SetColor(clSilver);
  // Each bevel is 40 by 30 pixels with its top at row 10, and starts 50 columns after the one
  // before. The first therefore covers columns 10 to 49 and rows 10 to 39, which is where the
  // probes below get their edge coordinates.
  auto make = [&](TBevelShape shape, TBevelStyle style, int left) {
    auto* b = new TBevel(form.get());
    b->SetParent(form.get());
    b->SetBounds(left, 10, 40, 30);
    b->SetShape(shape);
    b->SetStyle(style);
    return b;
  };
  make(bsBox, bsLowered, 10);
  make(bsBox, bsRaised, 60);
  make(bsFrame, bsLowered, 110);
  make(bsTopLine, bsLowered, 160);
  make(bsRightLine, bsRaised, 210);
  make(bsSpacer, bsLowered, 260);
  ShowForm();
  HWND h = form->Handle();
  const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT), dark = GetSysColor(COLOR_BTNSHADOW);
  const COLORREF face = static_cast<COLORREF>(ColorToRGB(clSilver));
  // A frame is two nested one-pixel boxes of opposite shading, so its outer and inner pixels are
  // probed apart. At the lowered box's bottom-left corner the left edge wins, so 10, 39 is dark.
  struct Probe {
    const char* what;
    int x, y;
    COLORREF colour;
  };
  const Probe probes[] = {
      {"lowered box: top", 30, 10, dark},         {"lowered box: left", 10, 25, dark},
      {"lowered box: bottom", 30, 39, light},     {"lowered box: right", 49, 25, light},
      {"lowered box: bottom-left", 10, 39, dark}, {"lowered box: inside", 30, 25, face},
      {"raised box: top", 80, 10, light},         {"raised box: right", 99, 25, dark},
      {"frame: outer top", 130, 10, dark},        {"frame: inner top", 130, 11, light},
      {"frame: outer right", 149, 25, light},     {"frame: inner right", 148, 25, dark},
      {"top line: upper", 180, 10, dark},         {"top line: lower", 180, 11, light},
      {"top line: below", 180, 12, face},         {"right line: inner", 248, 20, light},
      {"right line: outer", 249, 20, dark},       {"spacer", 270, 10, face},
  };
  for (const auto& p : probes)
    EXPECT_EQ(PixelAt(h, p.x, p.y), p.colour) << p.what;
}

TEST_F(ExtCtrlsTest, PanelBevelsAndBorderHoldTheAlignedChildInside)
{
  auto* panel = new TPanel(form.get());
  panel->SetParent(form.get());
  panel->SetBounds(10, 10, 200, 120);
  panel->SetBevelOuter(bvRaised);
  panel->SetBevelInner(bvLowered);
  panel->SetBevelWidth(2);
  panel->SetBorderWidth(3);
  panel->SetColor(clSilver);
  panel->SetCaption(u"");
  auto* inner = new TPanel(form.get());
  inner->SetParent(panel);
  inner->SetAlign(alClient);
  inner->SetBevelOuter(bvNone);
  inner->SetColor(clAqua);
  ShowForm();
  // 2 (outer) + 3 (border) + 2 (inner) pixels on every side.
  EXPECT_EQ(inner->BoundsRect(), TRect(7, 7, 193, 113));
  HWND h = panel->Handle();
  const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT), dark = GetSysColor(COLOR_BTNSHADOW);
  // From the left the outer bevel takes columns 0 and 1, the border 2 to 4 and the inner bevel 5
  // and 6. The right side mirrors this, with the inner bevel at 193 and 194.
  EXPECT_EQ(PixelAt(h, 0, 50), light);  // outer raised: light top-left
  EXPECT_EQ(PixelAt(h, 1, 50), light);
  EXPECT_EQ(PixelAt(h, 199, 50), dark);  // dark bottom-right
  EXPECT_EQ(PixelAt(h, 100, 118), dark);
  EXPECT_EQ(PixelAt(h, 3, 50), static_cast<COLORREF>(clSilver));  // border
  EXPECT_EQ(PixelAt(h, 5, 50), dark);                             // inner lowered: dark top-left
  EXPECT_EQ(PixelAt(h, 194, 50), light);
  EXPECT_EQ(PixelAt(inner->Handle(), 20, 20), static_cast<COLORREF>(clAqua));

  // Dropping the inner bevel leaves 2 + 3 = 5 pixels on a side. The panel's own size is unchanged,
  // so the setter itself must bring about the new layout of the child.
  panel->SetBevelInner(bvNone);
  Pump();
  EXPECT_EQ(inner->BoundsRect(), TRect(5, 5, 195, 115));

  // A wider panel draws its right edge at the new place.
  panel->SetWidth(250);
  Pump();
  UpdateWindow(h);
  EXPECT_EQ(PixelAt(h, 249, 50), dark);
  // Row 3 is in the border strip above the child, so the panel's own silver must show where column
  // 199 was dark.
  EXPECT_EQ(PixelAt(h, 199, 3), static_cast<COLORREF>(clSilver));  // the old edge is gone
  EXPECT_EQ(inner->Width(), 240);
}

TEST_F(ExtCtrlsTest, PanelCaptionIsDrawnWhereAlignmentPutsIt)
{
  auto* panel = new TPanel(form.get());
  panel->SetParent(form.get());
  panel->SetBounds(10, 10, 200, 40);
  panel->SetColor(clWhite);
  panel->Font()->SetColor(clBlack);
  panel->SetCaption(u"MMMM");
  struct Case {
    TAlignment alignment;
    int from, to;  // the columns where ink must be
  } cases[] = {{taLeftJustify, 2, 60}, {taCenter, 70, 130}, {taRightJustify, 140, 198}};
  ShowForm();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alignment);
    panel->SetAlignment(c.alignment);
    UpdateWindow(panel->Handle());
    Pump();
    const std::vector<COLORREF> shown = Pixels(panel->Handle(), TRect(0, 0, 200, 40));
    // Looks for pure black, the font colour. Rows 5 to 34 keep clear of the panel's top and bottom
    // edges, and the 200 in the index is the width of the area read.
    auto inkIn = [&](int from, int to) {
      for (int x = from; x < to; ++x)
        for (int y = 5; y < 35; ++y)
          if (shown[static_cast<size_t>(y * 200 + x)] == 0)
            return true;
      return false;
    };
    EXPECT_TRUE(inkIn(c.from, c.to));
    for (const Case& other : cases) {
      if (other.alignment != c.alignment) {
        // The other ranges lose 4 columns at both ends, so ink just over a border does not count
        // as misplaced.
        EXPECT_FALSE(inkIn(other.from + 4, other.to - 4)) << other.alignment;
      }
    }
  }
}

TEST_F(ExtCtrlsTest, ImageCanvasMakesABitmapOfTheControlsSize)
{
  auto* image = new TImage(form.get());
  image->SetParent(form.get());
  image->SetBounds(0, 0, 50, 30);
  EXPECT_EQ(image->Picture()->Graphic(), nullptr);
  // Asking for the canvas has a side effect: with no graphic set, it creates a bitmap of the
  // control's size, 50 by 30, as the picture to draw into.
  TCanvas* c = image->Canvas();
  ASSERT_NE(image->Picture()->Graphic(), nullptr);
  EXPECT_EQ(image->Picture()->Width(), 50);
  EXPECT_EQ(image->Picture()->Height(), 30);
  c->Brush()->SetColor(clBlue);
  c->FillRect(Rect(0, 0, 50, 30));
  EXPECT_EQ(image->Picture()->Bitmap()->Canvas()->Pixels(10, 10), clBlue);

  // A picture of another kind has no canvas to draw on.
  TPngImage png;
  png.SetWidth(4);
  png.SetHeight(4);
  image->Picture()->SetGraphic(&png);
  EXPECT_THROW(image->Canvas(), EInvalidOperation);
}

TEST_F(ExtCtrlsTest, ImageDestRectFollowsStretchCenterAndProportional)
{
  auto* image = new TImage(form.get());
  image->SetParent(form.get());
  image->SetBounds(0, 0, 100, 50);
  TBitmap bitmap;
  // Proportional takes the smaller of the two scales: 20 by 20 in 100 by 50 gives min(5, 2.5), so
  // 50 by 50, and centring adds (100 - 50) / 2 = 25 on the left. Without stretch it shrinks but
  // does not enlarge: 200 by 50 halves to 100 by 25, while 40 by 10 stays.
  struct Case {
    int w, h;
    bool stretch, center, proportional;
    TRect expected;
  } cases[] = {
      {20, 10, false, false, false, TRect(0, 0, 20, 10)},
      {20, 10, false, true, false, TRect(40, 20, 60, 30)},
      {20, 10, true, false, false, TRect(0, 0, 100, 50)},
      {20, 20, true, false, true, TRect(0, 0, 50, 50)},
      {20, 20, true, true, true, TRect(25, 0, 75, 50)},
      {200, 50, false, false, true, TRect(0, 0, 100, 25)},  // shrinks to fit
      {40, 10, false, false, true, TRect(0, 0, 40, 10)},    // fits: as it is
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " " << c.stretch << c.center << c.proportional);
    bitmap.SetSize(c.w, c.h);
    image->Picture()->SetGraphic(&bitmap);
    image->SetStretch(c.stretch);
    image->SetCenter(c.center);
    image->SetProportional(c.proportional);
    EXPECT_EQ(image->DestRect(), c.expected);
  }
}

TEST_F(ExtCtrlsTest, ImagePaintsItsPictureOnTheParent)
{
  auto* image = new TImage(form.get());
  image->SetParent(form.get());
  image->SetBounds(30, 20, 40, 40);
  image->SetStretch(true);
  TBitmap bitmap;
  bitmap.SetSize(2, 2);
  // Stretched from 2 by 2 to 40 by 40, each bitmap pixel covers a 20 by 20 block. Red fills
  // columns 30 to 49 and rows 20 to 39 of the form, and the probes keep well away from the seams.
  bitmap.Canvas()->SetPixels(0, 0, clRed);
  bitmap.Canvas()->SetPixels(1, 0, clLime);
  bitmap.Canvas()->SetPixels(0, 1, clBlue);
  bitmap.Canvas()->SetPixels(1, 1, clWhite);
  image->Picture()->SetGraphic(&bitmap);
  ShowForm();
  HWND h = form->Handle();
  EXPECT_EQ(PixelAt(h, 35, 25), static_cast<COLORREF>(clRed));
  EXPECT_EQ(PixelAt(h, 65, 25), static_cast<COLORREF>(clLime));
  EXPECT_EQ(PixelAt(h, 35, 55), static_cast<COLORREF>(clBlue));
  EXPECT_EQ(PixelAt(h, 65, 55), static_cast<COLORREF>(clWhite));
  // Drawing on the image's canvas shows after the next paint.
  image->Canvas()->Brush()->SetColor(clYellow);
  // These are bitmap coordinates, not control ones: 2 by 2 is the whole picture and so fills the
  // image when stretched.
  image->Canvas()->FillRect(Rect(0, 0, 2, 2));
  Pump();
  UpdateWindow(h);
  EXPECT_EQ(PixelAt(h, 50, 40), static_cast<COLORREF>(clYellow));
}

TEST_F(ExtCtrlsTest, AnAnimatedGifStepsThroughItsFramesWhileShown)
{
  TGIFImage gif;
  for (TColor colour : {clRed, clBlue}) {
    TBitmap frame;
    frame.SetSize(8, 8);
    frame.Canvas()->Brush()->SetColor(colour);
    frame.Canvas()->FillRect(Rect(0, 0, 8, 8));
    gif.AddFrame(&frame, 30);
  }
  gif.Animate = true;
  auto* image = new TImage(form.get());
  image->SetParent(form.get());
  image->SetBounds(10, 10, 8, 8);
  image->Picture()->SetGraphic(&gif);
  ShowForm();
  HWND h = form->Handle();
  auto shown = dynamic_cast<TGIFImage*>(image->Picture()->Graphic());
  ASSERT_NE(shown, nullptr);
  // Both colours appear, in turn, as the frames' delays pass.
  auto seen = [&](COLORREF colour) {
    // Polls up to 100 times with 10 ms between tries, since the moment of a frame change is not
    // fixed. Pump lets pending messages run, and UpdateWindow paints at once what has been
    // invalidated.
    for (int i = 0; i < 100; ++i) {
      Pump();
      UpdateWindow(h);
      if (PixelAt(h, 13, 13) == colour)
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  };
  // Blue is the second frame, so seeing it proves a step forward. Red after it proves that the
  // animation has gone round to the first frame.
  EXPECT_TRUE(seen(static_cast<COLORREF>(clBlue)));
  EXPECT_TRUE(seen(static_cast<COLORREF>(clRed)));
  // Stopped: the frame stays.
  shown->Animate = false;
  Pump();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  Pump();
  // The frame is read after a pause and a Pump, so a step already under way when the animation was
  // stopped is over before the comparison starts.
  const int frame = shown->CurrentFrame();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  Pump();
  EXPECT_EQ(shown->CurrentFrame(), frame);
}

namespace {

// A left panel, a splitter and a client panel, as a form lays them out.
struct SplitterForm {
  // Left-aligned controls are ordered by their position, so the splitter's left of 150 puts it
  // behind the panel, at column 100. The client panel takes what remains, from column 104.
  explicit SplitterForm(TPanel* form)
  {
    left = new TPanel(form);
    left->SetParent(form);
    left->SetAlign(alLeft);
    left->SetWidth(100);
    splitter = new TSplitter(form);
    splitter->SetParent(form);
    splitter->SetLeft(150);  // placed after the panel by the layout
    splitter->SetAlign(alLeft);
    splitter->SetWidth(4);
    client = new TPanel(form);
    client->SetParent(form);
    client->SetAlign(alClient);
  }
  TPanel* left;
  TSplitter* splitter;
  TPanel* client;
};

}  // namespace

TEST_F(ExtCtrlsTest, SplitterDragResizesTheControlBeforeIt)
{
  SplitterForm f(form.get());
  int moved = 0;
  f.splitter->OnMoved = [&](TObject* sender) {
    EXPECT_EQ(sender, f.splitter);
    ++moved;
  };
  ShowForm();
  ASSERT_EQ(f.splitter->Left(), 100);
  EXPECT_EQ(f.splitter->Cursor(), crHSplit);
  const int clientWidth = form->ClientWidth();
  POINT start = At(form.get(), 101, 50);
  input.MouseMove(start);
  input.MouseDown();
  Pump();
  input.MouseMove(POINT{start.x + 30, start.y});
  Pump();
  input.MouseMove(POINT{start.x + 60, start.y + 5});
  Pump();
  // rsPattern: the panel keeps its size until the button goes up.
  EXPECT_EQ(f.left->Width(), 100);
  input.MouseUp();
  Pump();
  // The width is 100 + 60 from the last move; the 5 pixels down play no part. The client starts 4
  // columns later, behind the splitter. OnMoved fires once for the drag, not for each move.
  EXPECT_EQ(f.left->Width(), 160);
  EXPECT_EQ(f.splitter->Left(), 160);
  EXPECT_EQ(f.client->Left(), 164);
  EXPECT_EQ(f.client->Width(), clientWidth - 164);
  EXPECT_EQ(moved, 1);
}

TEST_F(ExtCtrlsTest, SplitterKeepsMinSizeOnBothSidesAndSnapsClosed)
{
  SplitterForm f(form.get());
  f.splitter->ResizeStyle = rsUpdate;
  f.splitter->SetMinSize(40);
  ShowForm();
  const int clientWidth = form->ClientWidth();
  // The start is taken from the splitter's present place, so drags can follow one another and dx
  // is relative to the last result.
  auto drag = [&](int dx) {
    POINT start = At(form.get(), f.splitter->Left() + 1, 50);
    input.MouseMove(start);
    input.MouseDown();
    Pump();
    input.MouseMove(POINT{start.x + dx, start.y});
    Pump();
    input.MouseUp();
    Pump();
  };
  // Far to the right: the client panel keeps MinSize.
  drag(1000);
  EXPECT_EQ(f.left->Width(), clientWidth - 4 - 40);
  // rsUpdate: the size follows while dragging.
  POINT start = At(form.get(), f.splitter->Left() + 1, 50);
  input.MouseMove(start);
  input.MouseDown();
  Pump();
  input.MouseMove(POINT{start.x - 100, start.y});
  Pump();
  EXPECT_EQ(f.left->Width(), clientWidth - 44 - 100);
  input.MouseUp();
  Pump();
  // Below MinSize the panel stops at it, and well below closes.
  f.left->SetWidth(100);
  Pump();
  // 100 - 70 = 30 is held at the minimum of 40. The next drag asks for 40 - 35 = 5, far enough
  // below the minimum to close the panel.
  drag(-70);
  EXPECT_EQ(f.left->Width(), 40);
  drag(-35);
  EXPECT_EQ(f.left->Width(), 0);
  // Refused by OnCanResize: nothing moves.
  f.left->SetWidth(100);
  Pump();
  // NewSize is the size asked for: 100 + 50 = 150 is not below 120, so Accept becomes false.
  f.splitter->OnCanResize = [](TObject*, int& NewSize, bool& Accept) { Accept = NewSize < 120; };
  drag(50);
  EXPECT_EQ(f.left->Width(), 100);
}

TEST_F(ExtCtrlsTest, TransparentImageLetsTheParentShowThroughItsKeyColour)
{
  form->SetColor(clTeal);
  auto* image = new TImage(form.get());
  image->SetParent(form.get());
  image->SetBounds(20, 20, 16, 16);
  TBitmap bitmap;
  bitmap.SetSize(16, 16);
  bitmap.Canvas()->Brush()->SetColor(clFuchsia);  // the bottom-left colour: the key
  bitmap.Canvas()->FillRect(Rect(0, 0, 16, 16));
  bitmap.Canvas()->Brush()->SetColor(clNavy);
  bitmap.Canvas()->FillRect(Rect(4, 4, 12, 12));
  image->Picture()->SetGraphic(&bitmap);
  image->SetTransparent(true);
  ShowForm();
  HWND h = form->Handle();
  // The point 28, 28 is bitmap pixel 8, 8, within the navy square of 4 to 11, and 21, 21 is pixel
  // 1, 1 in the key colour.
  EXPECT_EQ(PixelAt(h, 28, 28), static_cast<COLORREF>(clNavy));
  EXPECT_EQ(PixelAt(h, 21, 21), static_cast<COLORREF>(clTeal));
  image->SetTransparent(false);
  Pump();
  UpdateWindow(h);
  EXPECT_EQ(PixelAt(h, 21, 21), static_cast<COLORREF>(clFuchsia));
}

TEST_F(ExtCtrlsTest, BottomSplitterGrowsTheControlBelowWhenDraggedUp)
{
  auto* bottom = new TPanel(form.get());
  bottom->SetParent(form.get());
  bottom->SetAlign(alBottom);
  bottom->SetHeight(80);
  auto* splitter = new TSplitter(form.get());
  splitter->SetParent(form.get());
  splitter->SetTop(10);  // placed above the panel by the layout
  splitter->SetAlign(alBottom);
  splitter->SetHeight(5);
  auto* client = new TPanel(form.get());
  client->SetParent(form.get());
  client->SetAlign(alClient);
  EXPECT_EQ(splitter->Cursor(), crVSplit);
  ShowForm();
  const int height = form->ClientHeight();
  ASSERT_EQ(splitter->Top(), height - 85);
  POINT start = At(form.get(), 50, splitter->Top() + 2);
  input.MouseMove(start);
  input.MouseDown();
  Pump();
  input.MouseMove(POINT{start.x, start.y - 30});
  Pump();
  input.MouseUp();
  Pump();
  // Dragging up makes the panel grow, since it lies below the splitter: 80 + 30 = 110. The
  // splitter's top moves to 110 + 5 = 115 rows above the bottom, which is also where the client
  // ends.
  EXPECT_EQ(bottom->Height(), 110);
  EXPECT_EQ(bottom->Top(), height - 110);
  EXPECT_EQ(splitter->Top(), height - 115);
  EXPECT_EQ(client->Height(), height - 115);
}
