#include "reportscreen/PrinterScreenBackend.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "rengine/ReportAssert.h"
#include "rengine/Utf8.h"
#include "standin/TopDownDib.h"

#undef DrawText

namespace rengine {

namespace {

constexpr int PointsPerInch = 72;

// Alignment codes to DrawTextW flags; a code outside a table is its first row.
const UINT HorizontalFlags[] = {
    DT_LEFT,    // 0
    DT_CENTER,  // 1
    DT_RIGHT,   // 2
};
const UINT VerticalFlags[] = {
    DT_TOP,      // 0
    DT_VCENTER,  // 1
    DT_BOTTOM,   // 2
};

template <size_t N>
UINT Pick(const UINT (&table)[N], int code)
{
  return code >= 0 && static_cast<size_t>(code) < N ? table[code] : table[0];
}

int Length(const std::u16string& text) { return static_cast<int>(text.size()); }

// The font selected into a DC for one drawing or measuring step.
class FontSelection {
public:
  FontSelection(HDC dc, HFONT font) : _dc(dc), _previous(font ? SelectObject(dc, font) : nullptr) {}
  ~FontSelection()
  {
    if (_previous)
      SelectObject(_dc, _previous);
  }
  FontSelection(const FontSelection&) = delete;
  FontSelection& operator=(const FontSelection&) = delete;

private:
  HDC _dc;
  HGDIOBJ _previous;
};

}  // namespace

PrinterScreenBackend::PrinterScreenBackend(const treport::FontParams& font, bool landscape, HDC referenceDc,
                                           PageBand band)
    : _pages(referenceDc, font.name, landscape, band)
{
  _pages.CreatePage();
  SetFont(_pages.defaultFont);
}

PrinterScreenBackend::~PrinterScreenBackend() = default;

void PrinterScreenBackend::DrawLine(const Point& from, const Point& to)
{
  const POINT a = _pages.ToDevice(from);
  const POINT b = _pages.ToDevice(to);
  HDC dc = _pages.Active().dc;
  HPEN pen = CreatePen(PS_SOLID, _pages.lineWidth, RGB(0, 0, 0));
  HGDIOBJ previous = SelectObject(dc, pen);
  MoveToEx(dc, a.x, a.y, nullptr);
  LineTo(dc, b.x, b.y);
  SelectObject(dc, previous);
  DeleteObject(pen);
}

void PrinterScreenBackend::DrawText(const Rect& rect, const std::string& text, const Alignment& alignment)
{
  // Texts that may run on (the largest double as right edge) stop at the
  // page's right edge.
  Rect cut = rect;
  const double pageWidth = _pages.WidthPoints();
  const bool unbounded = cut.x1 > pageWidth;
  if (unbounded)
    cut.x1 = pageWidth;
  const RECT device = _pages.ToDevice(cut);
  const std::u16string wide = treport::FromUtf8(text.c_str());
  const UINT horizontal = Pick(HorizontalFlags, alignment.horizontal);
  const UINT vertical = Pick(VerticalFlags, alignment.vertical);

  HDC dc = _pages.Active().dc;
  FontSelection selection(dc, _pages.Font());
  RECT measured = device;
  const int height = DrawTextW(dc, wide.c_str(), Length(wide), &measured, horizontal | DT_CALCRECT | DT_WORDBREAK);

  // The measuring call shrinks the rectangle to the widest line, which
  // would set every line flush left; the lines are placed in the given
  // width instead (in the measured one when the width was unbounded, as the
  // PDF places such lines), and the block by the vertical code, since
  // DrawTextW places wrapped text only from the top.
  RECT target = device;
  target.right = unbounded ? measured.right : std::max(device.right, measured.right);
  const int room = (device.bottom - device.top) - height;
  if (room > 0 && vertical == DT_VCENTER)
    target.top += room / 2;
  else if (room > 0 && vertical == DT_BOTTOM)
    target.top += room;
  target.bottom = target.top + height;
  DrawTextW(dc, wide.c_str(), Length(wide), &target, horizontal | DT_WORDBREAK);
}

void PrinterScreenBackend::DrawImage(const Rect& rect, const treport::ImageData& image)
{
  const unsigned width = image.GetWidth();
  const unsigned height = image.GetHeight();
  const size_t count = static_cast<size_t>(width) * height;
  const std::vector<uint8_t>& rgb = image.GetData();
  // Only whole 24-bit images can be drawn.
  if (image.GetBitsPerPixel() != 24 || count == 0 || rgb.size() < count * 3 ||
      width > static_cast<unsigned>(std::numeric_limits<int>::max()) ||
      height > static_cast<unsigned>(std::numeric_limits<int>::max()))
    return;
  const RECT device = _pages.ToDevice(rect);
  // A picture wholly outside the rows the page keeps draws nothing there
  // (a band of the page skips the pictures of the other bands).
  const ScreenPage& page = _pages.Active();
  if (std::max(device.top, device.bottom) < page.top - 1 || std::min(device.top, device.bottom) > page.top + page.rows)
    return;

  // 0x00RRGGBB per pixel, rows from the top.
  std::vector<uint32_t> pixels(count);
  for (size_t i = 0; i < count; ++i)
    pixels[i] =
        (static_cast<uint32_t>(rgb[3 * i]) << 16) | (static_cast<uint32_t>(rgb[3 * i + 1]) << 8) | rgb[3 * i + 2];
  const BITMAPINFO info = win::gdi::TopDownDibInfo(static_cast<LONG>(width), static_cast<LONG>(height));

  HDC pageDc = _pages.Active().dc;
  HBITMAP bitmap = CreateDIBitmap(pageDc, &info.bmiHeader, CBM_INIT, pixels.data(), &info, DIB_RGB_COLORS);
  HDC source = CreateCompatibleDC(pageDc);
  HGDIOBJ previous = SelectObject(source, bitmap);
  // Plots are drawn at more pixels than their place on the page has; a
  // smooth reduction keeps their one-pixel curves and grid lines, which
  // picking every n-th pixel would drop. Enlargements keep sharp pixels.
  const int targetWidth = device.right - device.left;
  const int targetHeight = device.bottom - device.top;
  const bool reduced = targetWidth < static_cast<int>(width) || targetHeight < static_cast<int>(height);
  const int previousMode = reduced ? SetStretchBltMode(pageDc, HALFTONE) : 0;
  StretchBlt(pageDc, device.left, device.top, targetWidth, targetHeight, source, 0, 0, static_cast<int>(width),
             static_cast<int>(height), SRCCOPY);
  if (reduced)
    SetStretchBltMode(pageDc, previousMode);
  SelectObject(source, previous);
  DeleteDC(source);
  DeleteObject(bitmap);
}

treport::FontDesc PrinterScreenBackend::GetCurrentFont() { return _pages.currentFont; }

double PrinterScreenBackend::GetTextHeight(const char* text, double width)
{
  RENGINE_ASSERT(text);
  RENGINE_ASSERT(width >= 0.0);
  const std::u16string wide = treport::FromUtf8(text);
  HDC measuring = CreateCompatibleDC(_pages.Active().dc);
  int pixels = 0;
  {
    FontSelection selection(measuring, _pages.Font());
    TEXTMETRICW metrics{};
    GetTextMetricsW(measuring, &metrics);
    const int lineHeight = metrics.tmHeight;
    RECT rect{0, 0, MulDiv(ScreenPages::WholePoints(width), _pages.DpiX(), PointsPerInch), 1};
    const int height = DrawTextW(measuring, wide.c_str(), Length(wide), &rect, DT_CALCRECT | DT_WORDBREAK);
    if (lineHeight > 0) {
      const int lines = static_cast<int>(static_cast<double>(height) / lineHeight + 0.5);
      pixels = lines * lineHeight - 1;
    }
  }
  DeleteDC(measuring);
  return MulDiv(pixels, PointsPerInch, _pages.DpiY());
}

double PrinterScreenBackend::GetTextWidth(const char* text)
{
  const std::u16string wide = treport::FromUtf8(text);
  HDC dc = _pages.Active().dc;
  FontSelection selection(dc, _pages.Font());
  SIZE size{0, 0};
  GetTextExtentPoint32W(dc, wide.c_str(), Length(wide), &size);
  return MulDiv(size.cx, PointsPerInch, _pages.DpiX());
}

PageSize PrinterScreenBackend::GetPageSize()
{
  return PageSize{static_cast<double>(_pages.WidthPoints()), static_cast<double>(_pages.HeightPoints())};
}

int PrinterScreenBackend::AddPage() { return _pages.CreatePage(); }

int PrinterScreenBackend::GetPagesCount()
{
  const int pagesNum = _pages.Count();
  RENGINE_ASSERT(pagesNum >= 0);
  return pagesNum;
}

int PrinterScreenBackend::GetActivePage() { return _pages.ActiveIndex(); }

void PrinterScreenBackend::SetActivePage(int page) { _pages.SetActive(page); }

void PrinterScreenBackend::SaveState() {}

void PrinterScreenBackend::RestoreState() {}

void PrinterScreenBackend::SetFont(const treport::FontDesc& font)
{
  _pages.currentFont = font;
  _pages.MakeFont(font);
}

std::string PrinterScreenBackend::GetDefaultFontName() { return _pages.defaultFont.name; }

bool DrawPreviewPage(HDC dc, double scale, PrinterScreenBackend& backend, int index)
{
  ScreenPages& pages = backend.Pages();
  if (index < 0 || index >= pages.Count())
    return false;
  ScreenPage& page = pages.Page(index);
  const double width = page.width * scale;
  const double height = page.height * scale;
  constexpr double Largest = std::numeric_limits<int>::max();
  if (!std::isfinite(width) || !std::isfinite(height) || std::fabs(width) > Largest || std::fabs(height) > Largest)
    return false;
  StretchBlt(dc, 0, 0, static_cast<int>(width), static_cast<int>(height), page.dc, 0, 0, page.width, page.height,
             SRCCOPY);
  return true;
}

}  // namespace rengine
