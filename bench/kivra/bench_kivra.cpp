// The shell extension's trace model for 16k to 1,000,000 points: read from disk
// and from memory, write, and the 43 property texts of a read trace.
// Counters: MB/s, traces/s and the peak heap use of one operation as a
// multiple of the file size (peak_x_file). Beside each time, the floor of
// the same run (floor_ms) and the ratio to it (x_floor): for reads and the
// write, the file copied and three times it written onto fresh pages; for
// the texts, as many numbers formatted into short texts.
#include <benchmark/benchmark.h>

#include "FileFloor.h"
#include "FloorRatio.h"
#include "HeapMeter.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "common/sor/DiskSorFile.h"
#include "common/sor/MemorySorFile.h"
#include "common/sor/ZrvSorData.h"
#include "common/sor/sorproperties.h"
#include "common/sor/sorpropertiesaccessor.h"

using namespace Quendor::Sor;

namespace {

using bench::PeakScope;

// A trace of n points with a few events, a landmark and the maker block.
std::vector<uint8_t> makeTrace(int32_t n)
{
  ZrvSorData trace;
  for (SorBlock* block : trace.getBlocks())
    block->setRevision(200);
  trace.ZRVParams.setRevision(206);
  trace.ZRVParams.setAveragingScaleFactor(16);
  trace.FxdParams.TPW = 1;
  trace.FxdParams.PWU = {1000};
  trace.FxdParams.DS = {50000};
  trace.FxdParams.NPPW = {n};
  trace.FxdParams.GI = 146800;
  trace.FxdParams.AR = n * 5;
  SorBlockDataPointsElement group;
  group.points.resize(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i)
    group.points[static_cast<size_t>(i)] = static_cast<uint16_t>(1000 + (i * 7) % 30000);
  trace.DataPts.groups.push_back(std::move(group));
  for (int32_t i = 0; i < 8; ++i) {
    SorBlockKeyEventsElement event;
    event.EN = static_cast<int16_t>(i + 1);
    event.EPT = i * n / 2;
    event.EL = 200;
    event.ACI = 350;
    trace.KeyEvents.events.push_back(event);
  }
  trace.LnkParams.landmarks.emplace_back();
  MemorySorFile out;
  trace.write(out, 200);
  return out.buffer();
}

const std::vector<uint8_t>& traceOf(int32_t n)
{
  static std::vector<std::pair<int32_t, std::vector<uint8_t>>> cache;
  for (const auto& [count, bytes] : cache)
    if (count == n)
      return bytes;
  cache.emplace_back(n, makeTrace(n));
  return cache.back().second;
}

std::filesystem::path traceFile(int32_t n)
{
  const auto path = std::filesystem::temp_directory_path() /
                    ("bench-kivra-" + std::to_string(getpid()) + "-" + std::to_string(n) + ".sor");
  if (!std::filesystem::exists(path)) {
    const auto& bytes = traceOf(n);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  return path;
}

void finish(benchmark::State& state, size_t fileSize, int64_t peak)
{
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(fileSize));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  state.counters["peak_x_file"] = static_cast<double>(peak) / static_cast<double>(fileSize);
  state.counters["file_bytes"] = static_cast<double>(fileSize);
}

// A group of a trace file holds at most 1,000,000 points (the writer
// refuses more).
constexpr int32_t kSizes[] = {16 * 1024, 64 * 1024, 256 * 1024, 1000000};

void sizes(benchmark::internal::Benchmark* b)
{
  for (int32_t n : kSizes)
    b->Arg(n);
  b->Unit(benchmark::kMicrosecond);
}

void ReadFromDisk(benchmark::State& state)
{
  const auto path = traceFile(static_cast<int32_t>(state.range(0)));
  int64_t peak = 0;
  bench::OperationClock clock;
  for (auto _ : state) {
    PeakScope scope;
    clock.Start();
    ZrvSorData trace;
    DiskSorFile file(path, false);
    trace.read(file);
    clock.Stop();
    benchmark::DoNotOptimize(trace.getLowestLevel());
    peak = std::max(peak, scope.Peak());
  }
  finish(state, traceOf(static_cast<int32_t>(state.range(0))).size(), peak);
  clock.Report(state, "floor", bench::FileFloorSeconds(traceOf(static_cast<int32_t>(state.range(0)))));
}

void ReadFromMemory(benchmark::State& state)
{
  const auto& bytes = traceOf(static_cast<int32_t>(state.range(0)));
  int64_t peak = 0;
  bench::OperationClock clock;
  for (auto _ : state) {
    PeakScope scope;  // the stream's own copy of the file counts
    clock.Start();
    MemorySorFile file(bytes);
    ZrvSorData trace;
    trace.read(file);
    clock.Stop();
    benchmark::DoNotOptimize(trace.getLowestLevel());
    peak = std::max(peak, scope.Peak());
  }
  finish(state, bytes.size(), peak);
  clock.Report(state, "floor", bench::FileFloorSeconds(bytes));
}

void WriteToMemory(benchmark::State& state)
{
  const auto& bytes = traceOf(static_cast<int32_t>(state.range(0)));
  ZrvSorData trace;
  MemorySorFile in(bytes);
  trace.read(in);
  int64_t peak = 0;
  bench::OperationClock clock;
  for (auto _ : state) {
    PeakScope scope;
    clock.Start();
    MemorySorFile out;
    trace.write(out, trace.getFileRevision());
    clock.Stop();
    benchmark::DoNotOptimize(out.buffer().data());
    peak = std::max(peak, scope.Peak());
  }
  finish(state, bytes.size(), peak);
  clock.Report(state, "floor", bench::FileFloorSeconds(bytes));
}

void PropertyTexts(benchmark::State& state)
{
  const auto& bytes = traceOf(static_cast<int32_t>(state.range(0)));
  ZrvSorData trace;
  MemorySorFile in(bytes);
  trace.read(in);
  int64_t peak = 0;
  bench::OperationClock clock;
  for (auto _ : state) {
    PeakScope scope;
    clock.Start();
    for (int32_t prop = 0; prop < kSorPropertyCount; ++prop)
      benchmark::DoNotOptimize(getPropertyTextWithUnitW(prop, trace));
    clock.Stop();
    peak = std::max(peak, scope.Peak());
  }
  finish(state, bytes.size(), peak);
  clock.Report(state, "floor", bench::MedianSeconds([] {
                 char text[32];
                 for (int32_t prop = 0; prop < kSorPropertyCount; ++prop) {
                   std::snprintf(text, sizeof text, "%.3f km", prop * 1.25);
                   benchmark::DoNotOptimize(text);
                 }
               }));
}

BENCHMARK(ReadFromDisk)->Apply(sizes);
BENCHMARK(ReadFromMemory)->Apply(sizes);
BENCHMARK(WriteToMemory)->Apply(sizes);
BENCHMARK(PropertyTexts)->Apply(sizes);

}  // namespace

int main(int argc, char** argv)
{
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (int32_t n : kSizes) {
    std::error_code ignored;
    std::filesystem::remove(std::filesystem::temp_directory_path() /
                                ("bench-kivra-" + std::to_string(getpid()) + "-" + std::to_string(n) + ".sor"),
                            ignored);
  }
  return 0;
}
