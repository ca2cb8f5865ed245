/*
 * Renders a plot into a memory bitmap and copies the pixels into the result with the plot's
 * window. The three public methods differ only in the CSorDataPlot they build; DrawToImage does
 * the rest. Its cleanup depends on scope order: the device context state is restored first, which
 * deselects the bitmap, then the bitmap is deleted, then the context.
 */
#include "MfcTraceRenderer.h"

#include <utility>
#include <vector>

#include <windows.h>
#include "win/gdi.h"

#include "CSorDataPlot.h"
#include "DcStateGuard.h"
#include "PlotAssert.h"
#include "standin/TopDownDib.h"

namespace treport {

namespace {

// The caller must delete the bitmap. The pixel pointer belongs to it and is invalid once it is
// deleted.
std::pair<HBITMAP, uint32_t*> MakeDibSection(HDC dc, int width, int height)
{
  const BITMAPINFO info = win::gdi::TopDownDibInfo(width, height);
  void* dataPtr = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &dataPtr, nullptr, 0);
  PLOT_ASSERT(bitmap);
  PLOT_ASSERT(dataPtr);
  return {bitmap, static_cast<uint32_t*>(dataPtr)};
}

// Owns the bitmap. It must not be selected into a context when this destructor runs, because a
// failed DeleteObject ends the process.
class BitmapGuard {
public:
  explicit BitmapGuard(HBITMAP bitmap) : _bitmap(bitmap) {}
  ~BitmapGuard() { PLOT_ASSERT(DeleteObject(_bitmap) && "Did you forgot to deselect bitmap from CDC ?"); }
  BitmapGuard(const BitmapGuard&) = delete;
  BitmapGuard& operator=(const BitmapGuard&) = delete;

private:
  HBITMAP _bitmap;
};

// Owns a memory device context. Declare it before the BitmapGuard, so that it is destroyed after
// it.
class DcGuard {
public:
  DcGuard() : _dc(CreateCompatibleDC(nullptr)) { PLOT_ASSERT(_dc); }
  ~DcGuard() { DeleteDC(_dc); }
  DcGuard(const DcGuard&) = delete;
  DcGuard& operator=(const DcGuard&) = delete;
  HDC Get() const { return _dc; }

private:
  HDC _dc;
};

std::vector<uint8_t> DibToRgbBytes(const uint32_t* pixels, int width, int height)
{
  std::vector<uint8_t> bytes;
  bytes.reserve(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  for (size_t i = 0; i < count; ++i) {
    // The DIB holds blue in the lowest byte, so the order is reversed here: 0x00112233 becomes 11,
    // 22, 33. The top byte is dropped.
    const uint32_t p = pixels[i];
    bytes.push_back(static_cast<uint8_t>((p >> 16) & 0xFF));
    bytes.push_back(static_cast<uint8_t>((p >> 8) & 0xFF));
    bytes.push_back(static_cast<uint8_t>(p & 0xFF));
  }
  return bytes;
}

}  // namespace

void MfcTraceRenderer::DrawToImage(CSorDataPlot& plot, int width, int height, RenderedTrace& result)
{
  // Clearing first means an early return leaves nothing from an earlier rendering.
  result = RenderedTrace();
  // A surface that cannot be made is an empty image, which the callers
  // refuse, rather than the end of the process.
  if (width <= 0 || height <= 0 || static_cast<long long>(width) * height > MaxPixels) {
    // An image of exactly MaxPixels, such as 8192 x 8192, is still drawn. The product is taken in
    // 64 bits so that it cannot overflow int.
    return;
  }
  DcGuard dc;
  const std::pair<HBITMAP, uint32_t*> devIndepData = MakeDibSection(dc.Get(), width, height);
  PLOT_ASSERT(devIndepData.first && devIndepData.second);
  BitmapGuard bitmapGuard(devIndepData.first);
  {
    // This inner scope ends before bitmapGuard does, so the bitmap is already deselected when it
    // is deleted.
    DcStateGuard stateGuard(dc.Get());
    PLOT_ASSERT(SelectObject(dc.Get(), devIndepData.first));
    plot.Draw(dc.Get(), RECT{0, 0, width, height});
    std::vector<uint8_t> bytes = DibToRgbBytes(devIndepData.second, width, height);
    result.image = ImageData(std::move(bytes), static_cast<unsigned>(width), static_cast<unsigned>(height), 24);
    // Checks that ImageData took over the buffer instead of leaving the bytes here.
    PLOT_ASSERT(bytes.size() == 0);
    // Read after drawing, since Plot::Draw stores the window. The metrics list both x limits
    // before the y limits, unlike the field order of PlotWindow.
    const PlotWindow& w = plot.GetWindow();
    result.metrics[0] = w.xMin;
    result.metrics[1] = w.xMax;
    result.metrics[2] = w.yMin;
    result.metrics[3] = w.yMax;
    result.metrics[4] = (result.metrics[1] - result.metrics[0]) / 10;
    result.metrics[5] = (result.metrics[3] - result.metrics[2]) / 10;
    result.hasMetrics = true;
  }
}

void MfcTraceRenderer::RenderTrace(int width, int height, bool unitsPerDivision, const TSorData& trace, TLenUnit& units,
                                   RenderedTrace& result)
{
  CSorDataPlot plot(trace, units, unitsPerDivision);
  DrawToImage(plot, width, height, result);
}

// The division flag and the length units are ignored here and in RenderTraces; only RenderTrace
// passes them to its plot.
void MfcTraceRenderer::RenderBidir(int width, int height, bool, const TSorData& first, const TSorData& second,
                                   TLenUnit&, RenderedTrace& result)
{
  CSorDataPlot plot(first, second);
  DrawToImage(plot, width, height, result);
}

void MfcTraceRenderer::RenderTraces(int width, int height, bool, std::vector<const TSorData*> traces, TLenUnit&,
                                    RenderedTrace& result)
{
  CSorDataPlot plot(traces);
  DrawToImage(plot, width, height, result);
}

}  // namespace treport
