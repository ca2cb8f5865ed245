// The screen page back-end: page geometry at several resolutions, the
// conversion of report points to pixels, fonts and text measuring, text
// placement, images, the page list and the copy of a page at a scale.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

#include "ScreenTestSupport.h"
#include "rengine/RengineException.h"
#include "reportscreen/PrinterScreenBackend.h"

#undef DrawText

using rengine::Alignment;
using rengine::Point;
using rengine::PrinterScreenBackend;
using rengine::Rect;
using screentest::Canvas;

namespace {

const COLORREF White = RGB(255, 255, 255);
const COLORREF Black = RGB(0, 0, 0);

// The family name only; size and the other settings keep the defaults of FontParams.
treport::FontParams Face(const char* name = "Courier New")
{
  treport::FontParams font;
  font.name = name;
  return font;
}

// The page as it stands, read back through a copy at scale 1.
std::unique_ptr<Canvas> PageImage(PrinterScreenBackend& backend, int index)
{
  // The canvas takes the size of the page itself, whatever the resolution. It starts magenta, so
  // any pixel the copy failed to cover shows up as neither paper nor ink.
  rengine::ScreenPage& page = backend.Pages().Page(index);
  auto canvas = std::make_unique<Canvas>(page.width, page.height, RGB(255, 0, 255));
  EXPECT_TRUE(rengine::DrawPreviewPage(canvas->Dc(), 1.0, backend, index));
  return canvas;
}

// The reference is "screen" or "printer"; anything other than "screen" is made as a printer DC.
struct GeometryCase {
  const char* reference;
  int dpi;
  bool landscape;
  int width;   // pixels
  int height;  // pixels
};

class ScreenBackendGeometry : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(ScreenBackendGeometry, A4PageInPixelsReadsBackAsA4InPoints)
{
  const GeometryCase& c = GetParam();
  HDC reference =
      std::string(c.reference) == "screen" ? screentest::ScreenDc(c.dpi) : screentest::PrinterDc(c.dpi, false);
  {
    // The inner braces end the backend's life before its reference DC is deleted below.
    PrinterScreenBackend backend(Face(), c.landscape, reference);
    rengine::ScreenPage& page = backend.Pages().Page(0);
    EXPECT_EQ(page.width, c.width);
    EXPECT_EQ(page.height, c.height);
    const rengine::PageSize size = backend.GetPageSize();
    // The size in points must come back whole from a rounded pixel size. At 96 dpi, 793 pixels are
    // 594.75 points and 1123 are 842.25, so only rounding to nearest gives 595 by 842; truncation
    // would give 594.
    EXPECT_EQ(size.width, c.landscape ? 842.0 : 595.0);
    EXPECT_EQ(size.height, c.landscape ? 595.0 : 842.0);
    // The whole page is white, nothing beyond it.
    auto image = PageImage(backend, 0);
    EXPECT_EQ(image->CountOther(White, RECT{0, 0, c.width, c.height}), 0);
  }
  DeleteDC(reference);
  win::gdi::SetScreenMetrics(800, 600, 96);
}

// Pixels are points times dpi / 72, rounded to nearest. At 72 dpi a pixel is a point, so the page
// is exactly 595 by 842.
INSTANTIATE_TEST_SUITE_P(
    Resolutions, ScreenBackendGeometry,
    ::testing::Values(GeometryCase{"screen", 96, false, 793, 1123}, GeometryCase{"screen", 96, true, 1123, 793},
                      GeometryCase{"screen", 150, false, 1240, 1754}, GeometryCase{"screen", 300, false, 2479, 3508},
                      GeometryCase{"printer", 150, false, 1240, 1754}, GeometryCase{"printer", 300, true, 3508, 2479},
                      GeometryCase{"printer", 72, false, 595, 842}),
    [](const auto& info) {
      return std::string(info.param.reference) + std::to_string(info.param.dpi) +
             (info.param.landscape ? "_landscape" : "_portrait");
    });

// The reference DC is a member, so it outlives the backends that the tests keep as locals.
class ScreenBackend : public ::testing::Test {
protected:
  void SetUp() override { reference = screentest::ScreenDc(96); }
  void TearDown() override { DeleteDC(reference); }

