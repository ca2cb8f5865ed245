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
  if (samples.empty())
    return line;
  std::vector<uint16_t> low(static_cast<size_t>(width), 65535), high(static_cast<size_t>(width), 0);
  for (size_t i = 0; i < samples.size(); ++i) {
    const size_t column = i * static_cast<size_t>(width) / samples.size();
    low[column] = std::min(low[column], samples[i]);
    high[column] = std::max(high[column], samples[i]);
  }
  for (int x = 0; x < width; ++x) {
    line.push_back(POINT{x, static_cast<LONG>(low[static_cast<size_t>(x)] * height / 65536)});
    line.push_back(POINT{x, static_cast<LONG>(high[static_cast<size_t>(x)] * height / 65536)});
  }
  return line;
}

}  // namespace

double PlotFloorSeconds(const std::vector<std::vector<uint16_t>>& traces, int width, int height)
{
  std::vector<std::vector<POINT>> lines;
  for (const std::vector<uint16_t>& samples : traces)
    lines.push_back(MinMaxLine(samples, width, height));
  HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ previous = SelectObject(dc, bitmap);
  const double seconds = MedianSeconds(
      [&] {
        for (const std::vector<POINT>& line : lines) {
          PatBlt(dc, 0, 0, width, height, WHITENESS);
          Polyline(dc, line.data(), static_cast<int>(line.size()));
        }
      },
      5);
  SelectObject(dc, previous);
  DeleteObject(bitmap);
  DeleteDC(dc);
  DeleteDC(screen);
  return seconds;
}

std::vector<uint16_t> TraceFileSamples(const std::vector<uint8_t>& file)
{
  TSorData sor;
  TSorFile stream("m");
  stream.LoadView(static_cast<int32_t>(file.size()), file.data());
  sor.Read(stream);
  return sor.DataPoints->FirstGroup()->Points;
}

}  // namespace bench
