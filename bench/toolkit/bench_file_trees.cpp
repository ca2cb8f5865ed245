// The file-system tree expanding a data folder of traces (items: traces
// listed) and the size of a folder tree (items: files measured), each over
// a temporary instrument machine made once per run. Beside each time, the
// floor of the same run (floor_ms) and the ratio to it (x_floor): for the
// expansion the folder listed once and its names kept; for the size the
// tree walked once with every file's size added.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include <filesystem>
#include <fstream>
#include <string>
#include "FloorRatio.h"

#include "devui/FileSystemTreeCtrl.h"
#include "devui/FileSystemUtils.h"
#include "win/TempMachine.h"

namespace {

namespace fs = std::filesystem;

void MakeFiles(const fs::path& folder, int count, const char* suffix, int bytes)
{
  fs::create_directories(folder);
  const std::string content(static_cast<size_t>(bytes), 'x');
  for (int i = 0; i < count; ++i)
    std::ofstream(folder / ("trace_" + std::to_string(i) + suffix), std::ios::binary) << content;
}

double ListingFloorSeconds(const fs::path& folder)
{
  return bench::MedianSeconds([&] {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
      names.push_back(entry.path().filename().string());
    benchmark::DoNotOptimize(names.data());
  });
}

double TreeSizeFloorSeconds(const fs::path& folder)
{
  return bench::MedianSeconds([&] {
    uintmax_t total = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
      if (entry.is_regular_file())
        total += entry.file_size();
    benchmark::DoNotOptimize(total);
  });
}

void BM_ExpandFolderOfTraces(benchmark::State& state)
{
  const int count = static_cast<int>(state.range(0));
  win::testing::TempMachine machine(win::MachineKind::Instrument, "bench_tree");
  MakeFiles(machine.Root() / "Hard Disk" / "Data" / "job", count, "_1550.sor", 16);
  CWnd owner;
  owner.CreateEx(0, u"Static", u"", WS_POPUP, CRect(0, 0, 320, 240), nullptr, 0);
  CFileSystemTreeCtrl tree;
  tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS, CRect(0, 0, 320, 240), &owner, 1);
  tree.SetRoots({RootDescriptor(0, 0, u"\\Hard Disk\\Data", 0, u"")});
  tree.SetFilters({FileFilter{1, 1, u"*.sor"}, FileFilter{1, 1, u"*.sor.pdf"}});
  HTREEITEM root = tree.GetRootItem();
  tree.PopulateNode(root, true);
  HTREEITEM job = tree.GetChildItem(root);
  bench::OperationClock clock;
  for (auto _ : state) {
    clock.Start();
    tree.PopulateNode(job, true);
    benchmark::DoNotOptimize(tree.GetChildItem(job));
    clock.Stop();
  }
  state.SetItemsProcessed(state.iterations() * count);
  clock.Report(state, "floor", ListingFloorSeconds(machine.Root() / "Hard Disk" / "Data" / "job"));
  tree.DestroyWindow();
  owner.DestroyWindow();
}
BENCHMARK(BM_ExpandFolderOfTraces)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_DirectorySize(benchmark::State& state)
{
  const int count = static_cast<int>(state.range(0));
  win::testing::TempMachine machine(win::MachineKind::Instrument, "bench_size");
  // Ten folders of a thousand files: the data folder of a busy instrument.
  for (int folder = 0; folder < 10; ++folder)
    MakeFiles(machine.Root() / "Hard Disk" / "Data" / ("f" + std::to_string(folder)), count / 10, ".sor", 100);
  bench::OperationClock clock;
  for (auto _ : state) {
    clock.Start();
    benchmark::DoNotOptimize(CFileSystemUtils::GetDirectorySize(u"\\Hard Disk\\Data"));
    clock.Stop();
  }
  state.SetItemsProcessed(state.iterations() * count);
  clock.Report(state, "floor", TreeSizeFloorSeconds(machine.Root() / "Hard Disk" / "Data"));
}
BENCHMARK(BM_DirectorySize)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
