// Blits with raster operations, stretching, colour keys, alpha blending and
// the DIB conversions.
#include <cstring>

#include "gdi_fixture.h"

namespace {

// Draws on small canvases through the GDI calls and compares the resulting pixels with values
// written out by hand or computed by a lambda beside the call. Each test makes its own DCs and
// bitmaps, so the tests can run in any order. Where an operation must leave part of the
// destination alone, the canvas is filled beforehand with values that can't be mistaken for copied
// ones. Expected colours are in memory order, 0x00RRGGBB, while brushes, keys and text colours are
// passed as RGB().
TEST(Blit, RasterOperationsAreBitwise)
{
  struct Case {
    DWORD rop;
    uint32_t (*expected)(uint32_t s, uint32_t d);
  };
  // Each lambda gets the source pixel and the destination pixel from before the blit. The
  // inverting entries mask their result because ~ also sets the top byte, which holds no colour.
  const Case cases[] = {
      {SRCCOPY, [](uint32_t s, uint32_t) { return s; }},
      {SRCINVERT, [](uint32_t s, uint32_t d) { return s ^ d; }},
      {SRCAND, [](uint32_t s, uint32_t d) { return s & d; }},
      {SRCPAINT, [](uint32_t s, uint32_t d) { return s | d; }},
      {NOTSRCCOPY, [](uint32_t s, uint32_t) { return ~s & 0x00FFFFFFu; }},
      {SRCERASE, [](uint32_t s, uint32_t d) { return s & ~d & 0x00FFFFFFu; }},
  };
  for (const Case& c : cases) {
    Canvas src(8, 8), dst(8, 8);
    src.Gradient();
    dst.Gradient();
    // Makes the destination differ from the source. With two equal gradients SRCINVERT would give
    // 0 everywhere, and copy, AND and OR would look the same. Pixel 0 is 0x0B in the source and
    // becomes 0x0B * 7 + 0x3C = 0x89 here.
    for (int i = 0; i < 64; ++i)
      dst.bits[i] = (dst.bits[i] * 7u + 0x3C) & 0x00FFFFFFu;
    // Taken before the blit, which overwrites the destination the expected values are computed
    // from.
    std::vector<uint32_t> s = src.Pixels(), d = dst.Pixels();
    ASSERT_TRUE(BitBlt(dst.dc, 0, 0, 8, 8, src.dc, 0, 0, c.rop));
    for (int i = 0; i < 64; ++i)
      EXPECT_EQ(dst.bits[i] & 0x00FFFFFFu, c.expected(s[i], d[i]) & 0x00FFFFFFu) << std::hex << c.rop;
  }
}

TEST(Blit, SourceInvertTwiceRestoresAndPatternOpsUseTheBrush)
{
  Canvas src(16, 16), dst(16, 16);
  src.Gradient();
  // Gives neighbouring pixels different values. Only i = 255 goes past 24 bits, and the mask cuts
  // it back so the top byte stays 0 throughout.
  for (int i = 0; i < 256; ++i)
    dst.bits[i] = static_cast<uint32_t>(i * 0x010203) & 0x00FFFFFFu;
  std::vector<uint32_t> before = dst.Pixels();
  // The rectangle starts away from the origin in both canvases, and at different places, so an
  // offset that is dropped or swapped changes which pixels are combined. XOR with the same source
  // undoes itself only if both calls pair the same pixels.
  BitBlt(dst.dc, 3, 2, 10, 10, src.dc, 1, 1, SRCINVERT);
  EXPECT_NE(dst.Pixels(), before);
  BitBlt(dst.dc, 3, 2, 10, 10, src.dc, 1, 1, SRCINVERT);
  EXPECT_EQ(dst.Pixels(), before);

  HBRUSH brush = CreateSolidBrush(RGB(0x11, 0x22, 0x33));
  SelectObject(dst.dc, brush);
  PatBlt(dst.dc, 0, 0, 4, 4, PATINVERT);
  // Pixel (1, 1) is index 1 * 16 + 1 = 17, and 17 * 0x010203 is 0x00112233, the brush's own
  // colour, so the XOR comes to 0 here.
  EXPECT_EQ(dst.at(1, 1), before[17] ^ 0x00112233u);
  PatBlt(dst.dc, 0, 0, 4, 4, PATCOPY);
  EXPECT_EQ(dst.at(3, 3), 0x00112233u);
  // The right and bottom edges of the rectangle are exclusive: (3, 3) is the last pixel painted
  // and (4, 4) keeps its value.
  EXPECT_EQ(dst.at(4, 4), before[4 * 16 + 4]);
  PatBlt(dst.dc, 0, 0, 2, 2, BLACKNESS);
  EXPECT_EQ(dst.at(0, 0), 0u);
  // Takes the brush out of the DC before it is deleted, as a selected object can't be.
  SelectObject(dst.dc, GetStockObject(WHITE_BRUSH));
  DeleteObject(brush);
}

TEST(Blit, OverlappingBlitReadsTheOldPixels)
{
  Canvas c(10, 1);
  for (int x = 0; x < 10; ++x)
    c.at(x, 0) = static_cast<uint32_t>(x);
  // The destination begins two pixels to the right of the source in the same row. A plain
  // left-to-right copy would read pixels it had just written and give 0 1 0 1 0 1 0 1 8 9.
  BitBlt(c.dc, 2, 0, 6, 1, c.dc, 0, 0, SRCCOPY);
  const uint32_t expected[] = {0, 1, 0, 1, 2, 3, 4, 5, 8, 9};
  for (int x = 0; x < 10; ++x)
    EXPECT_EQ(c.at(x, 0), expected[x]) << x;
}

TEST(Blit, StretchNearestAndMirror)
{
  Canvas src(2, 2), dst(4, 4, 0);
  src.at(0, 0) = 1;
  src.at(1, 0) = 2;
  src.at(0, 1) = 3;
  src.at(1, 1) = 4;
  ASSERT_TRUE(StretchBlt(dst.dc, 0, 0, 4, 4, src.dc, 0, 0, 2, 2, SRCCOPY));
  const uint32_t doubled[4][4] = {{1, 1, 2, 2}, {1, 1, 2, 2}, {3, 3, 4, 4}, {3, 3, 4, 4}};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(dst.at(x, y), doubled[y][x]);
  // A negative destination width mirrors: the run ends at x - 1.
  Canvas mirrored(2, 2, 0);
  // Starting at x = 2 with width -2, the blit covers x = 1 and then x = 0. Source column 0 lands
  // at x = 1 and column 1 at x = 0.
  StretchBlt(mirrored.dc, 2, 0, -2, 2, src.dc, 0, 0, 2, 2, SRCCOPY);
  EXPECT_EQ(mirrored.at(0, 0), 2u);
  EXPECT_EQ(mirrored.at(1, 0), 1u);
  EXPECT_EQ(mirrored.at(0, 1), 4u);
  // Shrinking picks pixels, never blends, in the default mode.
  Canvas wide(8, 1), narrow(2, 1, 0);
  for (int x = 0; x < 8; ++x)
    wide.at(x, 0) = static_cast<uint32_t>(10 + x);
  // Each destination pixel stands for four source pixels and takes the one at the centre of its
  // span: 0.5 * 4 = 2 gives 10 + 2 = 12, and 1.5 * 4 = 6 gives 10 + 6 = 16.
  StretchBlt(narrow.dc, 0, 0, 2, 1, wide.dc, 0, 0, 8, 1, SRCCOPY);
  EXPECT_EQ(narrow.at(0, 0), 12u);
  EXPECT_EQ(narrow.at(1, 0), 16u);
}

// Rows that pick the same source row: through a rectangular clip, mirrored,
// and with the source partly beyond its surface, where the destination's
// own pixels stay (they differ from row to row here).
TEST(Blit, StretchedRowsRepeatOnlyWhatTheCopyWrites)
{
  Canvas src(2, 2);
  src.at(0, 0) = 1;
  src.at(1, 0) = 2;
  src.at(0, 1) = 3;
  src.at(1, 1) = 4;
  struct Case {
    const char* what;
    // Left edge of the source rectangle. At -1 its first column lies outside the bitmap, so the
    // left three destination columns have nothing to read and the right three show source column
    // 0.
    int xs;
    int hd;                   // destination height (negative: mirrored)
    RECT clip;                // empty: none
    uint32_t expected[6][6];  // 0: the destination's own pixel stays
  };
  // Two source pixels stretched to six give runs of three, so a destination row equals the one
  // above it except where a new source row begins. The clip takes one column and one row off each
  // side, which leaves runs of two.
  const Case cases[] = {
      {"clipped",
       0,
       6,
       {1, 1, 5, 5},
       {{0, 0, 0, 0, 0, 0},
        {0, 1, 1, 2, 2, 0},
        {0, 1, 1, 2, 2, 0},
        {0, 3, 3, 4, 4, 0},
        {0, 3, 3, 4, 4, 0},
        {0, 0, 0, 0, 0, 0}}},
      {"mirrored",
       0,
       -6,
       {},
       {{3, 3, 3, 4, 4, 4},
        {3, 3, 3, 4, 4, 4},
        {3, 3, 3, 4, 4, 4},
        {1, 1, 1, 2, 2, 2},
        {1, 1, 1, 2, 2, 2},
        {1, 1, 1, 2, 2, 2}}},
      {"source beyond its left edge",
       -1,
       6,
       {},
       {{0, 0, 0, 1, 1, 1},
        {0, 0, 0, 1, 1, 1},
        {0, 0, 0, 1, 1, 1},
        {0, 0, 0, 3, 3, 3},
        {0, 0, 0, 3, 3, 3},
        {0, 0, 0, 3, 3, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Canvas dst(6, 6, 0);
    // Own pixels start at 100 and differ from one another, while copied ones are 1 to 4. If a
    // finished row were repeated whole, row 1 of the last case would show 100 at its left end
    // instead of its own 110.
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 6; ++x)
        dst.at(x, y) = static_cast<uint32_t>(100 + 10 * y + x);
    // The empty rectangle has right equal to left and leaves the DC unclipped.
    if (c.clip.right > c.clip.left)
      IntersectClipRect(dst.dc, c.clip.left, c.clip.top, c.clip.right, c.clip.bottom);
    // A negative height starts at y = 6 and runs upwards to row 0, so source row 0 ends up at the
    // bottom.
    ASSERT_TRUE(StretchBlt(dst.dc, 0, c.hd < 0 ? 6 : 0, 6, c.hd, src.dc, c.xs, 0, 2, 2, SRCCOPY));
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 6; ++x) {
        const uint32_t own = static_cast<uint32_t>(100 + 10 * y + x);
        EXPECT_EQ(dst.at(x, y), c.expected[y][x] != 0 ? c.expected[y][x] : own) << x << "," << y;
      }
  }
}

// A copy at the same size takes each source row one for one, from where
// the destination's left edge, clip or window origin lets it start.
TEST(Blit, SameSizeCopyTakesEachRowFromTheRightColumn)
{
  // Within 12 columns and 8 rows the gradient's red byte differs by column and its green byte by
  // row, so a wrong pixel tells which source position it came from.
  Canvas src(12, 8);
  src.Gradient();
  struct Case {
    const char* what;
    int xd, yd;  // destination, logical
    int xs, ys;  // source
    RECT clip;   // empty: none
    POINT windowOrg;
  };
  const Case cases[] = {
      {"at the origin", 0, 0, 0, 0, {}, {0, 0}},
      {"from inside the source", 1, 2, 3, 1, {}, {0, 0}},
      {"left of the surface", -4, 0, 0, 0, {}, {0, 0}},
      {"clip cutting the left", 0, 0, 2, 0, {3, 1, 8, 5}, {0, 0}},
      {"window origin moved down", 0, 0, 0, 0, {}, {0, 3}},
      {"window origin moved right", 0, 0, 0, 0, {}, {2, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Canvas dst(10, 6, 0);
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 10; ++x)
        dst.at(x, y) = static_cast<uint32_t>(100 + 10 * y + x);
    // A logical point is the device point plus the window origin. With the origin at (2, 0), the
    // logical left edge 0 lies two pixels left of the surface.
    SetWindowOrgEx(dst.dc, c.windowOrg.x, c.windowOrg.y, nullptr);
    // The table gives the clip in device pixels, but IntersectClipRect takes logical ones, hence
    // the added origin.
    if (c.clip.right > c.clip.left)
      IntersectClipRect(dst.dc, c.clip.left + c.windowOrg.x, c.clip.top + c.windowOrg.y, c.clip.right + c.windowOrg.x,
                        c.clip.bottom + c.windowOrg.y);
    // The blit has the full size of the source, which is larger than the destination, so the right
    // and bottom are cut off by the surface as well as by the case's own offsets.
    ASSERT_TRUE(BitBlt(dst.dc, c.xd, c.yd, 12, 8, src.dc, c.xs, c.ys, SRCCOPY));
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 10; ++x) {
        // Runs the mapping backwards, from device pixel to source pixel. With xd = -4, x = 0 reads
        // column 4 and x = 7 reads column 11; x = 8 would need column 12, which doesn't exist, so
        // that pixel keeps its own value.
        const int sx = x + c.windowOrg.x - c.xd + c.xs;
        const int sy = y + c.windowOrg.y - c.yd + c.ys;
        const bool clipped = c.clip.right > c.clip.left &&
                             (x < c.clip.left || x >= c.clip.right || y < c.clip.top || y >= c.clip.bottom);
        // Below c.xs or c.ys the pixel lies before the blit's left or top edge; from 12 or 8 on,
        // it lies past the source. For xd = 1 and xs = 3, x = 0 gives sx = 2 and isn't copied.
        const bool copied = !clipped && sx >= c.xs && sy >= c.ys && sx < 12 && sy < 8;
        EXPECT_EQ(dst.at(x, y), copied ? src.at(sx, sy) : static_cast<uint32_t>(100 + 10 * y + x)) << x << "," << y;
      }
  }
}

TEST(Blit, TransparentImageSkipsTheKeyColour)
{
  Canvas src(4, 1), dst(4, 1, 0x00010203);
  src.at(0, 0) = 0x00FF00FF;  // magenta: the key
  src.at(1, 0) = 0x00112233;
  src.at(2, 0) = 0xFFFF00FF;  // magenta with an alpha byte is still the key
  // One step away from the key in blue, to show that the match is exact and has no tolerance.
  src.at(3, 0) = 0x00FF00FE;
  ASSERT_TRUE(TransparentImage(dst.dc, 0, 0, 4, 1, src.dc, 0, 0, 4, 1, RGB(255, 0, 255)));
  EXPECT_EQ(dst.at(0, 0), 0x00010203u);
  EXPECT_EQ(dst.at(1, 0), 0x00112233u);
  EXPECT_EQ(dst.at(2, 0), 0x00010203u);
  EXPECT_EQ(dst.at(3, 0), 0x00FF00FEu);
  // A bitmap handle as the source works as well as a DC.
  Canvas dst2(4, 1, 0);
  // The handle is borrowed: the bitmap stays selected in src's DC during the call, and src deletes
  // it.
  HBITMAP b = static_cast<HBITMAP>(GetCurrentObject(src.dc, OBJ_BITMAP));
  ASSERT_TRUE(TransparentImage(dst2.dc, 0, 0, 4, 1, b, 0, 0, 4, 1, RGB(255, 0, 255)));
  EXPECT_EQ(dst2.at(1, 0), 0x00112233u);
  EXPECT_EQ(dst2.at(0, 0), 0u);
}

TEST(Blit, AlphaBlendConstantAndPerPixel)
{
  Canvas src(2, 1), dst(2, 1, 0x00204060);
  src.at(0, 0) = 0x00C0A080;
  src.at(1, 0) = 0x00C0A080;
  // With the format byte 0 the source's own top byte is ignored and the constant 0xA0 applies to
  // the whole rectangle.
  BLENDFUNCTION constant{AC_SRC_OVER, 0, 0xA0, 0};
  ASSERT_TRUE(AlphaBlend(dst.dc, 0, 0, 2, 1, src.dc, 0, 0, 2, 1, constant));
  // Adding 127 before the division rounds to the nearest value. Red: (192 * 160 + 32 * 95 + 127) /
  // 255 = 132, or 0x84.
  auto mix = [](uint32_t s, uint32_t d, uint32_t a) { return (s * a + d * (255 - a) + 127) / 255; };
  uint32_t want = (mix(0xC0, 0x20, 0xA0) << 16) | (mix(0xA0, 0x40, 0xA0) << 8) | mix(0x80, 0x60, 0xA0);
  EXPECT_EQ(dst.at(0, 0), want);

  // Premultiplied source: opaque pixels replace, transparent ones keep.
  Canvas psrc(3, 1), pdst(3, 1, 0x00204060);
  psrc.at(0, 0) = 0xFF112233;
  psrc.at(1, 0) = 0x00000000;
  psrc.at(2, 0) = 0x80402010;  // half alpha, premultiplied
  BLENDFUNCTION perPixel{AC_SRC_OVER, 0, 0xFF, AC_SRC_ALPHA};
  ASSERT_TRUE(AlphaBlend(pdst.dc, 0, 0, 3, 1, psrc.dc, 0, 0, 3, 1, perPixel));
  EXPECT_EQ(pdst.at(0, 0) & 0x00FFFFFFu, 0x00112233u);
  EXPECT_EQ(pdst.at(1, 0), 0x00204060u);
  // The source is already multiplied by its alpha, so only the destination is scaled. Red: 64 +
  // (32 * 127 + 127) / 255 = 64 + 16 = 80. Scaling the source again would darken it.
  auto over = [](uint32_t s, uint32_t d) { return s + (d * (255 - 0x80) + 127) / 255; };
  EXPECT_EQ(pdst.at(2, 0) & 0x00FFFFFFu, (over(0x40, 0x20) << 16) | (over(0x20, 0x40) << 8) | over(0x10, 0x60));

  // A source rectangle outside the source bitmap is refused.
  EXPECT_FALSE(AlphaBlend(dst.dc, 0, 0, 2, 1, src.dc, 1, 0, 2, 1, constant));
}

TEST(Blit, MonochromeSourceTakesTextAndBackgroundColours)
{
  const BYTE bits[] = {0xA0, 0x00};  // 1 0 1 0 (one 16-bit row)
  HBITMAP mono = CreateBitmap(4, 1, 1, 1, bits);
  HDC mdc = CreateCompatibleDC(nullptr);
  SelectObject(mdc, mono);
  Canvas dst(4, 1, 0);
  SetTextColor(dst.dc, RGB(255, 0, 0));
  SetBkColor(dst.dc, RGB(0, 0, 255));
  // The colours are taken from the destination DC, not from the monochrome one, which is why they
  // are set on dst.dc.
  BitBlt(dst.dc, 0, 0, 4, 1, mdc, 0, 0, SRCCOPY);
  EXPECT_EQ(dst.at(0, 0), 0x000000FFu);  // 1 bits: background
  EXPECT_EQ(dst.at(1, 0), 0x00FF0000u);  // 0 bits: text colour
  // The DC goes first, so that the bitmap is no longer selected when it is deleted.
  DeleteDC(mdc);
  DeleteObject(mono);
}

TEST(Dib, GetDIBitsAndCreateDIBitmapRoundTrip)
{
  Canvas c(3, 2);
  c.at(0, 0) = 0x00010203;
  c.at(2, 1) = 0x00A0B0C0;
  HBITMAP bitmap = static_cast<HBITMAP>(GetCurrentObject(c.dc, OBJ_BITMAP));
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  // With no buffer and a bit count of 0, the call only fills in the header. The later lines change
  // just the depth and compression and rely on the size found here.
  ASSERT_NE(GetDIBits(c.dc, bitmap, 0, 2, nullptr, &info, DIB_RGB_COLORS), 0);
  EXPECT_EQ(info.bmiHeader.biWidth, 3);
  EXPECT_EQ(info.bmiHeader.biHeight, 2);
  // 24 bits, bottom-up: the first row in memory is the bottom row.
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  // A row of three 24-bit pixels takes 9 bytes and is padded to a multiple of four, so 12.
  std::vector<BYTE> rows(2 * 12);
  ASSERT_EQ(GetDIBits(c.dc, bitmap, 0, 2, rows.data(), &info, DIB_RGB_COLORS), 2);
  // Bytes run blue, green, red. Offset 6 is the third pixel of the bottom row, (2, 1), and offset
  // 12 is the start of the top row, (0, 0).
  EXPECT_EQ(rows[6], 0xC0);
  EXPECT_EQ(rows[7], 0xB0);
  EXPECT_EQ(rows[8], 0xA0);
  EXPECT_EQ(rows[12], 0x03);
  EXPECT_EQ(rows[14], 0x01);
  HBITMAP copy = CreateDIBitmap(c.dc, &info.bmiHeader, CBM_INIT, rows.data(), &info, DIB_RGB_COLORS);
  ASSERT_NE(copy, nullptr);
  std::vector<uint32_t> pixels(6);
  // GetBitmapBits returns rows from the top, so index 5 is (2, 1) again: the bottom-up order has
  // been undone on the way in.
  ASSERT_EQ(GetBitmapBits(copy, 24, pixels.data()), 24);
  EXPECT_EQ(pixels[0], 0x00010203u);
  EXPECT_EQ(pixels[5], 0x00A0B0C0u);
  DeleteObject(copy);

  // A 32-bpp top-down header as the thumbnails use.
  BITMAPINFOHEADER top{};
  top.biSize = 40;
  top.biWidth = 2;
  top.biHeight = -2;
  top.biPlanes = 1;
  top.biBitCount = 32;
  top.biCompression = BI_RGB;
  top.biXPelsPerMeter = 1;
  top.biYPelsPerMeter = 1;
  const uint32_t px[] = {1, 2, 3, 4};
  // A bare header can stand in for a BITMAPINFO because 32-bit BI_RGB data has no colour table to
  // read after it.
  HBITMAP made = CreateDIBitmap(c.dc, &top, CBM_INIT, px, reinterpret_cast<BITMAPINFO*>(&top), DIB_RGB_COLORS);
  ASSERT_EQ(GetBitmapBits(made, 16, pixels.data()), 16);
  EXPECT_EQ(pixels[0], 1u);
  EXPECT_EQ(pixels[3], 4u);
  DeleteObject(made);
}

TEST(Dib, SectionPointerIsThePixelsAndBottomUpSectionsFlip)
{
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = 2;
  info.bmiHeader.biHeight = 2;  // bottom-up
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* p = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP b = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &p, nullptr, 0);
  ASSERT_NE(b, nullptr);
  SelectObject(dc, b);
  SetPixel(dc, 0, 0, RGB(1, 2, 3));
  EXPECT_EQ(static_cast<uint32_t*>(p)[2], 0x00010203u);  // top row is last in memory
  DIBSECTION ds{};
  ASSERT_EQ(GetObject(b, sizeof ds, &ds), static_cast<int>(sizeof ds));
  EXPECT_EQ(ds.dsBm.bmBits, p);
  EXPECT_EQ(ds.dsBmih.biHeight, 2);
  // Comes after the checks on p, because the next call is handed &p and may overwrite it. A depth
  // of 8 has to be refused with null.
  info.bmiHeader.biBitCount = 8;
  EXPECT_EQ(CreateDIBSection(dc, &info, DIB_RGB_COLORS, &p, nullptr, 0), nullptr);
  DeleteDC(dc);
  DeleteObject(b);
}

TEST(Icons, MaskAndColourDraw)
{
  const BYTE maskBits[] = {0x40, 0x00, 0x40, 0x00};  // 2x2: right column transparent
  HBITMAP mask = CreateBitmap(2, 2, 1, 1, maskBits);
  Canvas color(2, 2, 0x00FF0000);
  ICONINFO ii{TRUE, 0, 0, mask, static_cast<HBITMAP>(GetCurrentObject(color.dc, OBJ_BITMAP))};
  // Where the mask bit is 1, the colour is XORed onto the destination, so it must be 0 for the
  // background to show through unchanged.
  color.at(1, 0) = 0;
  color.at(1, 1) = 0;
  HICON icon = CreateIconIndirect(&ii);
  ASSERT_NE(icon, nullptr);
  Canvas dst(2, 2, 0x00123456);
  // Width and height 0 without DI_DEFAULTSIZE mean the icon's own size, 2 by 2.
  ASSERT_TRUE(DrawIconEx(dst.dc, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL));
  EXPECT_EQ(dst.at(0, 0), 0x00FF0000u);
  EXPECT_EQ(dst.at(1, 1), 0x00123456u);
  EXPECT_TRUE(DestroyIcon(icon));
  // The first call ended the handle, so a second one has to fail instead of freeing twice.
  EXPECT_FALSE(DestroyIcon(icon));
  DeleteObject(mask);
}

}  // namespace

