// Lines, shapes and ROP2 modes on the pixels.
#include <functional>

#include "gdi_fixture.h"

namespace {

// Draws into small in-memory pictures with GDI calls and compares the pixels with values worked
// out in the test or, for the large line scenes, with recorded checksums. A test makes a Canvas,
// selects pens and brushes into its DC, draws, and reads back through at, Pixels or CountNot.
// Pixels are 0x00RRGGBB while COLORREF keeps red in the low byte, so the same colour appears in
// two forms. Pens and brushes are deselected before they are deleted where a DC still holds them.
// Further tests cover DC state, object lifetime and MulDiv.
struct Rop2Case {
  int mode;
  std::function<uint32_t(uint32_t, uint32_t)> expected;  // (pen, dst)
};

TEST(Rop2, EveryModeActsBitwiseOnThePixel)
{
  const Rop2Case cases[] = {
      {R2_BLACK, [](uint32_t, uint32_t) { return 0u; }},
      {R2_NOTMERGEPEN, [](uint32_t p, uint32_t d) { return ~(p | d); }},
      {R2_MASKNOTPEN, [](uint32_t p, uint32_t d) { return ~p & d; }},
      {R2_NOTCOPYPEN, [](uint32_t p, uint32_t) { return ~p; }},
      {R2_MASKPENNOT, [](uint32_t p, uint32_t d) { return p & ~d; }},
      {R2_NOT, [](uint32_t, uint32_t d) { return ~d; }},
      {R2_XORPEN, [](uint32_t p, uint32_t d) { return p ^ d; }},
      {R2_NOTMASKPEN, [](uint32_t p, uint32_t d) { return ~(p & d); }},
      {R2_MASKPEN, [](uint32_t p, uint32_t d) { return p & d; }},
      {R2_NOTXORPEN, [](uint32_t p, uint32_t d) { return ~(p ^ d); }},
      {R2_NOP, [](uint32_t, uint32_t d) { return d; }},
      {R2_MERGENOTPEN, [](uint32_t p, uint32_t d) { return ~p | d; }},
      {R2_COPYPEN, [](uint32_t p, uint32_t) { return p; }},
      {R2_MERGEPENNOT, [](uint32_t p, uint32_t d) { return p | ~d; }},
      {R2_MERGEPEN, [](uint32_t p, uint32_t d) { return p | d; }},
      {R2_WHITE, [](uint32_t, uint32_t) { return 0xFFFFFFu; }},
  };
  // Together with the pen colour this holds all four pairs of pen and picture bits: 0xA5 against
  // 0x0F already has 0/0, 0/1, 1/0 and 1/1. Each of the 16 modes therefore gives a different
  // result; XOR, for one, makes 0xAA of that byte.
  const uint32_t dst = 0x00A55A3C;
  const COLORREF penColor = RGB(0x0F, 0xF0, 0x66);  // pixel 0x000FF066
  for (const auto& c : cases) {
    Canvas canvas(4, 1, dst);
    HPEN pen = CreatePen(PS_SOLID, 1, penColor);
    HGDIOBJ old = SelectObject(canvas.dc, pen);
    SetROP2(canvas.dc, c.mode);
    MoveToEx(canvas.dc, 1, 0, nullptr);
    LineTo(canvas.dc, 2, 0);  // exactly one pixel
    // Both sides are masked because the inverting formulas also set the unused top byte.
    EXPECT_EQ(canvas.at(1, 0) & 0xFFFFFF, c.expected(0x000FF066u, dst) & 0xFFFFFF) << "mode " << c.mode;
    EXPECT_EQ(canvas.at(0, 0), dst);
    EXPECT_EQ(canvas.at(2, 0), dst) << "the last pixel of a line is not drawn";
    SelectObject(canvas.dc, old);
    DeleteObject(pen);
  }
}

TEST(Lines, LastPixelIsExcludedAndJointsAreDrawnOnce)
{
  Canvas canvas(20, 20, 0);
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
  SelectObject(canvas.dc, pen);
  // In XOR mode a pixel drawn twice returns to 0, so a joint drawn by both of its sides would be
  // missing from the count.
  SetROP2(canvas.dc, R2_XORPEN);
  // The last point repeats the first to close the square. Each side leaves out its end pixel,
  // which the next side draws as its start, so the top side covers x 2 to 11.
  POINT square[] = {{2, 2}, {12, 2}, {12, 12}, {2, 12}, {2, 2}};
  Polyline(canvas.dc, square, 5);
  // Every border pixel flipped exactly once: 4 sides of 10 pixels.
  EXPECT_EQ(canvas.CountNot(0), 40);
  EXPECT_EQ(canvas.at(2, 2) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(canvas.at(12, 12) & 0xFFFFFF, 0xFFFFFFu);
  SetROP2(canvas.dc, R2_COPYPEN);
  Canvas line(10, 3, 0);
  SelectObject(line.dc, pen);
  MoveToEx(line.dc, 0, 1, nullptr);
  LineTo(line.dc, 5, 1);
  for (int x = 0; x < 10; ++x)
    EXPECT_EQ(line.at(x, 1) != 0, x < 5) << x;
  // The position moves to the end point although that pixel isn't drawn, so a following LineTo
  // would start with it.
  POINT current{};
  GetCurrentPositionEx(line.dc, &current);
  EXPECT_EQ(current.x, 5);
  // The pen is selected in both DCs, and both must let it go before it can be deleted.
  SelectObject(canvas.dc, GetStockObject(BLACK_PEN));
  SelectObject(line.dc, GetStockObject(BLACK_PEN));
  DeleteObject(pen);
}

TEST(Lines, DiagonalIsBresenham)
{
  Canvas canvas(10, 10, 0);
  SelectObject(canvas.dc, GetStockObject(WHITE_PEN));
  MoveToEx(canvas.dc, 0, 0, nullptr);
  LineTo(canvas.dc, 6, 3);
  // The line rises half a pixel a step, and ties stay on the lower y: x = 1 is at 0.5 and drawn at
  // 0, x = 3 is at 1.5 and drawn at 1. The end point (6, 3) is left out.
  const POINT expected[] = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}};
  for (const POINT& p : expected)
    EXPECT_NE(canvas.at(p.x, p.y), 0u) << p.x << "," << p.y;
  EXPECT_EQ(canvas.CountNot(0), 6);
}

