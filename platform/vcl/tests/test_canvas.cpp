// TCanvas over a bitmap's memory DC, without a window system: mix modes,
// clipping of text, shapes, pixels, copies, and a picture to look at.
#include <gtest/gtest.h>

#include "vcl_print.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "vcl/Graphics.h"
#include "win/user.h"

using namespace vcl;

namespace {

// Copies the pixels into a vector of its own, so drawing after the call cannot change the result
// and two snapshots compare with ==. The width is widened before the multiplication to keep the
// product out of int.
std::vector<uint32_t> Snapshot(TBitmap& b)
{
  return std::vector<uint32_t>(b.Bits(), b.Bits() + static_cast<size_t>(b.Width()) * b.Height());
}

// A bitmap with a pattern under the drawing, so that mixing shows.
void Pattern(TBitmap& b, int w, int h)
{
  b.SetSize(w, h);
  // Red encodes x and green encodes y, so within 64 columns and rows no two pixels are alike and a
  // copy that is off by one shows. At (5, 2) the colour is RGB(20, 8, 56), since 5 ^ 2 = 7 and 7 *
  // 8 = 56.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      b.Canvas()->SetPixels(x, y, static_cast<TColor>(RGB(x * 4, y * 4, (x ^ y) * 8)));
}

// Drops the top byte and gives 0x00RRGGBB. Canvas()->Pixels() gives red in the low byte instead,
// so the two must not be compared with each other directly.
uint32_t Px(TBitmap& b, int x, int y) { return b.Bits()[static_cast<size_t>(y) * b.Width() + x] & 0xFFFFFF; }

// Falls back to ./artifacts when PROJECT_BINARY_DIR is not set. A folder that already exists is
// fine; one that cannot be created throws and so fails the test.
std::filesystem::path ArtifactsFolder()
{
  const char* bin = std::getenv("PROJECT_BINARY_DIR");
  std::filesystem::path p = std::filesystem::path(bin ? bin : ".") / "artifacts";
  std::filesystem::create_directories(p);
  return p;
}

}  // namespace

TEST(TCanvas, XorAndNotXorLinesDrawnTwiceRestoreThePixels)
{
  for (TPenMode mode : {pmXor, pmNotXor}) {
    TBitmap b;
    Pattern(b, 48, 40);
    const std::vector<uint32_t> before = Snapshot(b);
    TCanvas* c = b.Canvas();
    c->Pen()->SetMode(mode);
    c->Pen()->SetColor(clBlack);
    // The dotted style matters: xor with black leaves a pixel as it is, so under pmXor the change
    // expected below has to come from the gaps between the dots.
    c->Pen()->SetStyle(psDot);
    // Both passes must touch the same pixels. Each line therefore starts with its own MoveTo
    // instead of relying on the pen position the previous pass left behind.
    auto marker = [&] {
      c->MoveTo(5, 2);
      c->LineTo(40, 35);
      c->MoveTo(20, 0);
      c->LineTo(20, 40);
      TPoint pts[] = {TPoint(2, 30), TPoint(10, 20), TPoint(30, 25)};
      c->Polyline(pts, 2);
    };
    marker();
    // Without this check a canvas that draws nothing would also pass the comparison after the
    // second pass.
    EXPECT_NE(Snapshot(b), before) << "mode " << mode;
    marker();
    EXPECT_EQ(Snapshot(b), before) << "mode " << mode;
  }
}