  HDC reference = nullptr;
};

TEST_F(ScreenBackend, PointsLoseTheirFractionsBeforeTheyBecomePixels)
{
  PrinterScreenBackend backend(Face(), false, reference);
  // A line along y = 50.2 from x = 100.7: it starts on pixel (133, 1056).
  backend.DrawLine(Point{100.7, 50.2}, Point{200.0, 50.2});
  // Across, 100.7 becomes 100, and 100 * 96 / 72 = 133.3 gives column 133; with the fraction kept
  // it would be 134. Down, 50.2 becomes 50, and the flip gives 842 - 50 = 792 points, which is row
  // 1056.
  auto image = PageImage(backend, 0);
  EXPECT_EQ(image->Pixel(133, 1056), Black);
  EXPECT_EQ(image->Pixel(132, 1056), White);
  EXPECT_EQ(image->Pixel(133, 1055), White);
  EXPECT_EQ(image->Pixel(133, 1057), White);
  EXPECT_EQ(image->BoundsOfOther(White).right, 267);  // up to pixel 267 of 200 points, which is left out
}

TEST_F(ScreenBackend, FontsAreMadeAtTheReferenceResolution)
{
  // Pixels are points * dpi / 72, rounded to nearest: 8 points at 96 dpi are 10.67, so 11, and at
  // 300 dpi 33.3, so 33.
  struct {
    int dpi;
    int points;
    int pixels;
  } const cases[] = {{96, 8, 11}, {96, 10, 13}, {96, 12, 16}, {300, 8, 33}, {300, 12, 50}};
  for (const auto& c : cases) {
    HDC dc = c.dpi == 96 ? screentest::ScreenDc(96) : screentest::PrinterDc(c.dpi, false);
    PrinterScreenBackend backend(Face(), false, dc);
    backend.SetFont(treport::FontDesc("Courier New", c.points));
    LOGFONTW font{};
    ASSERT_EQ(GetObjectW(backend.Pages().Font(), sizeof font, &font), static_cast<int>(sizeof font));
    // A negative lfHeight asks GDI for the character height; a positive one would mean the cell
    // height, with the internal leading, and give smaller letters.
    EXPECT_EQ(font.lfHeight, -c.pixels) << c.dpi << " dpi, " << c.points << " points";
    EXPECT_EQ(std::u16string(font.lfFaceName), u"Courier New");
    DeleteDC(dc);
  }
}

TEST_F(ScreenBackend, StartsWithTheDefaultFontOfEightPoints)
{
  PrinterScreenBackend backend(Face("Times New Roman"), false, reference);
  EXPECT_EQ(backend.GetCurrentFont(), treport::FontDesc("Times New Roman", 8));
  EXPECT_EQ(backend.GetDefaultFontName(), "Times New Roman");
  LOGFONTW font{};
  GetObjectW(backend.Pages().Font(), sizeof font, &font);
  // 8 points at 96 dpi are 10.67 pixels, rounded to 11.
  EXPECT_EQ(font.lfHeight, -11);
}

TEST_F(ScreenBackend, SavingAndRestoringStateKeepsTheFontSetInBetween)
{
  PrinterScreenBackend backend(Face(), false, reference);
  backend.SaveState();
  backend.SetFont(treport::FontDesc("Arial", 12));
  // The font is not part of the saved state, so a caller that wants the old one back has to set it
  // again.
  backend.RestoreState();
  EXPECT_EQ(backend.GetCurrentFont(), treport::FontDesc("Arial", 12));
}

TEST_F(ScreenBackend, TextHeightIsWholeLinesLessOnePixel)
{
  PrinterScreenBackend backend(Face(), false, reference);
  backend.SetFont(treport::FontDesc("Courier New", 10));
  // The expected heights are measured with the backend's own font in a second DC, because they
  // depend on the face that is installed and cannot be fixed numbers.
  HDC probe = CreateCompatibleDC(reference);
  HGDIOBJ previous = SelectObject(probe, backend.Pages().Font());
  TEXTMETRICW metrics{};
  GetTextMetricsW(probe, &metrics);
  SIZE word{};
  GetTextExtentPoint32W(probe, u"alpha ", 6, &word);
  // The old font goes back before the DC is deleted, so the backend's font is no longer selected
  // anywhere.
  SelectObject(probe, previous);
  DeleteDC(probe);
  const int t = metrics.tmHeight;
  ASSERT_GT(t, 0);

  // A text of n lines is n * t - 1 pixels high, turned into points by MulDiv, which rounds to
  // nearest. With t = 16, one line is 15 pixels or 11.25 points, so 11. An empty text still takes
  // one line.
  EXPECT_EQ(backend.GetTextHeight("alpha", 400.0), MulDiv(t - 1, 72, 96));
  EXPECT_EQ(backend.GetTextHeight("", 400.0), MulDiv(t - 1, 72, 96));
  EXPECT_EQ(backend.GetTextHeight("alpha\nbeta", 400.0), MulDiv(2 * t - 1, 72, 96));
  // Five words in a width of two: three lines.
  const double twoWords = std::floor(2.0 * word.cx * 72 / 96) + 1.0;
  // The width is that of "alpha " twice, cut to whole points, plus one point to make up for the
  // cut. A third word does not fit, so five words break as two, two and one.
  EXPECT_EQ(backend.GetTextHeight("alpha alpha alpha alpha alpha", twoWords), MulDiv(3 * t - 1, 72, 96));
  // "No limit" from the layout is one line, not an overflow.
  EXPECT_EQ(backend.GetTextHeight("alpha alpha alpha alpha alpha", DBL_MAX), MulDiv(t - 1, 72, 96));
}

TEST_F(ScreenBackend, TextWidthIsTheExtentInWholePoints)
{
  PrinterScreenBackend backend(Face(), false, reference);
  backend.SetFont(treport::FontDesc("Courier New", 12));
  EXPECT_EQ(backend.GetTextWidth(""), 0.0);
  // A fixed-pitch face: ten characters are ten times one, up to rounding.
  const double one = backend.GetTextWidth("M");
  const double ten = backend.GetTextWidth("MMMMMMMMMM");
  EXPECT_GT(one, 0.0);
  // Each width is cut to whole points. The error of a single character, up to about a point,
  // counts tenfold here, hence the tolerance of 10.
  EXPECT_NEAR(ten, 10.0 * one, 10.0);
  EXPECT_EQ(ten, std::floor(ten));
}

struct AlignmentCase {
  int horizontal;
  int vertical;
  const char* where;  // "left", "centre", "right" and "top", "middle", "bottom"
  const char* level;
};

// Not derived from ScreenBackend, so each case makes and deletes its own reference DC.
class ScreenBackendAlignment : public ::testing::TestWithParam<AlignmentCase> {};

TEST_P(ScreenBackendAlignment, TextIsPlacedInItsRectangleByTheAlignmentCodes)
{
  const AlignmentCase& c = GetParam();
  HDC reference = screentest::ScreenDc(96);
  {
    PrinterScreenBackend backend(Face(), false, reference);
    backend.SetFont(treport::FontDesc("Courier New", 12));
    // 300 x 150 points: pixels 133..533 across, 267..467 down.
    backend.DrawText(Rect{100.0, 492.0, 400.0, 642.0}, "WWW", Alignment{c.horizontal, c.vertical});
    auto image = PageImage(backend, 0);
    // The ink is smaller than the text's cell: letters have some blank at their sides and more
    // above and below. Hence the looser limits for the level, 8 pixels against 4 across.
    const RECT ink = image->BoundsOfOther(White);
    ASSERT_GT(ink.right, ink.left);
    const int centreX = (ink.left + ink.right) / 2;
    const int centreY = (ink.top + ink.bottom) / 2;
    const std::string where = c.where;
    const std::string level = c.level;
    if (where == "left")
      EXPECT_LT(ink.left - 133, 4);
    else if (where == "right")
      EXPECT_LT(533 - ink.right, 4);
    else
      EXPECT_NEAR(centreX, 333, 4);
    if (level == "top")
      EXPECT_LT(ink.top - 267, 8);
    else if (level == "bottom")
      EXPECT_LT(467 - ink.bottom, 8);
    else
      EXPECT_NEAR(centreY, 367, 8);
    // Holds for every alignment: the ink never leaves the rectangle sideways.
    EXPECT_GE(ink.left, 133);
    EXPECT_LE(ink.right, 533);
  }
  DeleteDC(reference);
}

// Codes 0, 1 and 2 mean left, centre, right and top, middle, bottom. Codes outside that range,
// such as 3 and -1, fall back to left and top.
INSTANTIATE_TEST_SUITE_P(Codes, ScreenBackendAlignment,
                         ::testing::Values(AlignmentCase{0, 0, "left", "top"}, AlignmentCase{1, 0, "centre", "top"},
                                           AlignmentCase{2, 0, "right", "top"}, AlignmentCase{0, 1, "left", "middle"},
                                           AlignmentCase{2, 2, "right", "bottom"}, AlignmentCase{3, 3, "left", "top"},
                                           AlignmentCase{-1, -1, "left", "top"}),
                         [](const auto& info) {
                           return "case" + std::to_string(info.index) + "_" + info.param.where + "_" + info.param.level;
                         });

TEST_F(ScreenBackend, TextWithoutRightLimitWrapsAtThePageEdge)
{
  PrinterScreenBackend backend(Face(), false, reference);
  backend.SetFont(treport::FontDesc("Courier New", 10));
  // The right edge is the largest double, and the text is aligned to the right: taken literally,
  // it would land far off the page. The page edge must stand in for it, which leaves columns 600
  // (450 points) to 793.
  backend.DrawText(Rect{450.0, 600.0, std::numeric_limits<double>::max(), 700.0},
                   "one two three four five six seven eight nine ten", Alignment{2, 0});
  auto image = PageImage(backend, 0);
  const RECT ink = image->BoundsOfOther(White);
  EXPECT_GE(ink.left, 600);
  EXPECT_LE(ink.right, 793);
  // More than one line: the ink is taller than one 13-pixel line.
  EXPECT_GT(ink.bottom - ink.top, 20);
}

TEST_F(ScreenBackend, ImagesAreStretchedOverTheirRectangle)
{
  PrinterScreenBackend backend(Face(), false, reference);
  const uint8_t rgb[] = {255, 0, 0,   0,   255, 0,     // red, green
                         0,   0, 255, 255, 255, 255};  // blue, white
  // 150 x 150 points at the top left: pixels 0..200 both ways.
  backend.DrawImage(Rect{0.0, 692.0, 150.0, 842.0}, treport::ImageData(rgb, 2, 2, 24));
  auto image = PageImage(backend, 0);
  // Each sample lies 10 pixels inside a corner of the 200-pixel square, away from the middle,
  // where stretching may mix neighbouring colours. Red at the top left also shows that the first
  // row of the data is the top one.
  EXPECT_EQ(image->Pixel(10, 10), RGB(255, 0, 0));
  EXPECT_EQ(image->Pixel(190, 10), RGB(0, 255, 0));
  EXPECT_EQ(image->Pixel(10, 190), RGB(0, 0, 255));
  EXPECT_EQ(image->Pixel(190, 190), White);
  EXPECT_EQ(image->Pixel(210, 10), White);
  // A reduced picture keeps its one-pixel lines: a line in every fourth
  // column of 400 leaves a trace in each of the 100 pixels it shrinks to.
  PrinterScreenBackend reduced(Face(), false, reference);
  // White, with black columns at 1, 5, 9 and so on. Shrinking by four while keeping only columns
  // 0, 4, 8 would lose every line.
  std::vector<uint8_t> lines(400 * 400 * 3, 255);
  for (int y = 0; y < 400; ++y)
    for (int x = 1; x < 400; x += 4)
      for (int k = 0; k < 3; ++k)
        lines[(static_cast<size_t>(y) * 400 + x) * 3 + k] = 0;
  reduced.DrawImage(Rect{0.0, 767.0, 75.0, 842.0}, treport::ImageData(std::move(lines), 400, 400, 24));
  auto small = PageImage(reduced, 0);
  // 75 points are 100 pixels; the outer five on each side are left out of the check.
  for (int x = 5; x < 95; ++x)
    EXPECT_NE(small->Pixel(x, 50), White) << x;

  // A picture without pixels draws nothing.
  PrinterScreenBackend other(Face(), false, reference);
  other.DrawImage(Rect{0.0, 692.0, 150.0, 842.0}, treport::ImageData());
  EXPECT_EQ(PageImage(other, 0)->CountOther(White, RECT{0, 0, 793, 1123}), 0);
}

TEST_F(ScreenBackend, PagesAreAddedAndMadeActive)
{
  PrinterScreenBackend backend(Face(), false, reference);
  EXPECT_EQ(backend.GetPagesCount(), 1);
  EXPECT_EQ(backend.GetActivePage(), 0);
  // AddPage returns the new page's index and also makes it active, so drawing goes there without a
  // call to SetActivePage.
  EXPECT_EQ(backend.AddPage(), 1);
  EXPECT_EQ(backend.GetActivePage(), 1);
  EXPECT_EQ(backend.GetPagesCount(), 2);
  backend.DrawLine(Point{0.0, 421.0}, Point{595.0, 421.0});
  backend.SetActivePage(0);
  EXPECT_EQ(backend.GetActivePage(), 0);
  // The line went to page 1 only.
  EXPECT_EQ(PageImage(backend, 0)->CountOther(White, RECT{0, 0, 793, 1123}), 0);
  // The line spans the full width of 793 pixels; 700 leaves room at its ends.
  EXPECT_GT(PageImage(backend, 1)->CountOther(White, RECT{0, 0, 793, 1123}), 700);
  EXPECT_THROW(backend.SetActivePage(2), rengine::RengineException);
  EXPECT_THROW(backend.SetActivePage(-1), rengine::RengineException);
  // A refused index leaves the active page as it was.
  EXPECT_EQ(backend.GetActivePage(), 0);
}

TEST_F(ScreenBackend, PageCopiesAreScaledAndTruncated)
{
  PrinterScreenBackend backend(Face(), false, reference);
  // Both sides are multiplied by the scale and cut: at 0.25, 198.25 by 280.75 gives 198 by 280,
  // and at 1.5, 1189.5 by 1684.5 gives 1189 by 1684. The canvas is larger than each copy, so the
  // bounds are not clipped by it.
  struct {
    double scale;
    int width;
    int height;
  } const cases[] = {{1.0, 793, 1123}, {0.5, 396, 561}, {0.25, 198, 280}, {1.5, 1189, 1684}};
  for (const auto& c : cases) {
    Canvas canvas(1300, 1700, Black);
    ASSERT_TRUE(rengine::DrawPreviewPage(canvas.Dc(), c.scale, backend, 0));
    const RECT white = canvas.BoundsOf(White);
    EXPECT_EQ(white.left, 0);
    EXPECT_EQ(white.top, 0);
    EXPECT_EQ(white.right, c.width) << c.scale;
    EXPECT_EQ(white.bottom, c.height) << c.scale;
  }
  Canvas canvas(10, 10, Black);
  // The backend has one page, so 1 is just past the end. Scales that are not a number, infinite or
  // too large for pixel sizes are refused as well, and the canvas must stay untouched.
  EXPECT_FALSE(rengine::DrawPreviewPage(canvas.Dc(), 1.0, backend, 1));
  EXPECT_FALSE(rengine::DrawPreviewPage(canvas.Dc(), 1.0, backend, -1));
  EXPECT_FALSE(rengine::DrawPreviewPage(canvas.Dc(), std::nan(""), backend, 0));
  EXPECT_FALSE(rengine::DrawPreviewPage(canvas.Dc(), 1.0e12, backend, 0));
  EXPECT_FALSE(rengine::DrawPreviewPage(canvas.Dc(), std::numeric_limits<double>::infinity(), backend, 0));
  EXPECT_EQ(canvas.CountOther(Black, RECT{0, 0, 10, 10}), 0);
}

// Lines, wrapped text and pictures (enlarged, and reduced smoothly) across
// two pages, each piece crossing rows where bands begin or end.
void DrawSample(PrinterScreenBackend& backend)
{
  // Runs down almost the whole page, so bands at nearly any height cut through it.
  backend.DrawLine(Point{20.0, 800.0}, Point{580.0, 30.0});
  backend.DrawLine(Point{0.0, 754.0}, Point{595.0, 754.0});
  backend.SetFont(treport::FontDesc("Courier New", 10));
  backend.DrawText(Rect{40.0, 700.0, 300.0, 780.0}, "one two three four five six seven eight nine ten eleven",
                   Alignment{1, 1});
  const uint8_t rgb[] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0};
  backend.DrawImage(Rect{300.0, 600.0, 450.0, 770.0}, treport::ImageData(rgb, 2, 2, 24));
  std::vector<uint8_t> lines(400 * 300 * 3, 255);
  // The row number picks which of the three colour bytes is cleared, so neighbouring rows differ.
  // A band drawn one row too high or too low would not match.
  for (int y = 0; y < 300; ++y)
    for (int x = 1; x < 400; x += 3)
      lines[(static_cast<size_t>(y) * 400 + x) * 3 + static_cast<size_t>(y % 3)] = 0;
  backend.DrawImage(Rect{50.0, 100.0, 250.0, 700.0}, treport::ImageData(std::move(lines), 400, 300, 24));
  backend.AddPage();
  backend.SetFont(treport::FontDesc("Courier New", 12));
  // The rectangle is the bottom 20 points, about rows 1096 to 1123, and gives the band at the end
  // of the page some text to hold.
  backend.DrawText(Rect{10.0, 0.0, 585.0, 20.0}, "the last rows of the second page", Alignment{2, 2});
  backend.DrawLine(Point{595.0, 842.0}, Point{0.0, 0.0});
}