TEST(Lines, DashAndDotPatternsWithOpaqueAndTransparentGaps)
{
  struct Case {
    int style;
    // Lengths in pixels, alternately drawn and left as a gap, starting with a drawn run.
    std::vector<int> runs;
  };
  const Case cases[] = {{PS_DASH, {18, 6}}, {PS_DOT, {3, 3}}, {PS_DASHDOT, {9, 6, 3, 6}}};
  for (const Case& c : cases) {
    for (int mode : {OPAQUE, TRANSPARENT}) {
      Canvas canvas(60, 1, 0x00123456);
      HPEN pen = CreatePen(c.style, 1, RGB(0, 0, 0));
      SelectObject(canvas.dc, pen);
      SetBkMode(canvas.dc, mode);
      SetBkColor(canvas.dc, RGB(255, 0, 0));
      MoveToEx(canvas.dc, 0, 0, nullptr);
      LineTo(canvas.dc, 48, 0);
      int x = 0;
      // Each list has an even number of runs, so an even index still means "drawn" after wrapping.
      // The 48 pixels hold two full periods of the dash and dash-dot patterns and eight of the
      // dots.
      for (size_t i = 0; x < 48; i = (i + 1) % c.runs.size()) {
        for (int k = 0; k < c.runs[i] && x < 48; ++k, ++x) {
          // OPAQUE fills the gaps with the background colour, here red; TRANSPARENT leaves the
          // canvas as it was.
          uint32_t want = i % 2 == 0 ? 0u : (mode == OPAQUE ? 0x00FF0000u : 0x00123456u);
          EXPECT_EQ(canvas.at(x, 0), want) << "style " << c.style << " x " << x;
        }
      }
      EXPECT_EQ(canvas.at(48, 0), 0x00123456u);
      SelectObject(canvas.dc, GetStockObject(BLACK_PEN));
      DeleteObject(pen);
    }
  }
}