namespace {

TEST(Blit, HalftoneAveragesWhenShrinking)
{
  Canvas src(2, 1), dst(1, 1, 0x00123456);
  src.at(0, 0) = 0x00000000;
  src.at(1, 0) = 0x00FEFEFE;
  SetStretchBltMode(dst.dc, HALFTONE);
  StretchBlt(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, 2, 1, SRCCOPY);
  // The average of 0x00 and 0xFE is 0x7F. The wide bounds leave the rounding open but still shut
  // out both source values, which is what picking a single pixel would give.
  uint32_t g = dst.at(0, 0) & 0xFF;
  EXPECT_GT(g, 0x40u);
  EXPECT_LT(g, 0xC0u);
  SetStretchBltMode(dst.dc, COLORONCOLOR);
  StretchBlt(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, 2, 1, SRCCOPY);
  EXPECT_EQ(dst.at(0, 0) & 0x00FFFFFFu, 0x00FEFEFEu);  // nearest: the pixel at the centre
}

TEST(Dib, PartialScanLinesOfTopDownData)
{
  Canvas c(2, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 2; ++x)
      c.at(x, y) = static_cast<uint32_t>(y * 16 + x);
  HBITMAP b = static_cast<HBITMAP>(GetCurrentObject(c.dc, OBJ_BITMAP));
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), 2, -3, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  uint32_t rows[4] = {};
  ASSERT_EQ(GetDIBits(c.dc, b, 1, 2, rows, &info, DIB_RGB_COLORS), 2);
  EXPECT_EQ(rows[0], 16u);
  EXPECT_EQ(rows[3], 33u);
  // SetDIBits writes the same lines back.
  const uint32_t fresh[4] = {100, 101, 102, 103};
  ASSERT_EQ(SetDIBits(c.dc, b, 1, 2, fresh, &info, DIB_RGB_COLORS), 2);
  EXPECT_EQ(c.at(0, 1), 100u);
  EXPECT_EQ(c.at(1, 2), 103u);
  EXPECT_EQ(c.at(0, 0), 0u);
  // Unsupported output depths are refused, not guessed.
  info.bmiHeader.biBitCount = 16;
  EXPECT_EQ(GetDIBits(c.dc, b, 0, 3, rows, &info, DIB_RGB_COLORS), 0);
}

