// Previews as the desktop program makes them: "Courier New", the plot
// resolution of the desktop report, a 96 dpi screen as reference. Counters:
// pages, the bytes of their bitmaps, points per trace and the peak of the
// heap (operator new) during one report. Beside the times the floor of
// the same run (floor_ms) and the ratio to it (x_floor): drawing alone,
// every page's bitmap cleared and each trace's points drawn once as a line
// across a plot of the page for the report, and every page blitted once
// for the copy. And one page of a one-trace brief report, held whole by
// the preview, written as PNG a band of rows at a time (copied out and
// compressed band by band), at 150 and 600 dpi, beside the same band
// copies without the PNG as its floor. (sor2png holds no such page: it
// lays a large page out a band at a time.)
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "FloorRatio.h"
#include "HeapMeter.h"
#include "SyntheticTrace.h"
#include "reportscreen/reportscreen.h"
#include "standin/PngBandWriter.h"
#include "win/gdi.h"

namespace {

constexpr int PlotResolution = 786432;
constexpr int Traces = 20;

// 50 km of fibre sampled every 1.25 m over 80 km: 64,000 points.
constexpr const char* LongLink =
    "link name=bench-64k\n"
    "acquisition wavelength=1550 pulse=1000 spacing=1.25 range=80000 averages=65536 launch=-4 noise=0.002 "
    "bandwidth=20 seed=13\n"
    "front reflectance=-40\n"
    "fibre length=12000\n"
    "splice loss=0.1\n"
    "fibre length=13000\n"
    "connector loss=0.4 reflectance=-45\n"
    "fibre length=15000\n"
    "splice loss=0.05\n"
    "fibre length=10000\n"
    "end reflectance=-16\n";

struct Trace {
  std::vector<uint8_t> bytes;
  int32_t points = 0;
};

const Trace& LongTrace()
{
  static const Trace trace = [] {
    LinkDescription description;
    std::string error;
    if (!ParseLinkDescription(LongLink, description, error))
      throw std::runtime_error(error);
    TSorData sor;
    sor.CreateBlocks();
    FillSorData(AcquireSyntheticTrace(description), 1000000000u, 1000000000, sor);
    TSorFile stream("m");
    sor.Write(stream);
    return Trace{std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferSize()),
                 sor.DataPoints->GetPointsCount()};
  }();
  return trace;
}

// The points of the trace as read, for the floor's lines.
std::vector<uint16_t> TraceSamples()
{
  TSorData sor;
  TSorFile stream("m");
  stream.LoadView(static_cast<int32_t>(LongTrace().bytes.size()), LongTrace().bytes.data());
  sor.Read(stream);
  return sor.DataPoints->FirstGroup()->Points;
}

// Drawing alone for pages of the report: each page cleared, and the
// traces' points drawn as lines across a plot half the page high, each
// trace once.
double DrawingFloorSeconds(HDC screen, int pages)
{
  const std::vector<uint16_t> samples = TraceSamples();
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 793, 1123);
  HGDIOBJ previous = SelectObject(dc, bitmap);
  std::vector<POINT> line(samples.size());
  for (size_t i = 0; i < samples.size(); ++i)
    line[i] =
        POINT{static_cast<LONG>(40 + i * 713 / samples.size()), static_cast<LONG>(100 + samples[i] * 500 / 65536)};
  const double seconds = bench::MedianSeconds(
      [&] {
        for (int page = 0; page < pages; ++page) {
          PatBlt(dc, 0, 0, 793, 1123, WHITENESS);
          for (int t = page; t < Traces; t += std::max(pages, 1))
            Polyline(dc, line.data(), static_cast<int>(line.size()));
        }
      },
      5);
  SelectObject(dc, previous);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return seconds;
}

// Drawing alone for a copy of pages: one blit of a page each.
double BlitFloorSeconds(HDC screen, HDC target, int pages, double scale)
{
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 793, 1123);
  HGDIOBJ previous = SelectObject(dc, bitmap);
  PatBlt(dc, 0, 0, 793, 1123, WHITENESS);
  const double seconds = bench::MedianSeconds([&] {
    for (int page = 0; page < pages; ++page)
      StretchBlt(target, 0, 0, static_cast<int>(793 * scale), static_cast<int>(1123 * scale), dc, 0, 0, 793, 1123,
                 SRCCOPY);
  });
  SelectObject(dc, previous);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return seconds;
}

bool Captions() { return RwIsResourceDllLoaded() || RwLoadResourceDll((std::string("Z:") + CAPTIONS_EN).c_str()); }

// A full report of the traces in a new preview; the caller frees it.
void* FullReport(HDC screen)
{
  const Trace& trace = LongTrace();
  void* preview = RwCreateTracePreview("Courier New", PlotResolution, 0, screen);
  void* list = RwCreateTracesList();
  for (int i = 0; i < Traces; ++i) {
    const std::string name = "trace" + std::to_string(i) + ".sor";
    RwAddTraceToTracesList(list, trace.bytes.data(), static_cast<int>(trace.bytes.size()), name.c_str());
  }
  const int ok = RwGenerateFullReport(preview, list);
  RwFreeTracesList(list);
  if (!ok) {
    RwFreeReportPreview(preview);
    throw std::runtime_error("report failed");
  }
  return preview;
}