TEST(Lines, StyledWidePensDrawSolid)
{
  // A patterned pen wider than one pixel turns solid when it is created, so GetObject already
  // reports PS_SOLID; the width is kept.
  HPEN pen = CreatePen(PS_DASH, 3, RGB(1, 2, 3));
  LOGPEN lp{};
  ASSERT_EQ(GetObject(pen, sizeof lp, &lp), static_cast<int>(sizeof lp));
  EXPECT_EQ(lp.lopnStyle, static_cast<UINT>(PS_SOLID));
  EXPECT_EQ(lp.lopnWidth.x, 3);
  DeleteObject(pen);
}

// Drawing the same figures twice in XOR or NOT-XOR mode gives back the
// picture, for every pen the views use.
TEST(Rop2, XorAndNotXorDrawnTwiceRestoreThePixels)
{
  // Each of these modes undoes itself: ~(p ^ ~(p ^ d)) is d again, and so is ~~d. This holds for
  // each pixel separately, so the figures may overlap.
  for (int mode : {R2_XORPEN, R2_NOTXORPEN, R2_NOT}) {
    for (int style : {PS_SOLID, PS_DOT, PS_DASH}) {
      for (int width : {0, 1, 2, 3, 6}) {
        Canvas canvas(64, 48);
        canvas.Gradient();
        std::vector<uint32_t> before = canvas.Pixels();
        HPEN pen = CreatePen(style, width, RGB(0x33, 0xCC, 0x99));
        HGDIOBJ oldPen = SelectObject(canvas.dc, pen);
        HBRUSH brush = CreateSolidBrush(RGB(0x40, 0x80, 0xC0));
        HGDIOBJ oldBrush = SelectObject(canvas.dc, brush);
        SetROP2(canvas.dc, mode);
        // Both passes must touch exactly the same pixels the same number of times, so the figures
        // and their order are fixed here.
        auto draw = [&] {
          POINT trace[] = {{1, 40}, {10, 5}, {20, 30}, {33, 33}, {50, 2}, {63, 47}};
          Polyline(canvas.dc, trace, 6);
          MoveToEx(canvas.dc, 30, 0, nullptr);
          // Ends one below the last row, 47, because the end pixel isn't drawn; the marker so
          // covers the full height.
          LineTo(canvas.dc, 30, 48);  // a marker line
          Rectangle(canvas.dc, 5, 5, 25, 20);
          Ellipse(canvas.dc, 35, 10, 60, 40);
          POINT tri[] = {{10, 44}, {20, 25}, {28, 44}};
          Polygon(canvas.dc, tri, 3);
        };
        draw();
        // Without this check the test would also pass if nothing were drawn at all.
        EXPECT_NE(canvas.Pixels(), before);
        draw();
        EXPECT_EQ(canvas.Pixels(), before) << "mode " << mode << " style " << style << " width " << width;
        SelectObject(canvas.dc, oldPen);
        SelectObject(canvas.dc, oldBrush);
        DeleteObject(pen);
        DeleteObject(brush);
      }
    }
  }
}