TEST(TCanvas, XorOfTheNotXorBlackPenInvertsThePixel)
{
  TBitmap b;
  b.SetSize(10, 10);
  TCanvas* c = b.Canvas();
  c->Brush()->SetColor(static_cast<TColor>(RGB(0x12, 0x34, 0x56)));
  c->FillRect(Rect(0, 0, 10, 10));
  c->Pen()->SetMode(pmNotXor);
  c->Pen()->SetColor(clBlack);
  c->MoveTo(0, 5);
  c->LineTo(10, 5);
  // not (pen xor dst) with a black pen: every bit of the pixel inverted.
  EXPECT_EQ(Px(b, 3, 5), 0xFFFFFFu ^ 0x123456u);
  // The row above keeps its colour, so the line is one pixel thick. On the line itself 0x123456
  // became 0xEDCBA9.
  EXPECT_EQ(Px(b, 3, 4), 0x123456u);
  // A GDI line leaves out its last pixel.
  c->Pen()->SetMode(pmCopy);
  c->Pen()->SetColor(clRed);
  c->MoveTo(0, 0);
  c->LineTo(5, 0);
  // The line from 0 to 5 covers x = 0 to 4, while the pen moves on to 5. A following LineTo then
  // starts at the pixel left out, so joined lines do not draw it twice.
  EXPECT_EQ(c->Pixels(4, 0), clRed);
  EXPECT_NE(c->Pixels(5, 0), clRed);
  EXPECT_EQ(c->PenPos(), TPoint(5, 0));
}

TEST(TCanvas, TextRectClipsToItsRectangle)
{
  TBitmap b;
  b.SetSize(120, 40);
  TCanvas* c = b.Canvas();
  c->Brush()->SetColor(clWhite);
  c->FillRect(Rect(0, 0, 120, 40));
  // The reference for the pixel loop below; it must be taken after the fill and before any text.
  const std::vector<uint32_t> white = Snapshot(b);
  c->Font()->SetName(u"Arial");
  c->Font()->SetSize(14);
  c->Font()->SetColor(clBlack);
  // With a clear brush the text leaves its background alone, so only glyph pixels count as
  // changed.
  c->Brush()->SetStyle(bsClear);
  const TRect clip(10, 5, 40, 30);
  // Twelve wide letters need far more than the 30 pixels of the rectangle, so the text would run
  // out of it if it were not clipped.
  c->TextRect(clip, 12, 6, u"WWWWWWWWWWWW");
  int inside = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 120; ++x) {
      bool changed = b.Bits()[y * 120 + x] != white[y * 120 + x];
      if (clip.Contains(TPoint(x, y)))
        inside += changed;
      else
        EXPECT_FALSE(changed) << x << "," << y;
    }
  // Guards against a pass in which no text was drawn at all.
  EXPECT_GT(inside, 20);
  // With a solid brush the whole rectangle takes the brush colour first.
  c->Brush()->SetColor(clYellow);
  c->TextRect(Rect(60, 5, 100, 30), 62, 6, u"i");
  // The rectangle covers x = 60 to 99 and y = 5 to 29, so this is its last pixel, well away from
  // the narrow letter. The next one to the right must still be white.
  EXPECT_EQ(c->Pixels(99, 29), clYellow);
  EXPECT_EQ(c->Pixels(100, 29), clWhite);
  EXPECT_GT(c->TextWidth(u"WWWW"), c->TextWidth(u"W"));
  // Formatted text: measuring, and the shortened text given back.
  TRect box(0, 0, 40, 20);
  // 21 characters, the length that the shortened text is compared with.
  UnicodeString text = u"a rather long caption";
  c->TextRect(box, text, tfSingleLine | tfEndEllipsis | tfModifyString);
  EXPECT_LT(text.Length(), 21);
  // SubString counts from 1: for a text of length 8 this takes characters 6 to 8. The ellipsis is
  // three full stops, not a single character.
  EXPECT_EQ(text.SubString(text.Length() - 2, 3), u"...");
  // The height starts at zero because tfCalcRect only measures and writes the size back into the
  // rectangle.
  TRect calc(0, 0, 1000, 0);
  UnicodeString one = u"W";
  c->TextRect(calc, one, tfCalcRect | tfSingleLine);
  EXPECT_EQ(calc.Width(), c->TextWidth(u"W"));
  // A position outside the bitmap reads as -1 and does not throw.
  EXPECT_EQ(c->Pixels(500, 500), -1);
  EXPECT_GT(c->TextHeight(u"W"), 10);
}

