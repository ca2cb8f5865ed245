/*
 * Measures bare GDI drawing on off-screen bitmaps: polylines, fills, blits and not-xor lines. The
 * three trace functions differ only in the flags they give TracesFloorSeconds, which reduces
 * samples with MinMaxLine and draws into a Picture. Bitmaps are created before MedianSeconds
 * starts, so their setup is not timed.
 */
#include "PlotFloor.h"

#include <algorithm>

#include "FloorRatio.h"
#include "sor/TSorData.h"
#include "sor/TSorFile.h"
#include "win/gdi.h"

namespace bench {

namespace {

// The line through each column's lowest and highest point of samples.
std::vector<POINT> MinMaxLine(const std::vector<uint16_t>& samples, int width, int height)
{
  std::vector<POINT> line;
  if (samples.empty() || width <= 0)
    return line;
  // Opposite extremes, so the first sample to fall in a column sets both.
  std::vector<uint16_t> low(static_cast<size_t>(width), 65535), high(static_cast<size_t>(width), 0);
  for (size_t i = 0; i < samples.size(); ++i) {
    // Spreads the samples evenly and stays below width: with 1000 samples and width 100, sample
    // 999 gives 99900 / 1000 = 99.
    const size_t column = i * static_cast<size_t>(width) / samples.size();
    low[column] = std::min(low[column], samples[i]);
    high[column] = std::max(high[column], samples[i]);
  }
  for (int x = 0; x < width; ++x) {
    // Scales 0..65535 to 0..height - 1: at height 400, 32768 gives 200 and 65535 gives 399. The
    // product is an int, which holds it for heights up to 32768.
    line.push_back(POINT{x, static_cast<LONG>(low[static_cast<size_t>(x)] * height / 65536)});
    line.push_back(POINT{x, static_cast<LONG>(high[static_cast<size_t>(x)] * height / 65536)});
  }
  return line;
}

// A memory bitmap of the display's kind selected into its own DC.
class Picture {
public:
  Picture(int width, int height)
  {
    screen_ = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    dc_ = CreateCompatibleDC(screen_);
    // Made from the screen's DC because a new memory DC holds a monochrome bitmap, and one
    // compatible with it would be monochrome too.
    bitmap_ = CreateCompatibleBitmap(screen_, width, height);
    previous_ = SelectObject(dc_, bitmap_);
    PatBlt(dc_, 0, 0, width, height, WHITENESS);
  }
  ~Picture()
  {
    // A bitmap cannot be deleted while selected into a DC, so the previous one goes back first.
    SelectObject(dc_, previous_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
    DeleteDC(screen_);
  }
  // A copy would release the same GDI handles a second time.
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;
  HDC dc() const { return dc_; }

private:
  HDC screen_ = nullptr;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ previous_ = nullptr;
};

// Each trace on a cleared plot (or, oneBox, all of them on one plot cleared
// once); the lines found in the timing when fromPoints.
double TracesFloorSeconds(const std::vector<std::vector<uint16_t>>& traces, int width, int height, bool fromPoints,
                          bool oneBox = false)
{
  // Filled here for the untimed case; with fromPoints each run builds them again inside the
  // timing.
  std::vector<std::vector<POINT>> lines;
  for (const std::vector<uint16_t>& samples : traces)
    lines.push_back(MinMaxLine(samples, width, height));
  Picture plot(width, height);
  return MedianSeconds(
      [&] {
        for (size_t t = 0; t < lines.size(); ++t) {
          if (fromPoints)
            lines[t] = MinMaxLine(traces[t], width, height);
          if (!oneBox || t == 0)
            PatBlt(plot.dc(), 0, 0, width, height, WHITENESS);
          Polyline(plot.dc(), lines[t].data(), static_cast<int>(lines[t].size()));
        }
      },
      5);
}

}  // namespace

double PlotFloorSeconds(const std::vector<std::vector<uint16_t>>& traces, int width, int height)
{
  return TracesFloorSeconds(traces, width, height, false);
}

double PlotFromPointsFloorSeconds(const std::vector<std::vector<uint16_t>>& traces, int width, int height)
{
  return TracesFloorSeconds(traces, width, height, true);
}

double BoxFromPointsFloorSeconds(const std::vector<std::vector<uint16_t>>& traces, int width, int height)
{
  return TracesFloorSeconds(traces, width, height, true, true);
}

double BlitFloorSeconds(int width, int height)
{
  Picture from(width, height), to(width, height);
  return MedianSeconds([&] { BitBlt(to.dc(), 0, 0, width, height, from.dc(), 0, 0, SRCCOPY); });
}

double FillFloorSeconds(int width, int height)
{
  Picture page(width, height);
  return MedianSeconds([&] { PatBlt(page.dc(), 0, 0, width, height, WHITENESS); }, 5);
}

double XorLineFloorSeconds(int width, int height)
{
  Picture box(width, height);
  // Under this mode the same line drawn twice restores the pixels beneath it.
  SetROP2(box.dc(), R2_NOTXORPEN);
  // One pair is far below the clock's resolution: a batch is timed.
  constexpr int kMoves = 1000;
  const int x = width / 2;
  return MedianSeconds([&] {
           for (int move = 0; move < kMoves; ++move) {
             // Even moves draw x and then x + 1, odd moves x + 1 and then x. After two moves each
             // column has been drawn twice and is blank again, and as kMoves is even, each run
             // starts from the same picture.
             MoveToEx(box.dc(), x + move % 2, 0, nullptr);
             LineTo(box.dc(), x + move % 2, height);
             MoveToEx(box.dc(), x + 1 - move % 2, 0, nullptr);
             LineTo(box.dc(), x + 1 - move % 2, height);
           }
         }) /
         kMoves;
}

std::vector<uint16_t> TraceFileSamples(const std::vector<uint8_t>& file)
{
  TSorData sor;
  TSorFile stream("m");
  stream.LoadView(static_cast<int32_t>(file.size()), file.data());
  sor.Read(stream);
  // Returned by value, so the points outlast the local sor.
  return sor.DataPoints->FirstGroup()->Points;
}

}  // namespace bench
