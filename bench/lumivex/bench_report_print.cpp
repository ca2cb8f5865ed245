// A print job of the desktop report as File > Print and the wizard start it:
// the dialog answered at once, the report laid out against the display,
// every page copied into an A4 bitmap at 96 dpi and stretched onto a
// 600 dpi printer (and, to tell the printer's share, a 96 dpi one) whose pages are written as PNG and PDF. Counters: pages
// and the peak of the heap (operator new and malloc) during one job.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "HeapMeter.h"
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

// Traces enough for the pages asked for, as the full report lays them out.
TRwTraceDataList ListForPages(int pages)
{
  TRwTraceDataList list;
  HDC display = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  for (int n = 1; n <= 40; ++n) {
    list.push_back({&BenchTrace(), "trace" + std::to_string(n) + ".sor", ""});
    TReportPreview preview(display, Captions());
    preview.SetScaleX(0.75f);
    preview.SetScaleY(0.75f);
    preview.Generate(list, 1, true);
    if (preview.GetPagesCount() >= pages)
      break;
  }
  DeleteDC(display);
  return list;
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
  for (auto _ : state) {
    bench::PeakScope scope;
    auto ended = std::make_shared<std::atomic<bool>>(false);
    win::user::CommonDialogScript::QueuePrinter(0, 0);
    auto* printer = new TReportPrinter(list, Captions(), vcl::AnsiString("Courier New"), 1);
    printer->OnTerminate = [ended](vcl::TObject*) { *ended = true; };
    printer->Print();
    while (!*ended)
      vcl::CheckSynchronize(5);
    peak = std::max(peak, scope.Peak());
  }
  state.counters["traces"] = static_cast<double>(list.size());
  state.counters["peak_heap_MB"] = static_cast<double>(peak) / (1024.0 * 1024.0);
}

BENCHMARK(PrintTenPages)->Arg(600)->Arg(96)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
