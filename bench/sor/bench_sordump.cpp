// sordump's text of a trace file of 16k to 1M points: the file read from
// memory and its dump written to a file (op_ms), beside the floor of the
// same run (floor_ms): the same read and the dump's text, made once
// beforehand, written to a file once; x_floor is their ratio. Both write
// the same file through stdio, the floor in one piece and the dump in
// pieces of a megabyte (the kernel's page cache costs as much for either;
// 64 KiB pieces cost it twice as much). The peak heap
// of one dump over the file size (peak_x_file) shows whether the text is
// held on its way out.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "FloorRatio.h"
#include "HeapMeter.h"
#include "MeasuredTraceBytes.h"
#include "SorFileDump.h"
#include "sor/TSorData.h"
#include "sor/TSorFile.h"

namespace {

void ReadInPlace(const std::vector<uint8_t>& bytes, TSorData& trace)
{
  TSorFile in("m");
  in.LoadView(static_cast<int32_t>(bytes.size()), bytes.data());
  trace.Read(in);
}

void Dump(benchmark::State& state)
{
  const std::vector<uint8_t> bytes = bench::MeasuredTraceBytes(static_cast<int32_t>(state.range(0)));
  const auto path = std::filesystem::temp_directory_path() / ("bench-sordump-" + std::to_string(getpid()) + ".txt");
  bench::OperationClock clock;
  int64_t peak = 0;
  for (auto _ : state) {
    bench::PeakScope scope;
    clock.Start();
    {
      TSorData trace;
      ReadInPlace(bytes, trace);
      FILE* out = std::fopen(path.c_str(), "w");
      if (out == nullptr) {
        state.SkipWithError("cannot write the dump");
        return;
      }
      DumpFileAsHeld(trace, out);
      std::fclose(out);
    }
    clock.Stop();
    peak = std::max(peak, scope.Peak());
  }
  // The text the dump wrote, read back to be written once by the floor.
  std::string text;
  {
    FILE* in = std::fopen(path.c_str(), "r");
    char block[65536];
    for (size_t got; in != nullptr && (got = std::fread(block, 1, sizeof block, in)) > 0;)
      text.append(block, got);
    if (in != nullptr)
      std::fclose(in);
  }
  const double floor = bench::MedianSeconds([&] {
    TSorData trace;
    ReadInPlace(bytes, trace);
    FILE* out = std::fopen(path.c_str(), "w");
    if (out != nullptr) {
      std::fwrite(text.data(), 1, text.size(), out);
      std::fclose(out);
    }
  });
  std::filesystem::remove(path);
  clock.Report(state, "floor", floor);
  state.counters["text_mb"] = static_cast<double>(text.size()) / 1e6;
  state.counters["peak_x_file"] = static_cast<double>(peak) / static_cast<double>(bytes.size());
}

}  // namespace

BENCHMARK(Dump)->Arg(16 * 1024)->Arg(64 * 1024)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
