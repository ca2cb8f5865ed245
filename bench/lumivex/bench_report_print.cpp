// A print job of the desktop report as File > Print and the wizard start it:
// the dialog answered at once, the report laid out against the display,
// every page copied into an A4 bitmap at 96 dpi and stretched onto a
// 600 dpi printer (and, to tell the printer's share, a 96 dpi one) whose pages are written as PNG and PDF. Counters: pages
// and the peak of the heap (operator new and malloc) during one job. Beside
// the job's wall time the floor of the same run (floor_ms) and the ratio to
// it (x_floor): drawing alone, each trace's plot of the layout's resolution
// cleared and the trace drawn once across it, each page copied once into
// its bitmap and each printed page's pixels filled once.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "FloorRatio.h"
#include "HeapMeter.h"
#include "PlotFloor.h"
#include "Reportprinter/TReportPreview.h"
#include "Reportprinter/TReportPrinter.h"
#include "SyntheticTrace.h"
#include "sor/TSorData.h"
#include "standin/CommonDialogScript.h"
#include "standin/path.h"
#include "vcl/TApplication.h"
#include "vcl/TThread.h"
#include "win/gdi.h"
#include "win/registry.h"
#include "win/winspool.h"

namespace {

constexpr const char* Link =
    "link name=bench-print\n"
    "acquisition wavelength=1550 pulse=1000 spacing=1.25 range=40000 averages=4096 launch=-4 noise=0.002 "
    "bandwidth=20 seed=5\n"
    "front reflectance=-40\n"
    "fibre length=12000\n"
    "splice loss=0.1\n"
    "fibre length=13000\n"
    "end reflectance=-16\n";

TSorData& BenchTrace()
{
  static std::unique_ptr<TSorData> trace = [] {
    LinkDescription description;
    std::string error;
    if (!ParseLinkDescription(Link, description, error))
      throw std::runtime_error(error);
    auto sor = std::make_unique<TSorData>();
    sor->CreateBlocks();
    FillSorData(AcquireSyntheticTrace(description), 1000000000u, 1000000000, *sor);
    return sor;
  }();
  return *trace;
}

vcl::AnsiString Captions() { return vcl::AnsiString("Z:" + std::string(CAPTIONS_EN)); }

// The pages of the full report of list, laid out as the print job does.
int PagesOf(const TRwTraceDataList& list)
{
  HDC display = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  int pages = 0;
  {
    TReportPreview preview(display, Captions());
    preview.SetScaleX(0.75f);
    preview.SetScaleY(0.75f);
    preview.Generate(list, 1, true);
    pages = preview.GetPagesCount();
  }
  DeleteDC(display);
  return pages;
}

// Traces enough for the pages asked for, as the full report lays them out.
TRwTraceDataList ListForPages(int pages)
{
  TRwTraceDataList list;
  for (int n = 1; n <= 40; ++n) {
    list.push_back({&BenchTrace(), "trace" + std::to_string(n) + ".sor", ""});
    if (PagesOf(list) >= pages)
      break;
  }
  return list;
}

// The job's floor: plots at the layout's resolution (1024 x 768 at the
// scale 0.75), every landscape A4 page of 1123 x 793 pixels copied at 96 dpi
// and filled once at the printer's resolution.
double PrintFloorSeconds(const TRwTraceDataList& list, int pages, int dpi)
{
  const std::vector<std::vector<uint16_t>> plots(list.size(), BenchTrace().DataPoints->FirstGroup()->Points);
  const double page = bench::BlitFloorSeconds(1123, 793);
  const double printed = bench::FillFloorSeconds(1123 * dpi / 96, 793 * dpi / 96);
  return bench::PlotFloorSeconds(plots, 768, 576) + pages * (page + printed);
}

struct Machine {
  Machine()
  {
    root = std::filesystem::temp_directory_path() / ("bench-print-" + std::to_string(getpid()));
    std::filesystem::create_directories(root / "share");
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

void PrintTenPages(benchmark::State& state)
{
  Machine machine;
  // The printer's resolution: 600 dpi (the machine's default) or another.
  const int dpi = static_cast<int>(state.range(0));
  if (dpi != 600)
    win::print::AddPrinter({u"Bench", dpi, u"", 0}, true);
  const TRwTraceDataList list = ListForPages(10);
  int64_t peak = 0;
  double wall = 0;
  for (auto _ : state) {
    bench::PeakScope scope;
    const double start = bench::WallSeconds();
    auto ended = std::make_shared<std::atomic<bool>>(false);
    win::user::CommonDialogScript::QueuePrinter(0, 0);
    auto* printer = new TReportPrinter(list, Captions(), vcl::AnsiString("Courier New"), 1);
    printer->OnTerminate = [ended](vcl::TObject*) { *ended = true; };
    printer->Print();
    while (!*ended)
      vcl::CheckSynchronize(5);
    wall += bench::WallSeconds() - start;
    peak = std::max(peak, scope.Peak());
  }
  const int pages = PagesOf(list);
  bench::ReportRatio(state, "floor", PrintFloorSeconds(list, pages, dpi),
                     wall / static_cast<double>(state.iterations()));
  state.counters["pages"] = pages;
  state.counters["traces"] = static_cast<double>(list.size());
  state.counters["peak_heap_MB"] = static_cast<double>(peak) / (1024.0 * 1024.0);
}

BENCHMARK(PrintTenPages)->Arg(600)->Arg(96)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