TEST(Shapes, RectangleCoversRightAndBottomExclusive)
{
  Canvas canvas(12, 12, 0x00FFFFFF);
  HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
  SelectObject(canvas.dc, brush);
  Rectangle(canvas.dc, 2, 2, 8, 6);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) {
      bool inside = x >= 2 && x < 8 && y >= 2 && y < 6;
      // The border lies inside the box: x 2 and 7, y 2 and 5. It is black because a new DC starts
      // with the black pen.
      bool border = inside && (x == 2 || x == 7 || y == 2 || y == 5);
      uint32_t want = !inside ? 0x00FFFFFFu : border ? 0u : 0x000000FFu;
      EXPECT_EQ(canvas.at(x, y), want) << x << "," << y;
    }
  // Without a pen the filled area is one pixel smaller.
  Canvas nopen(12, 12, 0x00FFFFFF);
  SelectObject(nopen.dc, brush);
  // With no border to draw, the fill also loses the last column and row: x 2 to 6 and y 2 to 4, 15
  // pixels.
  SelectObject(nopen.dc, GetStockObject(NULL_PEN));
  Rectangle(nopen.dc, 2, 2, 8, 6);
  EXPECT_EQ(nopen.CountNot(0x00FFFFFF), 5 * 3);
  EXPECT_EQ(nopen.at(2, 2), 0x000000FFu);
  EXPECT_EQ(nopen.at(7, 5), 0x00FFFFFFu);
  SelectObject(canvas.dc, GetStockObject(WHITE_BRUSH));
  SelectObject(nopen.dc, GetStockObject(WHITE_BRUSH));
  DeleteObject(brush);
}

TEST(Shapes, FillFrameInvertAndFocusRect)
{
  Canvas canvas(16, 16, 0x00808080);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  RECT r{2, 3, 10, 9};
  FillRect(canvas.dc, &r, red);
  // Right and bottom are exclusive: x 2 to 9 and y 3 to 8, 48 pixels.
  EXPECT_EQ(canvas.CountNot(0x00808080), 8 * 6);
  EXPECT_EQ(canvas.at(2, 3), 0x00FF0000u);
  EXPECT_EQ(canvas.at(10, 9), 0x00808080u);

  Canvas frame(16, 16, 0);
  FrameRect(frame.dc, &r, red);
  // Two rows of 8, and two columns of the 4 rows between them, so the corners count once: 24
  // pixels.
  EXPECT_EQ(frame.CountNot(0), 2 * 8 + 2 * 4);

  // Inverts the frame and its inside alike: black becomes white, and the red 0xFF0000 becomes
  // 0x00FFFF.
  InvertRect(frame.dc, &r);
  EXPECT_EQ(frame.at(5, 5), 0x00FFFFFFu);
  EXPECT_EQ(frame.at(2, 3), 0x0000FFFFu);

  Canvas focus(16, 16);
  focus.Gradient();
  std::vector<uint32_t> before = focus.Pixels();
  // The focus frame is XORed onto every other pixel of the border, starting with the corner, so
  // drawing it again removes it.
  DrawFocusRect(focus.dc, &r);
  int changed = 0;
  for (size_t i = 0; i < before.size(); ++i)
    changed += before[i] != focus.Pixels()[i];
  EXPECT_EQ(changed, (2 * 8 + 2 * 4) / 2);  // every other border pixel
  EXPECT_EQ(focus.at(2, 3), before[3 * 16 + 2] ^ 0x00FFFFFFu);
  EXPECT_EQ(focus.at(3, 3), before[3 * 16 + 3]);
  DrawFocusRect(focus.dc, &r);
  EXPECT_EQ(focus.Pixels(), before);
  DeleteObject(red);
}