TEST(TCanvas, FontOrientationRotatesText)
{
  // Bounding box of the pixels a text changes, upright and turned by 90°.
  auto box = [](int orientation) {
    TBitmap b;
    b.SetSize(200, 200);
    TCanvas* c = b.Canvas();
    c->Brush()->SetColor(clWhite);
    c->FillRect(Rect(0, 0, 200, 200));
    c->Brush()->SetStyle(bsClear);
    c->Font()->SetName(u"Arial");
    c->Font()->SetSize(12);
    c->Font()->SetColor(clBlack);
    c->Font()->SetOrientation(orientation);
    c->TextOut(100, 100, u"Distance, km");
    // Starting from the opposite extremes lets the first inked pixel set all four bounds.
    int minX = 200, maxX = -1, minY = 200, maxY = -1;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 200; ++x)
        if ((b.Bits()[y * 200 + x] & 0xFFFFFF) != 0xFFFFFF) {
          minX = std::min(minX, x);
          maxX = std::max(maxX, x);
          minY = std::min(minY, y);
          maxY = std::max(maxY, y);
        }
    // One is added because the right and bottom of a TRect are exclusive.
    return TRect(minX, minY, maxX + 1, maxY + 1);
  };
  // Orientation is in tenths of a degree, so 900 is a quarter turn.
  TRect flat = box(0), turned = box(900);
  EXPECT_GT(flat.Width(), flat.Height() * 3);
  EXPECT_GT(turned.Height(), turned.Width() * 3);
  // The text starts at y = 100. If that is the lowest inked row, the exclusive bottom is 101;
  // turned the other way the text would reach far below it.
  EXPECT_LE(turned.Bottom, 101);  // counter-clockwise: the text rises from its origin
}

TEST(TCanvas, FontPenAndBrushTakeAHandle)
{
  // Code that edits the logical font of the canvas font and gives it back.
  TBitmap b;
  b.SetSize(10, 10);
  TFont* font = b.Canvas()->Font();
  font->SetName(u"Arial");
  font->SetSize(10);
  LOGFONTW lf{};
  ASSERT_TRUE(GetObjectW(font->Handle(), sizeof lf, &lf));
  lf.lfHeight = 12;
  lf.lfWidth = 5;
  // Only the escapement is changed, and the Orientation property is expected to follow it.
  lf.lfEscapement = 900;
  lf.lfItalic = 1;
  HFONT rotated = CreateFontIndirectW(&lf);
  font->SetHandle(rotated);
  // The font must hand out this very handle, not one rebuilt from the properties it read from it.
  EXPECT_EQ(font->Handle(), rotated);
  EXPECT_EQ(font->Orientation(), 900);
  EXPECT_EQ(font->Height(), 12);
  EXPECT_TRUE(font->Style().Contains(fsItalic));
  EXPECT_EQ(font->Name(), u"Arial");
  TFont copy;
  copy.Assign(font);
  EXPECT_EQ(copy.Orientation(), 900);
  font->SetOrientation(0);  // a property change makes a new handle
  EXPECT_NE(font->Handle(), rotated);

  TPen* pen = b.Canvas()->Pen();
  pen->SetHandle(CreatePen(PS_DASH, 1, RGB(1, 2, 3)));
  EXPECT_EQ(pen->Style(), psDash);
  EXPECT_EQ(pen->Width(), 1);
  EXPECT_EQ(pen->Color(), static_cast<TColor>(RGB(1, 2, 3)));
  TBrush* brush = b.Canvas()->Brush();
  brush->SetHandle(static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)));
  EXPECT_EQ(brush->Style(), bsClear);
  brush->SetColor(clRed);  // a colour makes a clear brush solid
  EXPECT_EQ(brush->Style(), bsSolid);
}

