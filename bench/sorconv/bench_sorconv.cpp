// The table export of traces of 16k to 256k points: the size request alone
// and the two-call protocol the desktop program runs (size, then copy), each
// size cold and warm side by side (HeapMeter.h). Reports text MB/s
// (bytes_per_second), traces/s, time per point (per_point), minor page
// faults per call (faults) and the peak heap of one call, C allocations
// included, as a multiple of the text size (peak_x_text). Beside the time
// the floor of the same run (floor_ms) and the ratio to it (x_floor): the
// trace's bytes copied once and the text's bytes written once into a fresh
// buffer.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "FloorRatio.h"
#include "HeapMeter.h"
#include "SorConvert.h"
#include "sor/TSorData.h"
#include "sor/TSorFile.h"

namespace {

using bench::PeakScope;

// A measured trace of n points with a few key events.
std::vector<char> MakeTrace(int32_t n)
{
  TSorData trace;
  trace.FixedParameters->SetPulseWidthsCount(1);
  trace.FixedParameters->PWU[0] = 1000;
  trace.FixedParameters->DS[0] = 50000;
  trace.FixedParameters->NPPW[0] = n;
  trace.FixedParameters->GI = 146800;
  trace.FixedParameters->AR = 50000 * (n / 10000 + 1);
  auto& points = trace.DataPoints->FirstGroup()->Points;
  points.resize(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i)
    points[static_cast<size_t>(i)] = static_cast<uint16_t>(2000 + (i / 4) % 30000 + (i * 7919) % 97);
  for (int k = 0; k < 16; ++k) {
    auto* event = new TSorBlockKeyEvents1E();
    event->EN = static_cast<int16_t>(k + 1);
    event->EPT = 5000 * n / 16 * k / 1000;
    event->EL = static_cast<int16_t>(50 + 10 * k);
    event->ACI = 200;
    trace.KeyEvents->Events.Add(event);
  }
  trace.KeyEvents->TNKE = 16;
  TSorFile out("mw");
  trace.Write(out);
  return std::vector<char>(reinterpret_cast<const char*>(out.GetBuffer()),
                           reinterpret_cast<const char*>(out.GetBuffer()) + out.GetBufferSize());
}

const std::vector<char>& TraceOf(int32_t n)
{
  static std::vector<std::pair<int32_t, std::vector<char>>> cache;
  for (const auto& [count, bytes] : cache)
    if (count == n)
      return bytes;
  cache.emplace_back(n, MakeTrace(n));
  return cache.back().second;
}

int32_t Points(const benchmark::State& state) { return static_cast<int32_t>(state.range(0)); }

// Runs export once per iteration, cold or warm (HeapMeter.h); export
// returns the text size.
// The least work of an export: the trace read once (a copy of its bytes)
// and size bytes of text written once onto fresh memory.
double ExportFloorSeconds(const std::vector<char>& sor, int32_t size)
{
  std::vector<char> read(sor.size());
  return bench::MedianSeconds([&] {
    std::memcpy(read.data(), sor.data(), sor.size());
    std::vector<char> text(static_cast<size_t>(std::max(size, 1)));
    std::memset(text.data(), '0', text.size());
    benchmark::DoNotOptimize(read.data());
    benchmark::DoNotOptimize(text.data());
  });
}

template <typename Export>
void Measure(benchmark::State& state, const std::vector<char>& sor, Export exportText)
{
  const bench::HeapMode mode = state.range(1) != 0 ? bench::HeapMode::Cold : bench::HeapMode::Warm;
  int32_t size = 0;
  int64_t peak = 0;
  const int64_t faults = bench::MinorFaults();
  bench::OperationClock clock;
  for (auto _ : state) {
    bench::PrepareOperation(state, mode);
    PeakScope scope;
    clock.Start();
    size = exportText();
    clock.Stop();
    if (size < 1)
      state.SkipWithError("conversion failed");
    peak = std::max(peak, scope.Peak());
  }
  clock.Report(state, "floor", ExportFloorSeconds(sor, size));
  const double iterations = static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  state.counters["per_point"] = benchmark::Counter(
      static_cast<double>(Points(state)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["faults"] = static_cast<double>(bench::MinorFaults() - faults) / iterations;
  state.counters["text_bytes"] = size;
  state.counters["peak_x_text"] = static_cast<double>(peak) / static_cast<double>(size);
}

void SizeRequest(benchmark::State& state)
{
  const auto& sor = TraceOf(Points(state));
  const int32_t length = static_cast<int32_t>(sor.size());
  Measure(state, sor, [&] { return ConvertSorToCsv(SorCsvContent::Full, sor.data(), length, nullptr, 0); });
}

void TwoCallExport(benchmark::State& state)
{
  const auto& sor = TraceOf(Points(state));
  const int32_t length = static_cast<int32_t>(sor.size());
  Measure(state, sor, [&] {
    const int32_t size = ConvertSorToCsv(SorCsvContent::Full, sor.data(), length, nullptr, 0);
    std::vector<char> out(static_cast<size_t>(size > 0 ? size : 1));
    if (ConvertSorToCsv(SorCsvContent::Full, sor.data(), length, out.data(), size) != size)
      return -1;
    benchmark::DoNotOptimize(out.data());
    return size;
  });
}

// Every size cold and then warm, so the two figures stand side by side; the
// time per point shows whether the export stays linear.
void ColdAndWarm(benchmark::internal::Benchmark* b)
{
  b->ArgNames({"points", "cold"});
  for (int64_t n : {16 * 1024, 64 * 1024, 256 * 1024}) {
    b->Args({n, 1});
    b->Args({n, 0});
  }
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK(SizeRequest)->Apply(ColdAndWarm);
BENCHMARK(TwoCallExport)->Apply(ColdAndWarm);

}  // namespace

int main(int argc, char** argv)
{
  bench::SetUpHeapModes();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