TEST(Dc, ClippingOriginsAndSavedStates)
{
  Canvas canvas(20, 20, 0);
  HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  RECT all{0, 0, 20, 20};
  int saved = SaveDC(canvas.dc);
  EXPECT_EQ(saved, 1);
  // Changed after SaveDC, so that RestoreDC has something besides the clip to bring back.
  SetTextColor(canvas.dc, RGB(1, 2, 3));
  EXPECT_EQ(IntersectClipRect(canvas.dc, 5, 5, 10, 10), SIMPLEREGION);
  RECT box{};
  EXPECT_EQ(GetClipBox(canvas.dc, &box), SIMPLEREGION);
  EXPECT_EQ(box.left, 5);
  EXPECT_EQ(box.right, 10);
  FillRect(canvas.dc, &all, white);
  EXPECT_EQ(canvas.CountNot(0), 25);
  // The pixel lies outside the clip box, so nothing is set and the call says so.
  EXPECT_EQ(SetPixel(canvas.dc, 0, 0, RGB(9, 9, 9)), CLR_INVALID);
  // Taking one corner pixel out of the box leaves a shape that is no longer a single rectangle.
  EXPECT_EQ(ExcludeClipRect(canvas.dc, 5, 5, 6, 6), COMPLEXREGION);
  // -1 means the most recently saved state. Restoring removes it from the stack, so asking for
  // state 1 afterwards fails.
  EXPECT_TRUE(RestoreDC(canvas.dc, -1));
  EXPECT_EQ(GetTextColor(canvas.dc), RGB(0, 0, 0));
  EXPECT_FALSE(RestoreDC(canvas.dc, 1));  // nothing saved any more
  FillRect(canvas.dc, &all, white);
  EXPECT_EQ(canvas.CountNot(0x00FFFFFF), 0);  // the clip went with the saved state

  Canvas shifted(20, 20, 0);
  SetViewportOrgEx(shifted.dc, 10, 5, nullptr);
  SetPixel(shifted.dc, 1, 1, RGB(255, 0, 0));
  EXPECT_EQ(shifted.at(11, 6), 0x00FF0000u);
  EXPECT_EQ(GetPixel(shifted.dc, 1, 1), RGB(255, 0, 0));
  // The window origin is subtracted and the viewport origin added: 11 - 10 + 10 = 11 and 6 - 5 + 5
  // = 6, the pixel set above as (1, 1).
  SetWindowOrgEx(shifted.dc, 10, 5, nullptr);
  EXPECT_EQ(GetPixel(shifted.dc, 11, 6), RGB(255, 0, 0));
}

TEST(Dc, ObjectsAndDeviceCaps)
{
  HDC dc = CreateCompatibleDC(nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 96);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
  EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 1);  // the 1x1 monochrome bitmap of a fresh DC
  // The bitmap has 32 bits a pixel although the DC it is made for still holds the monochrome one.
  HBITMAP bitmap = CreateCompatibleBitmap(dc, 30, 20);
  BITMAP bm{};
  ASSERT_EQ(GetObject(bitmap, sizeof bm, &bm), static_cast<int>(sizeof bm));
  EXPECT_EQ(bm.bmWidth, 30);
  EXPECT_EQ(bm.bmHeight, 20);
  EXPECT_EQ(bm.bmBitsPixel, 32);
  HGDIOBJ old = SelectObject(dc, bitmap);
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 32);
  // A bitmap can be in one DC only, and cannot be deleted while it is.
  HDC other = CreateCompatibleDC(nullptr);
  EXPECT_EQ(SelectObject(other, bitmap), nullptr);
  EXPECT_FALSE(DeleteObject(bitmap));
  // Putting the old bitmap back returns this one and frees it for the other DC.
  EXPECT_EQ(SelectObject(dc, old), bitmap);
  EXPECT_NE(SelectObject(other, bitmap), nullptr);
  // Deleting the DC also releases the bitmap selected in it, so the DeleteObject that follows
  // succeeds.
  DeleteDC(other);
  EXPECT_TRUE(DeleteObject(bitmap));
  EXPECT_EQ(GetObjectType(bitmap), 0u);
  // Deleting a stock object reports success but does nothing; the next line still finds a pen.
  EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_PEN)));
  EXPECT_EQ(GetObjectType(GetStockObject(BLACK_PEN)), static_cast<DWORD>(OBJ_PEN));
  DeleteDC(dc);
  EXPECT_EQ(MulDiv(10, 3, 4), 8);  // 7.5 rounds away from zero
  EXPECT_EQ(MulDiv(-10, 3, 4), -8);
  EXPECT_EQ(MulDiv(1, 1, 0), -1);
  // The result would be 4294967294, beyond an int. It gives the same -1 as division by zero.
  EXPECT_EQ(MulDiv(0x7FFFFFFF, 4, 2), -1);  // overflow
}

}  // namespace

