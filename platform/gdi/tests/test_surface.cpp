// Wide pens, pattern brushes, ellipses and the DCs the window system makes
// over its surfaces.
#include "gdi_fixture.h"

namespace {

TEST(Pens, WidePenCoversItsWidthAndBothEnds)
{
  Canvas canvas(30, 15, 0);
  HPEN pen = CreatePen(PS_SOLID, 3, RGB(255, 255, 255));
  SelectObject(canvas.dc, pen);
  MoveToEx(canvas.dc, 5, 7, nullptr);
  LineTo(canvas.dc, 20, 7);
  for (int y = 0; y < 15; ++y)
    EXPECT_EQ(canvas.at(12, y) != 0, y >= 6 && y <= 8) << y;
  EXPECT_NE(canvas.at(20, 7), 0u);  // geometric pens draw the end point
  EXPECT_NE(canvas.at(5, 7), 0u);
  EXPECT_EQ(canvas.at(23, 7), 0u);
  SelectObject(canvas.dc, GetStockObject(BLACK_PEN));
  DeleteObject(pen);
}

TEST(Brushes, DibPatternRepeatsFromTheBrushOrigin)
{
  // A 2x2 packed DIB, bottom-up: bottom row red/green, top row blue/white.
  struct {
    BITMAPINFOHEADER h;
    uint32_t px[4];
  } dib{{sizeof(BITMAPINFOHEADER), 2, 2, 1, 32, BI_RGB, 0, 0, 0, 0, 0},
        {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00FFFFFF}};
  HBRUSH brush = CreateDIBPatternBrushPt(&dib, DIB_RGB_COLORS);
  ASSERT_NE(brush, nullptr);
  Canvas canvas(4, 4, 0);
  RECT r{0, 0, 4, 4};
  FillRect(canvas.dc, &r, brush);
  EXPECT_EQ(canvas.at(0, 0), 0x000000FFu);
  EXPECT_EQ(canvas.at(1, 0), 0x00FFFFFFu);
  EXPECT_EQ(canvas.at(0, 1), 0x00FF0000u);
  EXPECT_EQ(canvas.at(3, 3), 0x0000FF00u);
  SetBrushOrgEx(canvas.dc, 1, 0, nullptr);
  FillRect(canvas.dc, &r, brush);
  EXPECT_EQ(canvas.at(1, 0), 0x000000FFu);
  DeleteObject(brush);
  // System colour indices stand for brushes in FillRect.
  FillRect(canvas.dc, &r, reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(5 + 1)));  // COLOR_WINDOW
  EXPECT_EQ(canvas.at(2, 2), 0x00FFFFFFu);
}

TEST(Shapes, EllipseIsSymmetricAndInsideItsBox)
{
  Canvas canvas(40, 30, 0);
  SelectObject(canvas.dc, GetStockObject(WHITE_PEN));
  HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
  SelectObject(canvas.dc, brush);
  Ellipse(canvas.dc, 5, 5, 35, 25);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      if (x < 5 || x >= 35 || y < 5 || y >= 25) {
        EXPECT_EQ(canvas.at(x, y), 0u) << x << "," << y;
      }
      EXPECT_EQ(canvas.at(x, y), canvas.at(39 - x, y)) << x << "," << y;  // mirror about x = 19.5
    }
  EXPECT_EQ(canvas.at(20, 15), 0x000000FFu);
  EXPECT_EQ(canvas.at(5, 5), 0u);
  SelectObject(canvas.dc, GetStockObject(WHITE_BRUSH));
  DeleteObject(brush);
}

TEST(SurfaceDc, OriginAndSystemClip)
{
  HDC mem = CreateCompatibleDC(nullptr);
  HBITMAP screen = CreateCompatibleBitmap(mem, 50, 40);
  HRGN visible = CreateRectRgn(10, 10, 30, 20);
  HDC window = win::gdi::CreateSurfaceDC(screen, POINT{10, 10}, visible);
  ASSERT_NE(window, nullptr);
  RECT all{0, 0, 100, 100};
  FillRect(window, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  RECT box{};
  GetClipBox(window, &box);
  EXPECT_EQ(box.left, 0);
  EXPECT_EQ(box.right, 20);
  EXPECT_EQ(box.bottom, 10);
  std::vector<uint32_t> px(50 * 40);
  GetBitmapBits(screen, 50 * 40 * 4, px.data());
  int white = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 50; ++x) {
      bool in = x >= 10 && x < 30 && y >= 10 && y < 20;
      EXPECT_EQ(px[y * 50 + x] == 0x00FFFFFFu, in) << x << "," << y;
      white += in;
    }
  EXPECT_EQ(white, 200);
  // A surface DC holds no bitmap of its own.
  EXPECT_EQ(SelectObject(window, screen), nullptr);
  DeleteDC(window);
  DeleteObject(visible);
  DeleteObject(screen);
  DeleteDC(mem);
}

}  // namespace

namespace {

TEST(Regions, RoundRectRegionRoundsItsCornersSymmetrically)
{
  HRGN r = CreateRoundRectRgn(10, 20, 110, 80, 30, 20);
  ASSERT_NE(r, nullptr);
  RECT box{};
  EXPECT_EQ(GetRgnBox(r, &box), COMPLEXREGION);
  EXPECT_EQ(box.left, 10);
  EXPECT_EQ(box.top, 20);
  EXPECT_EQ(box.right, 110);
  EXPECT_EQ(box.bottom, 80);
  // The corners are cut, the edges' middles and the centre are in; the
  // right and bottom edges are outside, as for rectangles.
  EXPECT_FALSE(PtInRegion(r, 10, 20));
  EXPECT_FALSE(PtInRegion(r, 109, 79));
  EXPECT_TRUE(PtInRegion(r, 60, 20));
  EXPECT_TRUE(PtInRegion(r, 10, 50));
  EXPECT_TRUE(PtInRegion(r, 109, 50));
  EXPECT_FALSE(PtInRegion(r, 110, 50));
  EXPECT_FALSE(PtInRegion(r, 60, 80));
  // Mirror images: every pixel has its partners across both axes.
  for (int y = 20; y < 80; ++y)
    for (int x = 10; x < 110; ++x) {
      BOOL in = PtInRegion(r, x, y);
      ASSERT_EQ(in, PtInRegion(r, 119 - x, y)) << x << "," << y;
      ASSERT_EQ(in, PtInRegion(r, x, 99 - y)) << x << "," << y;
    }
  // Rows near the top are narrower than those below them.
  int previous = 0;
  for (int y = 20; y < 30; ++y) {
    int width = 0;
    for (int x = 10; x < 110; ++x)
      width += PtInRegion(r, x, y) ? 1 : 0;
    EXPECT_GE(width, previous);
    previous = width;
  }
  DeleteObject(r);
  // No rounding is the rectangle; swapped corners are put right.
  HRGN plain = CreateRoundRectRgn(50, 40, 0, 0, 0, 0);
  EXPECT_EQ(GetRgnBox(plain, &box), SIMPLEREGION);
  EXPECT_TRUE(PtInRegion(plain, 0, 0));
  EXPECT_FALSE(PtInRegion(plain, 50, 39));
  DeleteObject(plain);
}

}  // namespace
