// The report wizard's preview step for 20 traces (target: at most 2 s): the
// full report laid out against the page box and its first ten pages copied
// into the page bitmaps, as Next > does it. Counters: pages, the peak of the
// heap during one preview; cold and warm allocator. Beside the time the
// floor of the same run (floor_ms) and the ratio to it (x_floor): drawing
// alone, each trace's plot of the preview's resolution cleared and the
// trace drawn once across it, and each shown page's bitmap copied once.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "FloorRatio.h"
#include "HeapMeter.h"
#include "PlotFloor.h"
#include "Sd_reportwizardpreviewframe/TReportWizardPreviewFrame.h"
#include "SyntheticTrace.h"
#include "sor/TSorData.h"
#include "standin/path.h"
#include "vcl/TApplication.h"
#include "vcl/TForm.h"
#include "win/registry.h"

namespace {

constexpr int Traces = 20;

// A 25 km link with a splice and the fibre end, as a measurement gives it.
constexpr const char* Link =
    "link name=bench-wizard\n"
    "acquisition wavelength=1550 pulse=1000 spacing=1.25 range=40000 averages=4096 launch=-4 noise=0.002 "
    "bandwidth=20 seed=5\n"
    "front reflectance=-40\n"
    "fibre length=12000\n"
    "splice loss=0.1\n"
    "fibre length=13000\n"
    "end reflectance=-16\n";

std::unique_ptr<TSorData> MakeTrace()
{
  LinkDescription description;
  std::string error;
  if (!ParseLinkDescription(Link, description, error))
    throw std::runtime_error(error);
  auto sor = std::make_unique<TSorData>();
  sor->CreateBlocks();
  FillSorData(AcquireSyntheticTrace(description), 1000000000u, 1000000000, *sor);
  return sor;
}

struct Machine {
  Machine()
  {
    root = std::filesystem::temp_directory_path() / ("bench-wizard-" + std::to_string(getpid()));
    std::filesystem::create_directories(root / "C");
    win::SetMachineRoot(root);
    win::SetRegistryHive(root / "registry.hive");
  }
  ~Machine()
  {
    win::SetRegistryHive({});
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
  std::filesystem::path root;
};

void WizardPreview(benchmark::State& state)
{
  const bench::HeapMode mode = state.range(0) != 0 ? bench::HeapMode::Cold : bench::HeapMode::Warm;
  Machine machine;
  // Twenty traces of their own, as twenty windows or files give them.
  std::vector<std::unique_ptr<TSorData>> traces;
  TRwTraceDataList list;
  for (int i = 0; i < Traces; ++i) {
    traces.push_back(MakeTrace());
    list.push_back({traces.back().get(), "trace" + std::to_string(i + 1) + ".sor", ""});
  }
  vcl::TForm host(vcl::Application);
  auto frame = std::make_unique<TReportWizardPreviewFrame>(&host, vcl::AnsiString("Z:" + std::string(CAPTIONS_EN)),
                                                           vcl::AnsiString());
  frame->SetParent(&host);
  frame->Activate();
  int64_t peak = 0;
  double wall = 0;
  for (auto _ : state) {
    bench::PrepareOperation(state, mode);
    bench::PeakScope scope;
    const double start = bench::WallSeconds();
    frame->SetTraces(list);
    wall += bench::WallSeconds() - start;
    peak = std::max(peak, scope.Peak());
  }
  if (frame->PageBitmapCount() != TReportWizardPreviewFrame::MaxPreviewPages) {
    state.SkipWithError("the preview did not show ten pages");
  } else {
    // The preview lays plots out at 1024 x 768, the report's resolution.
    std::vector<std::vector<uint16_t>> plots;
    for (const auto& trace : traces)
      plots.push_back(trace->DataPoints->FirstGroup()->Points);
    const vcl::TBitmap* page = frame->PageBitmap(0);
    bench::ReportRatio(state, "floor",
                       bench::PlotFloorSeconds(plots, 1024, 768) +
                           frame->PageBitmapCount() * bench::BlitFloorSeconds(page->Width(), page->Height()),
                       wall / static_cast<double>(state.iterations()));
  }
  state.counters["pages"] = frame->PageBitmapCount();
  state.counters["peak_heap_MB"] = static_cast<double>(peak) / (1024.0 * 1024.0);
  frame.reset();
}

BENCHMARK(WizardPreview)->ArgNames({"cold"})->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
  bench::SetUpHeapModes();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