namespace {

TEST(Dc, DeletedDcsAndTheDefaultBitmap)
{
  HDC a = CreateCompatibleDC(nullptr);
  HDC b = CreateCompatibleDC(nullptr);
  Canvas c(2, 2);
  HBITMAP mine = CreateCompatibleBitmap(a, 4, 4);
  HGDIOBJ defaultA = SelectObject(a, mine);
  HGDIOBJ defaultB = SelectObject(b, c.bitmap);
  EXPECT_EQ(defaultB, nullptr);  // c's bitmap is in c's DC
  ASSERT_NE(defaultA, nullptr);
  // Takes mine out of the DC again, so it can be deleted later on its own.
  EXPECT_EQ(SelectObject(a, defaultA), mine);
  EXPECT_NE(SelectObject(b, defaultA), nullptr);  // the default fits any DC
  EXPECT_TRUE(DeleteDC(a));
  // The handle is dead after the first call, so a second delete fails cleanly and its type reads
  // as 0.
  EXPECT_FALSE(DeleteDC(a));
  EXPECT_EQ(GetObjectType(a), 0u);
  EXPECT_TRUE(DeleteDC(b));
  EXPECT_TRUE(DeleteObject(mine));
  HDC display = CreateDC(u"DISPLAY", nullptr, nullptr, nullptr);
  ASSERT_NE(display, nullptr);
  EXPECT_EQ(GetDeviceCaps(display, HORZRES), 800);
  EXPECT_EQ(GetDeviceCaps(display, BITSPIXEL), 32);
  EXPECT_TRUE(DeleteDC(display));
  EXPECT_EQ(CreateDC(u"PLOTTER", u"Printer", nullptr, nullptr), nullptr);
  // The printer driver needs a printer's name; no default is put in its place.
  EXPECT_EQ(CreateDC(u"WINSPOOL", nullptr, nullptr, nullptr), nullptr);
}

}  // namespace