// Expects a bitmap of 32 bits a pixel and at least the given rows. Its rows then follow each other
// without padding, so pixel (x, y) is at y * width + x.
std::vector<uint32_t> BitmapPixels(HBITMAP bitmap, int width, int rows)
{
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(rows));
  GetBitmapBits(bitmap, static_cast<LONG>(pixels.size() * sizeof(uint32_t)), pixels.data());
  // The top byte of each pixel carries no colour and may differ between equal pictures, so it is
  // cleared before comparing.
  for (uint32_t& p : pixels)
    p &= 0x00FFFFFFu;
  return pixels;
}

TEST_F(ScreenBackend, PagesKeptAsABandHoldThoseRowsOfTheWholePages)
{
  PrinterScreenBackend whole(Face(), false, reference);
  DrawSample(whole);
  ASSERT_EQ(whole.GetPagesCount(), 2);
  std::vector<std::vector<uint32_t>> pages;
  for (int page = 0; page < 2; ++page) {
    EXPECT_EQ(whole.Pages().Page(page).top, 0);
    // Without a band a page keeps all its rows, so these two serve as the standard for the cases
    // below.
    EXPECT_EQ(whole.Pages().Page(page).rows, 1123);
    pages.push_back(BitmapPixels(whole.Pages().Page(page).bitmap, 793, 1123));
  }
  // The kept rows are the band held within the page, and at least one. From 1100, a band of 100
  // rows keeps 1123 - 1100 = 23; one starting at 2000 keeps just the last row, 1122; one starting
  // at -5 moves to row 0 and still keeps its 40 rows.
  struct {
    rengine::PageBand band;
    int top;  // the rows kept
    int rows;
  } const cases[] = {
      {{0, 1}, 0, 1},
      {{0, 200}, 0, 200},
      {{37, 113}, 37, 113},
      {{88, 1}, 88, 1},
      {{500, 623}, 500, 623},
      {{1100, 100}, 1100, 23},
      {{2000, 50}, 1122, 1},
      {{-5, 40}, 0, 40},
      // Bands that take only the first or the last row of a picture (the
      // enlarged one covers rows 96 to 322, the reduced one 189 to 989).
      {{0, 97}, 0, 97},
      {{322, 1}, 322, 1},
      {{989, 3}, 989, 3},
      {{990, 1}, 990, 1},
  };
  for (const auto& c : cases) {
    PrinterScreenBackend banded(Face(), false, reference, c.band);
    // The same calls as for the whole pages, with the same coordinates: the caller does nothing
    // different for a band.
    DrawSample(banded);
    ASSERT_EQ(banded.GetPagesCount(), 2);
    // The layout sees whole pages.
    EXPECT_EQ(banded.GetPageSize().height, 842.0);
    for (int page = 0; page < 2; ++page) {
      const rengine::ScreenPage& kept = banded.Pages().Page(page);
      EXPECT_EQ(kept.width, 793);
      // Width and height still describe the whole page; only top and rows tell what the bitmap
      // holds.
      EXPECT_EQ(kept.height, 1123);
      ASSERT_EQ(kept.top, c.top) << c.band.top;
      ASSERT_EQ(kept.rows, c.rows) << c.band.top;
      // Row top of the whole page starts at top * 793: for the band from row 37 that is pixel
      // 29341.
      const auto from = pages[static_cast<size_t>(page)].begin() + static_cast<ptrdiff_t>(c.top) * 793;
      const std::vector<uint32_t> expected(from, from + static_cast<ptrdiff_t>(c.rows) * 793);
      EXPECT_TRUE(BitmapPixels(kept.bitmap, 793, c.rows) == expected)
          << "page " << page << ", rows " << c.top << " to " << c.top + c.rows - 1;
    }
  }
  // The sample has ink in the bands compared, not only white.
  EXPECT_GT(std::count(pages[0].begin() + 37 * 793, pages[0].begin() + 150 * 793, 0u), 100);
  // After masking, 0 is black. Rows 1100 to the end hold the text at the foot of the second page.
  EXPECT_GT(std::count(pages[1].begin() + 1100 * 793, pages[1].end(), 0u), 100);
}

TEST_F(ScreenBackend, AReferenceWithoutResolutionIsRefused)
{
  // A deleted DC and a null one have no resolution to size the pages by, so construction throws
  // and no backend exists.
  HDC gone = screentest::ScreenDc(96);
  DeleteDC(gone);
  EXPECT_THROW(PrinterScreenBackend(Face(), false, gone), rengine::RengineException);
  EXPECT_THROW(PrinterScreenBackend(Face(), false, nullptr), rengine::RengineException);
}

}  // namespace
