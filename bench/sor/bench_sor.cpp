// Trace read (from memory, copied into the stream or read in place, and from
// disk; and a read followed by the first use of the linear points), a copy
// made of a trace just read (the read timed with it), and write, to memory
// and to disk, for 16k to 1M points, each size cold and warm side by side
// (see HeapMeter.h; the disk file itself is in the page cache either way).
// Counters: MB/s of file bytes (bytes_per_second), time per point
// (per_point), minor page faults per operation (faults), the peak heap of
// one operation over the file size (peak_x_file) and, for reads and copies,
// the heap the open trace (or the copy) keeps over the file size
// (held_x_file); C allocations are counted too. Beside them the floor of
// the same run (floor_ms) and the operation's ratio to it (x_floor): a
// memcpy of the file and a write of three times the file onto fresh pages,
// what any read of the file into a model of its points must do.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "FileFloor.h"
#include "FloorRatio.h"
#include "HeapMeter.h"
#include "MeasuredTraceBytes.h"
#include "sor/TSorData.h"
#include "sor/TSorFile.h"

namespace {

using bench::HeapMode;
using bench::PeakScope;

constexpr int64_t Sizes[] = {16 * 1024, 64 * 1024, 256 * 1024, 1000000};

const std::vector<uint8_t>& TraceOf(int32_t n)
{
  static std::vector<std::pair<int32_t, std::vector<uint8_t>>> cache;
  for (const auto& [count, bytes] : cache)
    if (count == n)
      return bytes;
  cache.emplace_back(n, bench::MeasuredTraceBytes(n));
  return cache.back().second;
}

std::filesystem::path TraceFile(int32_t n)
{
  return std::filesystem::temp_directory_path() /
         ("bench-sor-" + std::to_string(getpid()) + "-" + std::to_string(n) + ".sor");
}

void WriteTraceFile(int32_t n)
{
  const auto path = TraceFile(n);
  if (std::filesystem::exists(path))
    return;
  const auto& bytes = TraceOf(n);
  TSorFile out("wb", path.c_str());
  out.WriteBytes(bytes.data(), static_cast<int32_t>(bytes.size()));
}

int32_t Points(const benchmark::State& state) { return static_cast<int32_t>(state.range(0)); }
HeapMode ModeOf(const benchmark::State& state) { return state.range(1) != 0 ? HeapMode::Cold : HeapMode::Warm; }

// Runs op once per iteration, cold or warm; op returns the heap the result
// keeps (0 when nothing is kept).
template <typename Operation>
void Measure(benchmark::State& state, const std::vector<uint8_t>& file, bool keeps, Operation op)
{
  const size_t fileSize = file.size();
  const HeapMode mode = ModeOf(state);
  int64_t peak = 0;
  int64_t held = 0;
  bench::OperationClock clock;
  const int64_t faults = bench::MinorFaults();
  for (auto _ : state) {
    bench::PrepareOperation(state, mode);
    PeakScope scope;
    clock.Start();
    held = std::max(held, op(scope));
    clock.Stop();
    peak = std::max(peak, scope.Peak());
  }
  const double iterations = static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(fileSize));
  state.counters["per_point"] = benchmark::Counter(
      static_cast<double>(Points(state)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["faults"] = static_cast<double>(bench::MinorFaults() - faults) / iterations;
  state.counters["peak_x_file"] = static_cast<double>(peak) / static_cast<double>(fileSize);
  if (keeps)
    state.counters["held_x_file"] = static_cast<double>(held) / static_cast<double>(fileSize);
  clock.Report(state, "floor", bench::FileFloorSeconds(file));
}

// Every point read once, as a use of them does.
float SumOf(const SorLinearPointsView& points)
{
  float sum = 0;
  for (int32_t i = 0; i < points.size(); ++i)
    sum += points[static_cast<size_t>(i)];
  return sum;
}

// How a read from memory gets the bytes, and what follows it.
enum class MemoryRead {
  Copied,         // loaded into the stream, as the libraries that receive file bytes do
  InPlace,        // read where the caller holds them
  WithLinearUse,  // in place, then every linear point read and let go, as the analysis does
};

template <MemoryRead How>
void ReadFromMemory(benchmark::State& state)
{
  const auto& bytes = TraceOf(Points(state));
  Measure(state, bytes, true, [&](PeakScope& scope) {
    TSorData trace;
    {
      TSorFile in("m");
      if (How == MemoryRead::Copied)
        in.LoadBuffer(static_cast<int32_t>(bytes.size()), bytes.data());
      else
        in.LoadView(static_cast<int32_t>(bytes.size()), bytes.data());
      trace.Read(in);
      if (in.GetStatus() != SorStatusOk)
        state.SkipWithError("read failed");
    }
    benchmark::DoNotOptimize(trace.DataPoints->Levels.data());
    if (How == MemoryRead::WithLinearUse) {
      TEmbData1E* linear = trace.EmbData->FindItem("LINF");
      if (linear == nullptr)
        state.SkipWithError("no linear points");
      else
        benchmark::DoNotOptimize(SumOf(linear->LinearPointsView()));
      // Done with them, as the analysis is at its end: peak_x_file is the
      // trace with its points in use, held_x_file what it keeps after.
      trace.ReleaseLinearPoints();
    }
    return scope.Held();
  });
}

void ReadFromDisk(benchmark::State& state)
{
  const auto& bytes = TraceOf(Points(state));
  WriteTraceFile(Points(state));
  const auto path = TraceFile(Points(state));
  Measure(state, bytes, true, [&](PeakScope& scope) {
    TSorData trace;
    {
      TSorFile in("rb", path.c_str());
      trace.Read(in);
      if (in.GetStatus() != SorStatusOk)
        state.SkipWithError("read failed");
    }
    benchmark::DoNotOptimize(trace.DataPoints->Levels.data());
    return scope.Held();
  });
}

// A copy of a trace just read, as the desktop's print and report jobs make
// them: held_x_file is what the copy keeps and the source gains.
void CopyReadTrace(benchmark::State& state)
{
  const auto& bytes = TraceOf(Points(state));
  Measure(state, bytes, true, [&](PeakScope& scope) {
    TSorData trace;
    TSorFile in("m");
    in.LoadView(static_cast<int32_t>(bytes.size()), bytes.data());
    trace.Read(in);
    const int64_t before = scope.Held();
    TSorData copy;
    copy.Assign(&trace);
    benchmark::DoNotOptimize(copy.DataPoints->Levels.data());
    return scope.Held() - before;
  });
}

void WriteToMemory(benchmark::State& state)
{
  const auto& bytes = TraceOf(Points(state));
  TSorData trace;
  TSorFile in("m");
  in.LoadBuffer(static_cast<int32_t>(bytes.size()), bytes.data());
  trace.Read(in);
  Measure(state, bytes, false, [&](PeakScope&) {
    TSorFile out("mw");
    trace.Write(out);
    if (out.GetBufferSize() != static_cast<int32_t>(bytes.size()))
      state.SkipWithError("write size differs");
    benchmark::DoNotOptimize(out.GetBuffer());
    return int64_t{0};
  });
}

void WriteToDisk(benchmark::State& state)
{
  const auto& bytes = TraceOf(Points(state));
  const auto path = std::filesystem::temp_directory_path() / ("bench-sor-out-" + std::to_string(getpid()) + ".sor");
  TSorData trace;
  TSorFile in("m");
  in.LoadBuffer(static_cast<int32_t>(bytes.size()), bytes.data());
  trace.Read(in);
  Measure(state, bytes, false, [&](PeakScope&) {
    TSorFile out("wb", path.c_str());
    trace.Write(out);
    if (out.GetStatus() != SorStatusOk)
      state.SkipWithError("write failed");
    return int64_t{0};
  });
  std::filesystem::remove(path);
}

// Every size cold and then warm, so the two figures stand side by side.
void ColdAndWarm(benchmark::internal::Benchmark* b)
{
  b->ArgNames({"points", "cold"});
  for (int64_t n : Sizes) {
    b->Args({n, 1});
    b->Args({n, 0});
  }
  b->Unit(benchmark::kMicrosecond);
}

BENCHMARK(ReadFromMemory<MemoryRead::Copied>)->Name("ReadFromMemory")->Apply(ColdAndWarm);
BENCHMARK(ReadFromMemory<MemoryRead::InPlace>)->Name("ReadFromMemoryInPlace")->Apply(ColdAndWarm);
BENCHMARK(ReadFromMemory<MemoryRead::WithLinearUse>)->Name("ReadAndUseLinearPoints")->Apply(ColdAndWarm);
BENCHMARK(ReadFromDisk)->Apply(ColdAndWarm);
BENCHMARK(CopyReadTrace)->Apply(ColdAndWarm);
BENCHMARK(WriteToMemory)->Apply(ColdAndWarm);
BENCHMARK(WriteToDisk)->Apply(ColdAndWarm);

}  // namespace

int main(int argc, char** argv)
{
  bench::SetUpHeapModes();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (int64_t n : Sizes) {
    std::error_code error;
    std::filesystem::remove(TraceFile(static_cast<int32_t>(n)), error);
  }
  return 0;
}
