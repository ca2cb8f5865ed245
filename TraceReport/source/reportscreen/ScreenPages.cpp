/*
 * Owns the bitmap pages of a screen report and converts between layout points and page pixels.
 * CreatePage sizes a page from the reference DC's resolution, clears it to white and makes it the
 * active one. The size queries and both ToDevice conversions go through the active page, so a page
 * must exist before they are called. The font is shared by all pages and replaced by MakeFont.
 */
#include "reportscreen/ScreenPages.h"

#include <algorithm>
#include <cmath>

#include "rengine/RengineException.h"
#include "rengine/ReportAssert.h"
#include "rengine/Utf8.h"

namespace rengine {

namespace {

// A4 in points.
constexpr int PageWidthPoints = 595;
constexpr int PageHeightPoints = 842;
constexpr int PointsPerInch = 72;

}  // namespace

int ScreenPages::WholePoints(double value)
{
  // The layout marks "no limit" with the largest double; whole points far
  // beyond any page keep the integer conversions defined.
  constexpr double Limit = 1.0e6;
  // Tested first because fmin and fmax ignore a NaN operand, which would turn NaN into the limit.
  // Other values are cut toward zero: 10.9 gives 10.
  if (std::isnan(value))
    return 0;
  return static_cast<int>(std::fmax(-Limit, std::fmin(Limit, value)));
}

ScreenPage::~ScreenPage()
{
  if (dc) {
    // A bitmap cannot be deleted while it is selected into a DC, so the initial one goes back
    // first.
    SelectObject(dc, initialBitmap);
    DeleteDC(dc);
  }
  if (bitmap)
    DeleteObject(bitmap);
}

ScreenPages::ScreenPages(HDC referenceDc, const std::string& defaultFace, bool landscape, PageBand band)
    : defaultFont(defaultFace, 8),
      _referenceDc(referenceDc),
      _dpiX(GetDeviceCaps(referenceDc, LOGPIXELSX)),
      _dpiY(GetDeviceCaps(referenceDc, LOGPIXELSY)),
      _landscape(landscape),
      _band(band)
{
  // Without a resolution every conversion would divide by zero.
  if (_dpiX <= 0 || _dpiY <= 0)
    throw RengineException("The reference device context has no resolution");
}

ScreenPages::~ScreenPages()
{
  _pages.clear();
  if (_font)
    DeleteObject(_font);
}

int ScreenPages::CreatePage()
{
  auto page = std::make_unique<ScreenPage>();
  const int widthPoints = _landscape ? PageHeightPoints : PageWidthPoints;
  const int heightPoints = _landscape ? PageWidthPoints : PageHeightPoints;
  // MulDiv rounds to the nearest pixel: at 96 dpi an upright page is 793 by 1123.
  page->width = MulDiv(widthPoints, _dpiX, PointsPerInch);
  page->height = MulDiv(heightPoints, _dpiY, PointsPerInch);
  // A band keeps at least one row of the page.
  page->top = _band.rows > 0 ? std::clamp(_band.top, 0, std::max(page->height - 1, 0)) : 0;
  // Cut at the page's end: with 1123 rows, a band of 300 from row 1000 keeps 123.
  page->rows = _band.rows > 0 ? std::min(_band.rows, page->height - page->top) : page->height;
  page->dc = CreateCompatibleDC(_referenceDc);
  // Made from the reference DC, since a fresh memory DC holds a monochrome bitmap and would yield
  // another one.
  page->bitmap = CreateCompatibleBitmap(_referenceDc, page->width, page->rows);
  if (page->dc) {
    page->initialBitmap = SelectObject(page->dc, page->bitmap);
    // The page's coordinates stay those of the whole page.
    SetWindowOrgEx(page->dc, 0, page->top, nullptr);
    SetBkMode(page->dc, TRANSPARENT);
    SetTextColor(page->dc, RGB(0, 0, 0));
    const RECT whole{0, 0, page->width, page->height};
    // A new bitmap's contents are undefined. The rectangle is in page coordinates, and GDI clips
    // it to the rows kept.
    FillRect(page->dc, &whole, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  _pages.push_back(std::move(page));
  // The pages are held by pointer, so this address stays good when the vector grows.
  _active = _pages.back().get();
  lineWidth = 1;
  return Count() - 1;
}

ScreenPage& ScreenPages::Active()
{
  ScreenPage* page = _active;
  RENGINE_ASSERT(page);
  return *page;
}

int ScreenPages::ActiveIndex() const
{
  const ScreenPage* activePage = _active;
  RENGINE_ASSERT(activePage);
  for (size_t i = 0; i < _pages.size(); ++i)
    if (_pages[i].get() == activePage)
      return static_cast<int>(i);
  RENGINE_ASSERT(false && "Active page not in document");
  return 0;
}

void ScreenPages::SetActive(int index)
{
  if (index < 0 || index >= Count())
    throw RengineException("Page " + std::to_string(index) + " is not in the document");
  _active = _pages[static_cast<size_t>(index)].get();
}

int ScreenPages::WidthPoints() { return MulDiv(Active().width, PointsPerInch, _dpiX); }

int ScreenPages::HeightPoints() { return MulDiv(Active().height, PointsPerInch, _dpiY); }

POINT ScreenPages::ToDevice(const Point& point)
{
  const int xi = WholePoints(point.x);
  const int yi = WholePoints(point.y);
  const int h = HeightPoints();
  // Layout y runs up from the page's bottom, pixel rows run down from its top. At 96 dpi the
  // height is 842 points, so y 742 is 100 points down, row 133.
  return POINT{MulDiv(xi, _dpiX, PointsPerInch), MulDiv(h - yi, _dpiY, PointsPerInch)};
}

RECT ScreenPages::ToDevice(const Rect& rect)
{
  const POINT lowerLeft = ToDevice(Point{rect.x0, rect.y0});
  const POINT upperRight = ToDevice(Point{rect.x1, rect.y1});
  // After the flip the larger y, y1, becomes the top edge.
  return RECT{lowerLeft.x, upperRight.y, upperRight.x, lowerLeft.y};
}

void ScreenPages::MakeFont(const treport::FontDesc& font)
{
  // A character height: the em of the font is the size in points. The
  // reference DC's resolution is the pages' resolution.
  const int pixels = MulDiv(font.size, _dpiY, PointsPerInch);
  // The drawing code selects the font only for one step at a time, so the old one is in no DC
  // here.
  if (_font)
    DeleteObject(_font);
  const std::u16string face = treport::FromUtf8(font.name.c_str());
  _font = CreateFontW(-pixels, 0, 0, 0, FW_DONTCARE, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                      CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face.c_str());
}

}  // namespace rengine
