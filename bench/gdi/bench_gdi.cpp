// 1-pixel lines into a 32-bpp DIB section: LineTo of the short vertical
// min-max strokes a trace view draws per pixel column (solid and XOR), and
// Polyline per point. items_per_second counts lines (LineTo) or points
// (Polyline); the time per item is its inverse. One repaint of 8 traces x
// 1200 columns is the last case. Beside each time, the floor of the same
// run (floor_ms) and the ratio to it (x_floor): the same pixels set (or
// XORed) straight in a 32-bpp buffer, one run of a column each.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "FloorRatio.h"
#include "win/gdi.h"

namespace {

constexpr int kWidth = 1200;
constexpr int kHeight = 600;

// The floor: the column runs [low, high] of x set in a buffer of the
// canvas's size, XORed for xorPen.
struct Run {
  int x, low, high;
};

double PlotFloorSeconds(const std::vector<Run>& runs, bool xorPen)
{
  std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight, 0xFFFFFFu);
  return bench::MedianSeconds([&] {
    for (const Run& r : runs)
      for (int y = std::max(r.low, 0); y <= std::min(r.high, kHeight - 1); ++y) {
        uint32_t& p = pixels[static_cast<size_t>(y) * kWidth + static_cast<size_t>(r.x)];
        p = xorPen ? p ^ 0x1E1EC8u : 0x1E1EC8u;
      }
    benchmark::DoNotOptimize(pixels.data());
    benchmark::ClobberMemory();
  });
}

// A memory DC over a white DIB section, freed with the object.
class Canvas {
public:
  Canvas()
  {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = kWidth;
    info.bmiHeader.biHeight = -kHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    old_ = SelectObject(dc_, bitmap_);
    RECT all{0, 0, kWidth, kHeight};
    FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    pen_ = CreatePen(PS_SOLID, 1, RGB(200, 30, 30));
    oldPen_ = SelectObject(dc_, pen_);
  }
  ~Canvas()
  {
    SelectObject(dc_, oldPen_);
    SelectObject(dc_, old_);
    DeleteObject(pen_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  HDC dc() const { return dc_; }

private:
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  HPEN pen_ = nullptr;
  HGDIOBJ oldPen_ = nullptr;
};

// Min and max of a trace-like curve per column: a falling line with noise.
struct Column {
  int low;
  int high;
};

std::vector<Column> TraceColumns(int trace)
{
  std::vector<Column> columns(kWidth);
  uint32_t seed = 1234u + static_cast<uint32_t>(trace) * 77u;
  for (int x = 0; x < kWidth; ++x) {
    seed = seed * 1103515245u + 12345u;
    int base = 40 + trace * 60 + x / 8;
    int spread = 1 + static_cast<int>((seed >> 16) % 12);
    columns[static_cast<size_t>(x)] = {base % kHeight, (base + spread) % kHeight};
  }
  return columns;
}

std::vector<Run> ColumnRuns(const std::vector<std::vector<Column>>& traces)
{
  std::vector<Run> runs;
  for (const auto& columns : traces)
    for (int x = 0; x < kWidth; ++x)
      runs.push_back({x, columns[static_cast<size_t>(x)].low, columns[static_cast<size_t>(x)].high});
  return runs;
}

void MinMaxLines(benchmark::State& state, int rop2)
{
  Canvas canvas;
  SetROP2(canvas.dc(), rop2);
  const auto columns = TraceColumns(0);
  bench::OperationClock clock;
  for (auto _ : state) {
    clock.Start();
    for (int x = 0; x < kWidth; ++x) {
      const Column& c = columns[static_cast<size_t>(x)];
      MoveToEx(canvas.dc(), x, c.low, nullptr);
      LineTo(canvas.dc(), x, c.high + 1);
    }
    clock.Stop();
  }
  state.SetItemsProcessed(state.iterations() * kWidth);
  clock.Report(state, "floor", PlotFloorSeconds(ColumnRuns({columns}), rop2 != R2_COPYPEN));
}

void BM_LineToSolid(benchmark::State& state) { MinMaxLines(state, R2_COPYPEN); }
void BM_LineToXor(benchmark::State& state) { MinMaxLines(state, R2_XORPEN); }
BENCHMARK(BM_LineToSolid);
BENCHMARK(BM_LineToXor);

void BM_Polyline(benchmark::State& state)
{
  Canvas canvas;
  SetROP2(canvas.dc(), static_cast<int>(state.range(0)));
  const auto columns = TraceColumns(1);
  std::vector<POINT> points;
  for (int x = 0; x < kWidth; ++x)
    points.push_back(POINT{x, columns[static_cast<size_t>(x)].low});
  bench::OperationClock clock;
  for (auto _ : state) {
    clock.Start();
    Polyline(canvas.dc(), points.data(), static_cast<int>(points.size()));
    clock.Stop();
  }
  state.SetItemsProcessed(state.iterations() * kWidth);
  // Each step of one column spans the rows between its two points.
  std::vector<Run> runs;
  for (size_t i = 0; i < points.size(); ++i) {
    const int y0 = points[i > 0 ? i - 1 : 0].y, y1 = points[i].y;
    runs.push_back({static_cast<int>(points[i].x), std::min(y0, y1), std::max(y0, y1)});
  }
  clock.Report(state, "floor", PlotFloorSeconds(runs, state.range(0) != R2_COPYPEN));
}
BENCHMARK(BM_Polyline)->Arg(R2_COPYPEN)->Arg(R2_NOTXORPEN);

// One repaint: 8 traces of min-max lines over the whole width.
void BM_RepaintEightTraces(benchmark::State& state)
{
  Canvas canvas;
  std::vector<std::vector<Column>> traces;
  for (int t = 0; t < 8; ++t)
    traces.push_back(TraceColumns(t));
  bench::OperationClock clock;
  for (auto _ : state) {
    clock.Start();
    for (const auto& columns : traces)
      for (int x = 0; x < kWidth; ++x) {
        MoveToEx(canvas.dc(), x, columns[static_cast<size_t>(x)].low, nullptr);
        LineTo(canvas.dc(), x, columns[static_cast<size_t>(x)].high + 1);
      }
    clock.Stop();
  }
  state.SetItemsProcessed(state.iterations() * 8 * kWidth);
  clock.Report(state, "floor", PlotFloorSeconds(ColumnRuns(traces), false));
}
BENCHMARK(BM_RepaintEightTraces)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