void GenerateFullReport(benchmark::State& state)
{
  if (!Captions()) {
    state.SkipWithError("no caption library");
    return;
  }
  HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  LongTrace();
  int pages = 0;
  int64_t peak = 0;
  bench::OperationClock clock;
  for (auto _ : state) {
    bench::PeakScope scope;
    clock.Start();
    void* preview = FullReport(screen);
    clock.Stop();
    pages = RwGetPreviewPagesCount(preview);
    peak = std::max(peak, scope.Peak());
    RwFreeReportPreview(preview);
  }
  clock.Report(state, "floor", DrawingFloorSeconds(screen, pages));
  DeleteDC(screen);
  state.counters["pages"] = pages;
  state.counters["page_bitmaps_MB"] = pages * 793.0 * 1123.0 * 4.0 / (1024.0 * 1024.0);
  state.counters["points"] = LongTrace().points;
  state.counters["peak_heap_MB"] = static_cast<double>(peak) / (1024.0 * 1024.0);
}

// Every page copied once, as a repaint of the whole preview does it.
void CopyAllPages(benchmark::State& state)
{
  if (!Captions()) {
    state.SkipWithError("no caption library");
    return;
  }
  const double scale = static_cast<double>(state.range(0)) / 100.0;
  HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  void* preview = FullReport(screen);
  const int pages = RwGetPreviewPagesCount(preview);
  HDC target = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, static_cast<int>(793 * scale), static_cast<int>(1123 * scale));
  HGDIOBJ previous = SelectObject(target, bitmap);
  bench::OperationClock clock;
  for (auto _ : state) {
    clock.Start();
    for (int page = 0; page < pages; ++page)
      benchmark::DoNotOptimize(RwCopyPageBitmap(preview, page, target, scale));
    clock.Stop();
  }
  clock.Report(state, "floor", BlitFloorSeconds(screen, target, pages, scale));
  SelectObject(target, previous);
  DeleteObject(bitmap);
  DeleteDC(target);
  RwFreeReportPreview(preview);
  DeleteDC(screen);
  state.counters["pages"] = pages;
}

// Page 0 of the preview copied onto the band's DC a band at a time, each
// band handed to png when there is one.
bool CopyPageInBands(void* preview, HDC band, HBITMAP bitmap, int height, win::gdi::PngBandWriter* png)
{
  const int bandRows = std::min(height, win::gdi::PngBandWriter::BandRows());
  bool ok = true;
  for (int top = 0; ok && top < height; top += bandRows) {
    SetWindowOrgEx(band, 0, top, nullptr);
    ok = RwCopyPageBitmap(preview, 0, band, 1.0) && (!png || png->Append(bitmap, std::min(bandRows, height - top)));
  }
  SetWindowOrgEx(band, 0, 0, nullptr);
  return ok;
}

void WritePagePng(benchmark::State& state)
{
  if (!Captions()) {
    state.SkipWithError("no caption library");
    return;
  }
  const int dpi = static_cast<int>(state.range(0));
  win::gdi::SetScreenMetrics(800, 600, dpi);
  HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  const Trace& trace = LongTrace();
  void* preview = RwCreateTracePreview("Courier New", PlotResolution, 0, screen);
  void* list = RwCreateTracesList();
  RwAddTraceToTracesList(list, trace.bytes.data(), static_cast<int>(trace.bytes.size()), "trace.sor");
  const bool made = RwGenerateBriefReport(preview, list) != 0;
  RwFreeTracesList(list);
  const int width = MulDiv(595, dpi, 72);
  const int height = MulDiv(842, dpi, 72);
  HDC band = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, std::min(height, win::gdi::PngBandWriter::BandRows()));
  HGDIOBJ previous = SelectObject(band, bitmap);
  const std::string path =
      (std::filesystem::temp_directory_path() / ("bench-page-" + std::to_string(getpid()) + ".png")).string();
  bench::OperationClock clock;
  int64_t peak = 0;
  bool ok = made;
  for (auto _ : state) {
    bench::PeakScope scope;
    clock.Start();
    win::gdi::PngBandWriter png;
    ok = ok && png.Open(path.c_str(), width, height) && CopyPageInBands(preview, band, bitmap, height, &png) &&
         png.Close();
    clock.Stop();
    peak = std::max(peak, scope.Peak());
  }
  if (!ok)
    state.SkipWithError("the page was not written");
  clock.Report(state, "floor", bench::MedianSeconds([&] { CopyPageInBands(preview, band, bitmap, height, nullptr); }));
  std::error_code ignored;
  state.counters["png_kB"] = static_cast<double>(std::filesystem::file_size(path, ignored)) / 1024.0;
  std::filesystem::remove(path, ignored);
  state.counters["page_MB"] = width * static_cast<double>(height) * 4.0 / (1024.0 * 1024.0);
  state.counters["peak_heap_MB"] = static_cast<double>(peak) / (1024.0 * 1024.0);
  SelectObject(band, previous);
  DeleteObject(bitmap);
  DeleteDC(band);
  RwFreeReportPreview(preview);
  DeleteDC(screen);
  win::gdi::SetScreenMetrics(800, 600, 96);
}

BENCHMARK(GenerateFullReport)->Unit(benchmark::kMillisecond);
BENCHMARK(CopyAllPages)->Arg(100)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(WritePagePng)->Arg(150)->Arg(600)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
