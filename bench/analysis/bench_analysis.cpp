// AnalyseTrace on synthetic traces of 16k to 1M points with a short and a
// long pulse, and the mode 1 smoothing at a long pulse: traces/s
// (items_per_second) and the peak heap use of one run per point
// (peak_bytes_per_point). For the analysis also what the trace keeps after
// it (held_bytes_per_point), and the trace's heap with the peak and with
// what it keeps over the size of the trace's file (peak_x_file,
// held_x_file). At the peak a trace read and analysed holds its working
// (smoothed) points and the saved measured points, 16-bit samples and
// float levels each, the linear points of the measured curve and the
// filter's window of every point: 18 bytes a point, 9x the file.
// Beside each time, the floor of the same run (floor_ms) and the ratio to
// it (x_floor): a streaming pass over the same points that any analysis of
// them makes, three sliding-window smoothings, a difference and a scan.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "FloorRatio.h"
#include "HeapMeter.h"
#include "LevelsFloor.h"
#include "SyntheticTrace.h"
#include "analysis/TAutoAnalyzer.h"
#include "analysis/TSorFilter.h"

namespace {

using bench::PeakScope;

// A link of splices, a connector and an end over 80 % of n points of 1 m.
std::unique_ptr<TSorData> MakeTrace(int32_t n, int32_t pulseNs)
{
  const double km = n / 1000.0 * 0.8;
  const std::string text =
      "link name=bench\n"
      "acquisition wavelength=1550 pulse=" +
      std::to_string(pulseNs) + " spacing=1 range=" + std::to_string(n) +
      " averages=16384 launch=-6 noise=0.002 bandwidth=100 seed=9\n"
      "front reflectance=-50\n"
      "fibre length=" +
      std::to_string(km * 250) +
      "\n"
      "splice loss=0.2\n"
      "fibre length=" +
      std::to_string(km * 250) +
      "\n"
      "connector loss=0.4 reflectance=-45\n"
      "fibre length=" +
      std::to_string(km * 250) +
      "\n"
      "splice loss=0.3\n"
      "fibre length=" +
      std::to_string(km * 250) +
      "\n"
      "end reflectance=-14\n";
  LinkDescription link;
  std::string error;
  if (!ParseLinkDescription(text, link, error))
    return nullptr;
  auto trace = std::make_unique<TSorData>();
  FillSorData(AcquireSyntheticTrace(link), 1, 2, *trace);
  trace->ComputeLevelRange();
  return trace;
}

const TSorData* TraceOf(int32_t n, int32_t pulseNs)
{
  static std::map<std::pair<int32_t, int32_t>, std::unique_ptr<TSorData>> cache;
  auto& slot = cache[{n, pulseNs}];
  if (!slot)
    slot = MakeTrace(n, pulseNs);
  return slot.get();
}

// Bytes of the trace's file as written.
int64_t FileSizeOf(const TSorData& trace)
{
  TSorData copy;
  copy.Assign(&trace);
  return copy.GetWrittenSize();
}

void Finish(benchmark::State& state, int64_t peak)
{
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  state.counters["peak_bytes_per_point"] = static_cast<double>(peak) / static_cast<double>(state.range(0));
  state.SetComplexityN(state.range(0));
}

void AnalyseTrace(benchmark::State& state, int32_t pulseNs)
{
  const int32_t n = static_cast<int32_t>(state.range(0));
  const TSorData* source = TraceOf(n, pulseNs);
  if (source == nullptr) {
    state.SkipWithError("bad link");
    return;
  }
  int64_t peak = 0;
  int64_t held = 0;
  int64_t traceHeap = 0;
  bench::OperationClock clock;
  for (auto _ : state) {
    state.PauseTiming();
    TSorData trace;
    {
      PeakScope copy;
      trace.Assign(source);
      traceHeap = copy.Held();
    }
    state.ResumeTiming();
    PeakScope scope;
    clock.Start();
    {
      TAutoAnalyzer analyzer;
      analyzer.AnalyseTrace(&trace, nullptr);
    }
    clock.Stop();
    benchmark::DoNotOptimize(trace.KeyEvents->TNKE);
    peak = std::max(peak, scope.Peak());
    held = std::max(held, scope.Held());
  }
  Finish(state, peak);
  const double points = static_cast<double>(n);
  const double fileSize = static_cast<double>(FileSizeOf(*source));
  state.counters["held_bytes_per_point"] = static_cast<double>(held) / points;
  state.counters["peak_x_file"] = static_cast<double>(traceHeap + peak) / fileSize;
  state.counters["held_x_file"] = static_cast<double>(traceHeap + held) / fileSize;
  clock.Report(state, "floor", bench::LevelsStreamingFloorSeconds(source->DataPoints->Levels));
}

void BM_AnalyseTraceShortPulse(benchmark::State& state) { AnalyseTrace(state, 10); }
void BM_AnalyseTraceLongPulse(benchmark::State& state) { AnalyseTrace(state, 1000); }

void BM_SmoothMode1LongPulse(benchmark::State& state)
{
  const int32_t n = static_cast<int32_t>(state.range(0));
  const TSorData* source = TraceOf(n, 1000);
  if (source == nullptr) {
    state.SkipWithError("bad link");
    return;
  }
  int64_t peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    TSorData trace;
    trace.Assign(source);
    trace.BuildLinearPoints();
    state.ResumeTiming();
    PeakScope scope;
    // The strongest of the user's smoothing levels.
    TSorFilter filter(&trace);
    filter.SetKernelExponent(0.8);
    filter.Analyse(1);
    benchmark::DoNotOptimize(trace.DataPoints->Levels.data());
    peak = std::max(peak, scope.Peak());
  }
  Finish(state, peak);
}

}  // namespace

// The fibre model makes at most 1,000,000 points.
void Sizes(benchmark::internal::Benchmark* b)
{
  for (int64_t n : {16384, 65536, 262144, 1000000})
    b->Arg(n);
  b->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
}

BENCHMARK(BM_AnalyseTraceShortPulse)->Apply(Sizes);
BENCHMARK(BM_AnalyseTraceLongPulse)->Apply(Sizes);
BENCHMARK(BM_SmoothMode1LongPulse)->Apply(Sizes);
BENCHMARK_MAIN();
