// Device downloads through the connection host over its socket: 100 files of
// 1 MB and one file of 256 MB, cold and warm (HeapMeter.h). Reports MB/s and
// the peak heap of a download, which must not grow with the file's size.
// Beside the time, the floor of the same run (floor_ms) and the ratio to it
// (x_floor): the same files read and written once to the same folder in
// blocks of 1 MiB on this thread (its CPU time; the download's is the wall
// time of the two sides).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "FloorRatio.h"
#include "HeapMeter.h"
#include "RemoteFileSystem.h"
#include "rapi/RapiServer.h"
#include "standin/text.h"
#include "win/TempMachine.h"
#include "win/rapi.h"
#include "win/sync.h"

namespace {

namespace fs = std::filesystem;
constexpr int64_t kMiB = 1 << 20;

// One instrument with the files, one desktop, one connection, for the run.
class World {
public:
  World()
  {
    base_ = fs::temp_directory_path() / ("bench-devsync-" + std::to_string(::getpid()));
    data_ = base_ / "instrument" / "Hard Disk" / "Data";
    fs::create_directories(data_);
    std::string block(kMiB, '\0');
    for (size_t i = 0; i < block.size(); ++i)
      block[i] = static_cast<char>(i * 131);
    for (int i = 0; i < 100; ++i)
      std::ofstream(data_ / ("f" + std::to_string(i) + ".sor"), std::ios::binary) << block;
    std::ofstream big(data_ / "big.sor", std::ios::binary);
    for (int i = 0; i < 256; ++i)
      big << block;
    big.close();
    fs::create_directories(machine_.Root() / "C" / "Out");
    rapi::RapiServer::Options options;
    options.root = base_ / "instrument";
    options.socketPath = base_ / "sock" / "rapi.sock";
    server_ = std::make_unique<rapi::RapiServer>(options);
    server_->Start();
    rapi::SetDesktopSocketPath(server_->SocketPath());
    RAPIINIT init{sizeof(RAPIINIT), nullptr, S_OK};
    CeRapiInitEx(&init);
    WaitForSingleObject(init.heRapiInit, 5000);
    up_ = init.hrRapiInit == S_OK;
  }
  ~World()
  {
    CeRapiUninit();
    server_.reset();
    std::error_code ec;
    fs::remove_all(base_, ec);
  }
  bool Up() const { return up_; }
  fs::path Data() const { return data_; }
  fs::path Out() const { return machine_.Root() / "C" / "Out"; }

private:
  win::testing::TempMachine machine_{win::MachineKind::Desktop, "bench-devsync"};
  fs::path base_;
  fs::path data_;
  std::unique_ptr<rapi::RapiServer> server_;
  bool up_ = false;
};

World& TheWorld()
{
  static World world;
  return world;
}

// The files read and written once, 1 MiB at a time.
double CopyFilesFloorSeconds(const std::vector<fs::path>& files, const fs::path& target)
{
  std::vector<char> block(static_cast<size_t>(kMiB));
  return bench::MedianSeconds(
      [&] {
        for (const fs::path& file : files) {
          std::FILE* in = std::fopen(file.c_str(), "rb");
          std::FILE* out = std::fopen(target.c_str(), "wb");
          if (in != nullptr && out != nullptr)
            for (size_t got; (got = std::fread(block.data(), 1, block.size(), in)) > 0;)
              std::fwrite(block.data(), 1, got, out);
          if (in != nullptr)
            std::fclose(in);
          if (out != nullptr)
            std::fclose(out);
        }
      },
      3);
}

std::u16string FileName(int files, int i)
{
  return files == 1 ? u"big.sor" : u"f" + win::Utf8ToUtf16(std::to_string(i)) + u".sor";
}

void Measure(benchmark::State& state, int files, int64_t bytesPerFile)
{
  World& world = TheWorld();
  if (!world.Up()) {
    state.SkipWithError("no connection");
    return;
  }
  const bench::HeapMode mode = state.range(0) != 0 ? bench::HeapMode::Cold : bench::HeapMode::Warm;
  remotefilesystem::RemoteFileSystem fileSystem;
  int64_t peak = 0;
  std::chrono::steady_clock::duration wall{};
  for (auto _ : state) {
    bench::PrepareOperation(state, mode);
    bench::PeakScope scope;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < files; ++i) {
      const std::u16string device = u"/Hard Disk/Data/" + FileName(files, i);
      if (fileSystem.Download(device, u"C:\\Out\\copy.sor", nullptr) != remotefilesystem::fsOk)
        state.SkipWithError("download failed");
    }
    wall += std::chrono::steady_clock::now() - start;
    peak = std::max(peak, scope.Peak());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * files * bytesPerFile);
  state.counters["peak_heap_kib"] = static_cast<double>(peak) / 1024.0;
  std::vector<fs::path> sources;
  for (int i = 0; i < files; ++i)
    sources.push_back(world.Data() / win::Utf16ToUtf8(FileName(files, i)));
  bench::ReportRatio(state, "floor", CopyFilesFloorSeconds(sources, world.Out() / "floor.sor"),
                     std::chrono::duration<double>(wall).count() / static_cast<double>(state.iterations()));
}

void HundredFilesOf1MB(benchmark::State& state) { Measure(state, 100, kMiB); }
void OneFileOf256MB(benchmark::State& state) { Measure(state, 1, 256 * kMiB); }

void ColdAndWarm(benchmark::internal::Benchmark* b)
{
  b->ArgNames({"cold"});
  b->Arg(1);
  b->Arg(0);
  b->Unit(benchmark::kMillisecond);
  b->UseRealTime();
}

BENCHMARK(HundredFilesOf1MB)->Apply(ColdAndWarm);
BENCHMARK(OneFileOf256MB)->Apply(ColdAndWarm);

}  // namespace

int main(int argc, char** argv)
{
  bench::SetUpHeapModes();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
