/*
 * Gives tests memory bitmaps they can read back, screen and printer contexts, the library's entry
 * points and trace file bytes. A test draws through a Canvas's context, and the pixel queries then
 * read the same memory directly. Api and TraceBytes work on first use and keep the result in
 * function statics for later callers, whereas each context from ScreenDc or PrinterDc is new and
 * the caller's to delete.
 */
#include "ScreenTestSupport.h"

#include <algorithm>
#include <map>
#include <memory>

#include "ReportTestTraces.h"
#include "standin/text.h"
#include "win/module.h"

namespace screentest {

Canvas::Canvas(int width, int height, COLORREF fill) : _width(width), _height(height)
{
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  // The negative height puts row 0 at the top, and 32-bit rows have no padding, so Pixel can index
  // by y * width + x.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  _dc = CreateCompatibleDC(nullptr);
  _bitmap = CreateDIBSection(_dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  _bits = static_cast<uint32_t*>(bits);
  _previous = SelectObject(_dc, _bitmap);
  HBRUSH brush = CreateSolidBrush(fill);
  const RECT whole{0, 0, width, height};
  FillRect(_dc, &whole, brush);
  DeleteObject(brush);
}

Canvas::~Canvas()
{
  // A bitmap must not be deleted while selected into a context, so the old object goes back in
  // first.
  SelectObject(_dc, _previous);
  DeleteObject(_bitmap);
  DeleteDC(_dc);
}

COLORREF Canvas::Pixel(int x, int y) const
{
  const uint32_t p = _bits[static_cast<size_t>(y) * _width + x];
  // The bitmap keeps red in the higher byte and COLORREF in the lowest, so the channels are
  // swapped: 0x00FF8000 becomes RGB(255, 128, 0), which is 0x000080FF.
  return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

RECT Canvas::Bounds(COLORREF c, bool equal) const
{
  // Starts inside out so that the first matching pixel sets all four sides.
  RECT r{_width, _height, 0, 0};
  for (int y = 0; y < _height; ++y)
    for (int x = 0; x < _width; ++x)
      if ((Pixel(x, y) == c) == equal) {
        r.left = std::min<LONG>(r.left, x);
        r.top = std::min<LONG>(r.top, y);
        r.right = std::max<LONG>(r.right, x + 1);
        r.bottom = std::max<LONG>(r.bottom, y + 1);
      }
  // Any match makes right at least 1, so 0 means nothing matched.
  if (r.right == 0)
    return RECT{0, 0, 0, 0};
  return r;
}

RECT Canvas::BoundsOf(COLORREF c) const { return Bounds(c, true); }

RECT Canvas::BoundsOfOther(COLORREF c) const { return Bounds(c, false); }

int Canvas::CountOther(COLORREF c, const RECT& area) const
{
  int n = 0;
  // The area is clipped to the canvas, so a rectangle reaching outside it never reads beyond the
  // bitmap.
  for (int y = std::max<LONG>(area.top, 0); y < std::min<LONG>(area.bottom, _height); ++y)
    for (int x = std::max<LONG>(area.left, 0); x < std::min<LONG>(area.right, _width); ++x)
      n += Pixel(x, y) != c;
  return n;
}

std::vector<uint32_t> Canvas::Pixels() const
{
  // These are raw words with the top byte still in them; mask it off before comparing colours.
  return std::vector<uint32_t>(_bits, _bits + static_cast<size_t>(_width) * _height);
}

HDC ScreenDc(int dpi)
{
  // The setting outlasts the returned context, so a test that changes it should put it back.
  win::gdi::SetScreenMetrics(800, 600, dpi);
  return CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
}

HDC PrinterDc(int dpi, bool landscape)
{
  DEVMODEW mode{};
  mode.dmSize = sizeof mode;
  // Only members flagged here count as set in the structure.
  mode.dmFields = DM_PAPERSIZE | DM_ORIENTATION | DM_YRESOLUTION;
  mode.dmPaperSize = DMPAPER_A4;
  mode.dmOrientation = landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
  mode.dmYResolution = static_cast<SHORT>(dpi);
  return CreateDCW(u"WINSPOOL", u"Simulated Printer", nullptr, &mode);  // the machine's built-in printer
}

namespace {

template <class F>
bool Find(HMODULE module, const char* name, F& function)
{
  function = reinterpret_cast<F>(GetProcAddress(module, name));
  return function != nullptr;
}

std::unique_ptr<ScreenApi> LoadApi()
{
  const std::u16string path = win::Utf8ToUtf16(std::string("Z:") + REPORTSCREEN_MODULE);
  HMODULE module = LoadLibraryW(path.c_str());
  if (!module)
    return nullptr;
  auto api = std::make_unique<ScreenApi>();
  const bool all =
      Find(module, "RwLoadResourceDll", api->RwLoadResourceDll) &&
      Find(module, "RwUnloadResourceDll", api->RwUnloadResourceDll) &&
      Find(module, "RwIsResourceDllLoaded", api->RwIsResourceDllLoaded) &&
      Find(module, "RwCreateTracePreview", api->RwCreateTracePreview) &&
      Find(module, "RwLoadReportPreviewSpecificResourceDll", api->RwLoadReportPreviewSpecificResourceDll) &&
      Find(module, "RwFreeReportPreview", api->RwFreeReportPreview) &&
      Find(module, "RwGenerateBriefReport", api->RwGenerateBriefReport) &&
      Find(module, "RwGenerateFullReport", api->RwGenerateFullReport) &&
      Find(module, "RwSetLogoImageData", api->RwSetLogoImageData) &&
      Find(module, "RwCreateTracesList", api->RwCreateTracesList) &&
      Find(module, "RwFreeTracesList", api->RwFreeTracesList) &&
      Find(module, "RwAddTraceToTracesList", api->RwAddTraceToTracesList) &&
      Find(module, "RwGetPreviewPagesCount", api->RwGetPreviewPagesCount) &&
      Find(module, "RwCopyPageBitmap", api->RwCopyPageBitmap);
  // The module stays loaded because the table's pointers lead into it; one missing name discards
  // the whole table.
  return all ? std::move(api) : nullptr;
}

}  // namespace

const ScreenApi* Api()
{
  // A failed load is remembered too and is not tried again.
  static const std::unique_ptr<ScreenApi> api = LoadApi();
  return api.get();
}

const std::vector<uint8_t>& TraceBytes(const std::string& link)
{
  // Map elements stay in place when others are added, so references returned earlier remain valid.
  static std::map<std::string, std::vector<uint8_t>> cache;
  auto found = cache.find(link);
  if (found != cache.end())
    return found->second;
  std::unique_ptr<TSorData> trace = reporttest::SyntheticTrace(link);
  // These values go with the total below: 0.5 * 190 + 120 + 0.5 * 190 = 310, so change them
  // together.
  reporttest::AddEvent(*trace, 0.0, "1F9999", 0, -55000);
  reporttest::AddEvent(*trace, 0.5, "0F9999", 120, 0, 190);
  reporttest::AddEvent(*trace, 1.0, "2E9999", 3000, -42000, 190);
  // The link's totals as an analysis would give them: two sections of
  // 0.5 km at 0.190 dB/km and the splice.
  trace->KeyEvents->EEL = 310;
  trace->KeyEvents->ORL = 40500;
  return cache[link] = reporttest::WriteBytes(*trace);
}

}  // namespace screentest
