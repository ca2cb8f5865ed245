// Packing one trace for the upload: the zip archive in the temporary
// folder, read back, Base64 and the batch body with both Atom entries
// (TFileUploader::MakeUploadBody), for traces of 64k and 1M points (two
// bytes a point, a decaying backscatter curve with noise, as a trace file
// holds it). Cold and warm allocator (HeapMeter.h); peak_x_file is the
// peak heap of one call as a multiple of the trace file. Beside each time,
// the floor of the same run (floor_ms) and the ratio to it (x_floor): the
// least work of the packing's shape, the file's bytes written to the
// temporary folder, read back and Base64-coded once.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FloorRatio.h"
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

// Writes bytes into folder, reads them back and codes them in Base64.
double PackingFloorSeconds(const std::vector<uint8_t>& bytes, const std::filesystem::path& folder)
{
  static constexpr char Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const std::filesystem::path file = folder / "floor.bin";
  std::string coded;
  const double seconds = bench::MedianSeconds([&] {
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    std::ifstream in(file, std::ios::binary);
    const std::vector<char> back{std::istreambuf_iterator<char>(in), {}};
    coded.assign((back.size() + 2) / 3 * 4, '=');
    size_t o = 0;
    for (size_t i = 0; i + 2 < back.size(); i += 3, o += 4) {
      const uint32_t v = static_cast<uint32_t>(static_cast<uint8_t>(back[i])) << 16 |
                         static_cast<uint32_t>(static_cast<uint8_t>(back[i + 1])) << 8 |
                         static_cast<uint8_t>(back[i + 2]);
      coded[o] = Digits[v >> 18];
      coded[o + 1] = Digits[(v >> 12) & 63];
      coded[o + 2] = Digits[(v >> 6) & 63];
      coded[o + 3] = Digits[v & 63];
    }
    benchmark::DoNotOptimize(coded.data());
  });
  std::filesystem::remove(file);
  return seconds;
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
  bench::OperationClock clock;
  for (auto _ : state) {
    bench::PrepareOperation(state, mode);
    bench::PeakScope scope;
    std::string fileId, body;
    clock.Start();
    const bool packed = uploader.MakeUploadBody(&entry, "11111111-2222-4333-8444-555555555555", fileId, body);
    clock.Stop();
    if (!packed)
      state.SkipWithError("packing failed");
    peak = std::max(peak, scope.Peak());
    bodySize = body.size();
    benchmark::DoNotOptimize(body.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(entry.Data.size()));
  state.counters["peak_x_file"] = static_cast<double>(peak) / static_cast<double>(entry.Data.size());
  state.counters["body_bytes"] = static_cast<double>(bodySize);
  clock.Report(state, "floor", PackingFloorSeconds(entry.Data, machine.machine.Root() / "C"));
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