TEST(Frames, PushButtonAndSunkenEdge)
{
  Canvas c(10, 8, 0);
  RECT r{0, 0, 10, 8};
  ASSERT_TRUE(DrawFrameControl(c.dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_INACTIVE));
  EXPECT_EQ(c.at(0, 0), 0x00FFFFFFu);  // highlight on the top left
  EXPECT_EQ(c.at(9, 7), 0x00000000u);  // dark shadow on the bottom right
  EXPECT_EQ(c.at(8, 6), 0x00808080u);  // shadow inside it
  EXPECT_EQ(c.at(5, 4), 0x00C0C0C0u);  // the face
  Canvas e(10, 8, 0x00123456);
  RECT er{0, 0, 10, 8};
  // Only the bottom side is drawn, as two lines in rows 7 and 6, so row 5 keeps the canvas colour.
  // BF_ADJUST then takes those two rows off the rectangle, moving its bottom from 8 to 6.
  ASSERT_TRUE(DrawEdge(e.dc, &er, EDGE_SUNKEN, BF_BOTTOM | BF_ADJUST));
  EXPECT_EQ(e.at(4, 7), 0x00FFFFFFu);
  EXPECT_EQ(e.at(4, 6), 0x00C0C0C0u);
  EXPECT_EQ(e.at(4, 5), 0x00123456u);
  EXPECT_EQ(er.bottom, 6);
}

}  // namespace
