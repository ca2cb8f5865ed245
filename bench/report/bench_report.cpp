// Reports through the flat interface, as the desktop program makes them:
// a subset font, every trace embedded, the plot resolution of the desktop
// report. Counters: PDF bytes, trace bytes embedded, points per trace and
// the peak of the heap (operator new) during one report. Beside the times
// the floor of the same run (floor_ms) and the ratio to it (x_floor):
// drawing alone, a plot bitmap of the report's resolution cleared for each
// trace and the trace drawn once across it as a line through each pixel
// column's lowest and highest point.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "FloorRatio.h"
#include "HeapMeter.h"
#include "PlotFloor.h"
#include "SyntheticTrace.h"
#include "reportgen/reportgen.h"
#include "win/gdi.h"

namespace {

constexpr unsigned PlotResolution = 786432;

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

std::vector<uint8_t> TraceBytes(int32_t& points)
{
  LinkDescription description;
  std::string error;
  if (!ParseLinkDescription(LongLink, description, error)) {
    throw std::runtime_error(error);
  }
  TSorData trace;
  trace.CreateBlocks();
  FillSorData(AcquireSyntheticTrace(description), 1000000000u, 1000000000, trace);
  points = trace.DataPoints->GetPointsCount();
  TSorFile stream("m");
  trace.Write(stream);
  return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferSize());
}

const std::vector<uint8_t>& LongTrace(int32_t& points)
{
  static int32_t count = 0;
  static const std::vector<uint8_t> bytes = TraceBytes(count);
  points = count;
  return bytes;
}

// Drawing alone: for each trace a plot bitmap of the report's resolution
// (1024 x 768) cleared and the trace drawn once across it.
double DrawingFloorSeconds(const std::vector<uint8_t>& trace, int traces)
{
  static_assert(1024 * 768 == PlotResolution);
  const std::vector<std::vector<uint16_t>> plots(static_cast<size_t>(traces), bench::TraceFileSamples(trace));
  return bench::PlotFloorSeconds(plots, 1024, 768);
}

size_t MakeReport(const std::vector<uint8_t>& trace, int traces, bool full)
{
  TraceReporterHandle reporter = MakeTraceReporter(REPORT_FONT, 2, PlotResolution, 0);
  TracesListHandle list = MakeTracesList();
  for (int i = 0; i < traces; ++i) {
    const std::string name = "trace" + std::to_string(i) + ".sor";
    AddTraceToTracesList(list, trace.data(), static_cast<unsigned>(trace.size()), name.c_str(), 1,
                         MakeMfcTraceRenderer());
  }
  const int ok = full ? GenerateFullReport(reporter, list) : GenerateBriefReport(reporter, list);
  std::vector<unsigned char> pdf(GetBufferSizeRequiredToSerialization(reporter));
  const unsigned written =
      pdf.empty() ? 0 : SerializeTraceReport(reporter, pdf.data(), static_cast<unsigned>(pdf.size()));
  FreeTracesList(list);
  FreeTraceReporter(reporter);
  if (!ok || written == 0) {
    throw std::runtime_error("report failed");
  }
  return written;
}

void Report(benchmark::State& state, bool full)
{
  if (!IsResourceDllLoaded() && !LoadResourceDll((std::string("Z:") + CAPTIONS_EN).c_str())) {
    state.SkipWithError("no caption library");
    return;
  }
  int32_t points = 0;
  const std::vector<uint8_t>& trace = LongTrace(points);
  const int traces = static_cast<int>(state.range(0));
  size_t size = 0;
  int64_t peak = 0;
  bench::OperationClock clock;
  for (auto _ : state) {
    bench::PeakScope scope;
    clock.Start();
    size = MakeReport(trace, traces, full);
    clock.Stop();
    peak = std::max(peak, scope.Peak());
  }
  clock.Report(state, "floor", DrawingFloorSeconds(trace, traces));
  state.counters["pdf_bytes"] = static_cast<double>(size);
  state.counters["embedded_bytes"] = static_cast<double>(trace.size()) * traces;
  state.counters["points"] = points;
  state.counters["peak_heap_MB"] = static_cast<double>(peak) / (1024.0 * 1024.0);
}

void FullReport(benchmark::State& state) { Report(state, true); }
void BriefReport(benchmark::State& state) { Report(state, false); }

BENCHMARK(FullReport)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BriefReport)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
