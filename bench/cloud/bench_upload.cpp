// Packing one trace for the upload: the zip archive in the temporary
// folder, read back, Base64 and the batch body with both Atom entries
// (TFileUploader::MakeUploadBody), for traces of 64k and 1M points (two
// bytes a point, a decaying backscatter curve with noise, as a trace file
// holds it). Cold and warm allocator (HeapMeter.h); peak_x_file is the
// peak heap of one call as a multiple of the trace file.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>

#include "HeapMeter.h"
#include "cloud/Fupload.h"
#include "standin/path.h"
#include "win/TempMachine.h"
#include "win/module.h"
#include "win/objbase.h"
#include "win/registry.h"

namespace {

std::vector<uint8_t> TraceBytes(size_t points)
{
  std::vector<uint8_t> bytes(points * 2 + 2048, 0);  // the blocks before the data points
  uint32_t x = 2463534242u;
  for (size_t i = 0; i < points; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    double level = 2000.0 + 30000.0 * static_cast<double>(i) / static_cast<double>(points);
    auto value = static_cast<uint16_t>(std::min(65535.0, level + static_cast<double>(x % 64)));
    bytes[2048 + 2 * i] = static_cast<uint8_t>(value);
    bytes[2048 + 2 * i + 1] = static_cast<uint8_t>(value >> 8);
  }
  return bytes;
}

struct Machine {
  Machine()
  {
    std::filesystem::create_directories(machine.Root() / "C");
    win::SetRegistryHive(machine.Root() / "registry.hive");
    HMODULE server = LoadLibraryW(win::ToWindowsPath(MSXML_SERVER_PATH).c_str());
    auto reg = reinterpret_cast<LPFNCANUNLOADNOW>(GetProcAddress(server, "DllRegisterServer"));
    reg();
    FreeLibrary(server);
    CoInitialize(nullptr);  // keeps the server loaded between the calls
  }
  ~Machine()
  {
    CoUninitialize();
    win::SetRegistryHive({});
  }
  win::testing::TempMachine machine{win::MachineKind::Desktop, "benchupload"};
};

void PackAndBody(benchmark::State& state)
{
  Machine machine;
  TFileUploader uploader("cloud.example.test", 443);
  TFileUploader::TSorFileEntry entry;
  entry.Name = "trace.sor";
  entry.Data = TraceBytes(static_cast<size_t>(state.range(0)));
  const bench::HeapMode mode = state.range(1) != 0 ? bench::HeapMode::Cold : bench::HeapMode::Warm;
  int64_t peak = 0;
  size_t bodySize = 0;
  for (auto _ : state) {
    bench::PrepareOperation(state, mode);
    bench::PeakScope scope;
    std::string fileId, body;
    if (!uploader.MakeUploadBody(&entry, "11111111-2222-4333-8444-555555555555", fileId, body))
      state.SkipWithError("packing failed");
    peak = std::max(peak, scope.Peak());
    bodySize = body.size();
    benchmark::DoNotOptimize(body.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(entry.Data.size()));
  state.counters["peak_x_file"] = static_cast<double>(peak) / static_cast<double>(entry.Data.size());
  state.counters["body_bytes"] = static_cast<double>(bodySize);
}
BENCHMARK(PackAndBody)
    ->ArgsProduct({{64 << 10, 1 << 20}, {1, 0}})
    ->ArgNames({"points", "cold"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
  bench::SetUpHeapModes();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
