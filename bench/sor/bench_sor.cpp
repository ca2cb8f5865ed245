// Trace read and write from memory and from disk for 16k to 1M points:
// MB/s (bytes_per_second), traces/s (items_per_second) and the peak heap
// use of one operation as a multiple of the file size (peak_x_file).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "HeapMeter.h"
#include "sor/TSorData.h"
#include "sor/TSorFile.h"

namespace {

using bench::PeakScope;

// A measured trace of n points with a few events and landmarks.
std::vector<uint8_t> MakeTrace(int32_t n)
{
  TSorData trace;
  trace.FixedParameters->SetPulseWidthsCount(1);
  trace.FixedParameters->PWU[0] = 1000;
  trace.FixedParameters->DS[0] = 50000;
  trace.FixedParameters->NPPW[0] = n;
  trace.FixedParameters->GI = 146800;
  auto& points = trace.DataPoints->FirstGroup()->Points;
  points.resize(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i)
    points[static_cast<size_t>(i)] = static_cast<uint16_t>(2000 + (i / 4) % 30000 + (i * 7919) % 97);
  for (int k = 0; k < 8; ++k) {
    auto* event = new TSorBlockKeyEvents1E();
    event->EN = static_cast<int16_t>(k + 1);
    event->EPT = 10000 * k;
    trace.KeyEvents->Events.Add(event);
  }
  trace.KeyEvents->TNKE = 8;
  trace.LinkParameters->Landmarks.Add(new TSorBlockLinkParamLandmark());
  trace.LinkParameters->TNL = 1;
  TSorFile out("mw");
  trace.Write(out);
  return std::vector<uint8_t>(out.GetBuffer(), out.GetBuffer() + out.GetBufferSize());
}

const std::vector<uint8_t>& TraceOf(int32_t n)
{
  static std::vector<std::pair<int32_t, std::vector<uint8_t>>> cache;
  for (const auto& [count, bytes] : cache)
    if (count == n)
      return bytes;
  cache.emplace_back(n, MakeTrace(n));
  return cache.back().second;
}

std::filesystem::path TraceFile(int32_t n)
{
  const auto path = std::filesystem::temp_directory_path() /
                    ("bench-sor-" + std::to_string(getpid()) + "-" + std::to_string(n) + ".sor");
  if (!std::filesystem::exists(path)) {
    const auto& bytes = TraceOf(n);
    TSorFile out("wb", path.c_str());
    out.WriteBytes(bytes.data(), static_cast<int32_t>(bytes.size()));
  }
  return path;
}

void Finish(benchmark::State& state, size_t fileSize, int64_t peak)
{
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(fileSize));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  state.counters["peak_x_file"] = static_cast<double>(peak) / static_cast<double>(fileSize);
  state.counters["file_bytes"] = static_cast<double>(fileSize);
  state.SetComplexityN(state.range(0));
}

// Memory: the bytes are loaded into a memory stream and read, levels
// included.
void ReadFromMemory(benchmark::State& state)
{
  const auto& bytes = TraceOf(static_cast<int32_t>(state.range(0)));
  int64_t peak = 0;
  for (auto _ : state) {
    PeakScope scope;
    {
      TSorData trace;
      {
        TSorFile in("m");
        in.LoadBuffer(static_cast<int32_t>(bytes.size()), bytes.data());
        trace.Read(in);
        if (in.GetStatus() != SorStatusOk)
          state.SkipWithError("read failed");
      }
      benchmark::DoNotOptimize(trace.DataPoints->Levels.data());
    }
    peak = std::max(peak, scope.Peak());
  }
  Finish(state, bytes.size(), peak);
}

void WriteToMemory(benchmark::State& state)
{
  const auto& bytes = TraceOf(static_cast<int32_t>(state.range(0)));
  TSorData trace;
  TSorFile in("m");
  in.LoadBuffer(static_cast<int32_t>(bytes.size()), bytes.data());
  trace.Read(in);
  int64_t peak = 0;
  for (auto _ : state) {
    PeakScope scope;
    {
      TSorFile out("mw");
      trace.Write(out);
      if (out.GetBufferSize() != static_cast<int32_t>(bytes.size()))
        state.SkipWithError("write size differs");
      benchmark::DoNotOptimize(out.GetBuffer());
    }
    peak = std::max(peak, scope.Peak());
  }
  Finish(state, bytes.size(), peak);
}

void ReadFromDisk(benchmark::State& state)
{
  const auto& bytes = TraceOf(static_cast<int32_t>(state.range(0)));
  const auto path = TraceFile(static_cast<int32_t>(state.range(0)));
  int64_t peak = 0;
  for (auto _ : state) {
    PeakScope scope;
    {
      TSorData trace;
      TSorFile in("rb", path.c_str());
      trace.Read(in);
      if (in.GetStatus() != SorStatusOk)
        state.SkipWithError("read failed");
      benchmark::DoNotOptimize(trace.DataPoints->Levels.data());
    }
    peak = std::max(peak, scope.Peak());
  }
  Finish(state, bytes.size(), peak);
}

void WriteToDisk(benchmark::State& state)
{
  const auto& bytes = TraceOf(static_cast<int32_t>(state.range(0)));
  const auto path = std::filesystem::temp_directory_path() /
                    ("bench-sor-out-" + std::to_string(getpid()) + ".sor");
  TSorData trace;
  TSorFile in("m");
  in.LoadBuffer(static_cast<int32_t>(bytes.size()), bytes.data());
  trace.Read(in);
  int64_t peak = 0;
  for (auto _ : state) {
    PeakScope scope;
    {
      TSorFile out("wb", path.c_str());
      trace.Write(out);
      if (out.GetStatus() != SorStatusOk)
        state.SkipWithError("write failed");
    }
    peak = std::max(peak, scope.Peak());
  }
  std::filesystem::remove(path);
  Finish(state, bytes.size(), peak);
}

void Sizes(benchmark::internal::Benchmark* b)
{
  for (int64_t n : {16 * 1024, 64 * 1024, 256 * 1024, 1000000})
    b->Arg(n);
  b->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);
}

BENCHMARK(ReadFromMemory)->Apply(Sizes);
BENCHMARK(WriteToMemory)->Apply(Sizes);
BENCHMARK(ReadFromDisk)->Apply(Sizes);
BENCHMARK(WriteToDisk)->Apply(Sizes);

}  // namespace

int main(int argc, char** argv)
{
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (int64_t n : {16 * 1024, 64 * 1024, 256 * 1024, 1000000}) {
    std::error_code error;
    std::filesystem::remove(std::filesystem::temp_directory_path() /
                            ("bench-sor-" + std::to_string(getpid()) + "-" + std::to_string(n) + ".sor"), error);
  }
  return 0;
}