TEST(TCanvas, ShapesUsePenAndBrush)
{
  TBitmap b;
  b.SetSize(30, 30);
  TCanvas* c = b.Canvas();
  c->Brush()->SetColor(clWhite);
  c->FillRect(Rect(0, 0, 30, 30));
  c->Pen()->SetColor(clBlue);
  c->Brush()->SetColor(clLime);
  c->Rectangle(2, 2, 12, 12);
  EXPECT_EQ(c->Pixels(2, 2), clBlue);
  EXPECT_EQ(c->Pixels(11, 11), clBlue);
  EXPECT_EQ(c->Pixels(6, 6), clLime);
  EXPECT_EQ(c->Pixels(12, 12), clWhite);  // right and bottom edges excluded
  c->Brush()->SetStyle(bsClear);
  c->Rectangle(14, 2, 24, 12);
  EXPECT_EQ(c->Pixels(18, 6), clWhite);
  // Setting a colour turns the clear brush solid again, which FrameRect needs: it draws its
  // one-pixel frame with the brush, not with the pen.
  c->Brush()->SetColor(clRed);
  c->FrameRect(Rect(2, 16, 12, 26));
  EXPECT_EQ(c->Pixels(2, 16), clRed);
  EXPECT_EQ(c->Pixels(6, 20), clWhite);
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(clYellow);
  c->Pen()->SetColor(clBlack);
  // The slanted side runs along x + y = 44, so (19, 19) with a sum of 38 is inside and (27, 27)
  // with 54 is outside.
  std::vector<TPoint> triangle = {TPoint(16, 16), TPoint(28, 16), TPoint(16, 28)};
  c->Polygon(triangle);
  EXPECT_EQ(c->Pixels(19, 19), clYellow);
  EXPECT_EQ(c->Pixels(16, 16), clBlack);
  EXPECT_EQ(c->Pixels(27, 27), clWhite);  // outside the triangle
  // clBtnFace names a system colour; the pixel must hold the colour it stands for, so it reads
  // back as GetSysColor gives it.
  c->SetPixels(28, 28, clBtnFace);
  EXPECT_EQ(static_cast<COLORREF>(c->Pixels(28, 28)), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(c->ClipRect(), Rect(0, 0, 30, 30));
  // Focus rectangles are drawn by inversion: twice leaves nothing.
  const std::vector<uint32_t> before = Snapshot(b);
  c->DrawFocusRect(Rect(1, 1, 29, 29));
  EXPECT_NE(Snapshot(b), before);
  c->DrawFocusRect(Rect(1, 1, 29, 29));
  EXPECT_EQ(Snapshot(b), before);
}

TEST(TCanvas, CopyRectDrawAndStretchDraw)
{
  TBitmap src;
  Pattern(src, 16, 16);
  TBitmap dst;
  dst.SetSize(40, 40);
  dst.Canvas()->CopyRect(Rect(0, 0, 16, 16), src.Canvas(), Rect(0, 0, 16, 16));
  EXPECT_EQ(Px(dst, 7, 9), Px(src, 7, 9));
  dst.Canvas()->Draw(20, 20, &src);
  EXPECT_EQ(Px(dst, 25, 22), Px(src, 5, 2));
  // Source pixels map two to one: (2, 21) is column 2, row 1 of the target and covers source
  // columns 4 and 5, rows 2 and 3.
  dst.Canvas()->StretchDraw(Rect(0, 20, 8, 28), &src);  // halved
  // Halved: each pixel is one of the 2x2 source pixels it covers.
  const uint32_t half = Px(dst, 2, 21);
  EXPECT_TRUE(half == Px(src, 4, 2) || half == Px(src, 5, 2) || half == Px(src, 4, 3) || half == Px(src, 5, 3));
  dst.Canvas()->CopyMode = cmSrcInvert;
  // The first CopyRect already put the source pixel here, so the xor with the same pixel has to
  // give 0.
  const uint32_t under = Px(dst, 7, 9);
  dst.Canvas()->CopyRect(Rect(0, 0, 16, 16), src.Canvas(), Rect(0, 0, 16, 16));
  EXPECT_EQ(Px(dst, 7, 9), under ^ Px(src, 7, 9));
  // A transparent bitmap leaves its transparent colour out.
  TBitmap mark;
  mark.SetSize(4, 4);
  mark.Canvas()->Brush()->SetColor(clFuchsia);
  mark.Canvas()->FillRect(Rect(0, 0, 4, 4));
  mark.Canvas()->SetPixels(1, 1, clNavy);
  mark.SetTransparent(true);
  EXPECT_EQ(mark.TransparentColor(), clFuchsia);
  // CopyMode stays set on the canvas. It goes back to plain copying here, before the bitmap is
  // drawn.
  dst.Canvas()->CopyMode = cmSrcCopy;
  // (30, 30) lies in the copy drawn at (20, 20) and holds source pixel (10, 10), which is not
  // fuchsia, so a painted background would show.
  const uint32_t keep = Px(dst, 30, 30);
  dst.Canvas()->Draw(30, 30, &mark);
  EXPECT_EQ(Px(dst, 30, 30), keep);
  EXPECT_EQ(dst.Canvas()->Pixels(31, 31), clNavy);
}

TEST(TCanvas, PngOfADrawingToLookAt)
{
  TBitmap b;
  b.SetSize(320, 200);
  TCanvas* c = b.Canvas();
  c->Brush()->SetColor(clBtnFace);
  c->FillRect(Rect(0, 0, 320, 200));
  c->Brush()->SetColor(clWhite);
  c->Pen()->SetColor(clGray);
  c->Rectangle(10, 30, 310, 190);
  // A dotted grid, a trace and a pair of XOR markers.
  c->Pen()->SetStyle(psDot);
  for (int x = 10; x < 310; x += 30) {
    c->MoveTo(x, 30);
    c->LineTo(x, 190);
  }
  c->Pen()->SetStyle(psSolid);
  c->Pen()->SetColor(clNavy);
  c->Pen()->SetWidth(2);
  std::vector<TPoint> trace;
  // A slope with a spike 12 pixels high every 28 pixels. At x = 28 the integer slope gives 50 + 6
  // = 56, and as 28 / 4 is a multiple of 7 the point moves up to 44.
  for (int x = 12; x < 308; x += 4)
    trace.emplace_back(x, 50 + (x - 12) * 120 / 300 + ((x / 4) % 7 == 0 ? -12 : 0));
  c->Polyline(trace);
  c->Pen()->SetWidth(1);
  c->Pen()->SetMode(pmNotXor);
  c->Pen()->SetColor(clBlack);
  for (int x : {100, 220}) {
    c->MoveTo(x, 30);
    c->LineTo(x, 190);
  }
  // Back to plain copying, or the ellipse outline would be mixed with what lies under it.
  c->Pen()->SetMode(pmCopy);
  c->Brush()->SetColor(clRed);
  c->Pen()->SetColor(clMaroon);
  c->Ellipse(150, 80, 170, 100);
  c->Brush()->SetStyle(bsClear);
  c->Font()->SetName(u"Tahoma");
  c->Font()->SetSize(10);
  c->Font()->SetStyle(TFontStyles() << fsBold);
  c->Font()->SetColor(clBlack);
  c->TextOut(12, 8, u"Рефлектограмма, 1550 нм");
  c->Font()->SetStyle(TFontStyles());
  c->TextRect(Rect(240, 10, 310, 26), 242, 10, u"clipped text that is long");
  c->DrawFocusRect(Rect(236, 8, 312, 28));

  TPngImage png;
  png.Assign(&b);
  const std::filesystem::path out = ArtifactsFolder() / "vcl_canvas.png";
  // SaveToFile gets the path on drive Z:, while the check for existence uses the plain host path;
  // both have to name the same file.
  const UnicodeString path = UnicodeString(u"Z:") + UnicodeString(out.string());
  png.SaveToFile(path);
  ASSERT_TRUE(std::filesystem::exists(out));
  TPngImage back;
  back.LoadFromFile(path);
  ASSERT_EQ(back.Width(), 320);
  // The centre of the red ellipse, which no later drawing covers, so the colour must survive
  // saving and loading.
  EXPECT_EQ(back.Bitmap()->Canvas()->Pixels(160, 90), clRed);
}