namespace {

// CRC-32 (IEEE) of the pixels, to compare a whole picture with a recorded one.
uint32_t PictureCrc(const Canvas& c)
{
  uint32_t crc = 0xFFFFFFFFu;
  const auto* bytes = reinterpret_cast<const uint8_t*>(c.bits);
  // Runs over all four bytes of each pixel in memory order, the unused top byte included, so the
  // checksum depends on that byte too.
  for (size_t i = 0; i < static_cast<size_t>(c.width) * c.height * 4; ++i) {
    crc ^= bytes[i];
    // Takes the bits lowest first, which goes with the reflected form of the polynomial.
    for (int k = 0; k < 8; ++k)
      crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
  }
  return ~crc;
}

struct LineScene {
  const char* what;
  int rop2;
  int penStyle;
  int bkMode;
  bool clipped;  // a clip region of two rectangles
  bool origins;  // window and viewport origins moved
  uint32_t crc;  // of the picture the line code drew before it was made faster
};

// Lines of every direction and length (short min-max strokes, long ones,
// lines leaving the picture) as one LineTo each, then as one Polyline.
void DrawLines(const Canvas& canvas, const LineScene& s)
{
  HDC dc = canvas.dc;
  HPEN pen = CreatePen(s.penStyle, 1, RGB(200, 40, 90));
  HGDIOBJ old = SelectObject(dc, pen);
  SetROP2(dc, s.rop2);
  SetBkMode(dc, s.bkMode);
  SetBkColor(dc, RGB(10, 220, 30));
  // Together these move the drawing by -2 - 7 = -9 pixels in x and 5 + 3 = 8 in y.
  if (s.origins) {
    SetWindowOrgEx(dc, 7, -3, nullptr);
    SetViewportOrgEx(dc, -2, 5, nullptr);
  }
  // Clip regions are in device pixels, so the moved origins don't shift them. The two rectangles
  // overlap, and their union is not a rectangle.
  if (s.clipped) {
    HRGN a = CreateRectRgn(5, 5, 70, 60);
    HRGN b = CreateRectRgn(50, 40, 120, 90);
    CombineRgn(a, a, b, RGN_OR);
    // The DC keeps a copy of the region, so both handles can be deleted straight away.
    SelectClipRgn(dc, a);
    DeleteObject(a);
    DeleteObject(b);
  }
  // Starts anew on every call, so all scenes share the same geometry. Adding, dropping or
  // reordering a call to next moves the later lines and changes the recorded checksums.
  uint32_t seed = 99;
  auto next = [&seed](int n) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 16) % static_cast<uint32_t>(n));
  };
  // One downward stroke of 1 to 12 pixels in each column; the added 1 keeps it from being empty,
  // as the end pixel isn't drawn.
  for (int x = 0; x < 128; ++x) {
    int low = 10 + next(70);
    MoveToEx(dc, x, low, nullptr);
    LineTo(dc, x, low + next(12) + 1);
  }
  // The points range from -16 to 143 in x and -16 to 113 in y, beyond the 128 x 96 picture on each
  // side.
  for (int i = 0; i < 40; ++i) {
    // One draw a statement: a call's arguments come in no set order, and the
    // pictures below were made taking the last one first.
    const int fromY = next(130) - 16;
    const int fromX = next(160) - 16;
    MoveToEx(dc, fromX, fromY, nullptr);
    const int toY = next(130) - 16;
    const int toX = next(160) - 16;
    LineTo(dc, toX, toY);
  }
  std::vector<POINT> points;
  // Steps of 1 to 3 pixels give many short joined segments, from left of the picture to beyond its
  // right edge.
  for (int x = -4; x < 132; x += 1 + next(3))
    points.push_back(POINT{x, 50 + next(40) - 20});
  Polyline(dc, points.data(), static_cast<int>(points.size()));
  SelectClipRgn(dc, nullptr);
  SelectObject(dc, old);
  DeleteObject(pen);
}

TEST(Lines, DrawTheSamePixelsAsBefore)
{
  const LineScene scenes[] = {
      {"solid", R2_COPYPEN, PS_SOLID, OPAQUE, false, false, 0x87ECA080u},
      {"xor", R2_XORPEN, PS_SOLID, OPAQUE, false, false, 0x05C739F4u},
      {"not-xor", R2_NOTXORPEN, PS_SOLID, OPAQUE, false, false, 0xF6894536u},
      {"dashed, gaps filled", R2_COPYPEN, PS_DASH, OPAQUE, false, false, 0x24FB6FA9u},
      {"dotted, gaps left", R2_COPYPEN, PS_DOT, TRANSPARENT, false, false, 0xC9D98690u},
      {"clipped to two rectangles", R2_COPYPEN, PS_SOLID, OPAQUE, true, false, 0xA2411D25u},
      {"xor, clipped, moved origins", R2_XORPEN, PS_DASHDOT, OPAQUE, true, true, 0xB59E78D3u},
  };
  for (const auto& s : scenes) {
    SCOPED_TRACE(s.what);
    Canvas canvas(128, 96);
    // The uneven background makes the result of the XOR modes depend on where each pixel lies.
    canvas.Gradient();
    DrawLines(canvas, s);
    // A failure prints the checksum in hex, the form used in the table above.
    EXPECT_EQ(PictureCrc(canvas), s.crc) << std::hex << PictureCrc(canvas);
  }
}

}  // namespace
