// The report worker writing one PDF per trace for 50 traces (target: at most
// 10 s for the run, its closing pause of 500 ms included), with the peak heap
// of the run (the worker's thread included), cold and warm allocator.
// Beside the run's wall time the floor of the same run (floor_ms) and the
// ratio to it (x_floor): drawing alone, each trace's plot of the report's
// resolution cleared and the trace drawn once across it, and the run's PDF
// files written once. The closing pause is in the run, not in the floor.
#include <benchmark/benchmark.h>

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "FileFloor.h"
#include "FloorRatio.h"
#include "HeapMeter.h"
#include "PlotFloor.h"
#include "Reportingthread/TReportingThread.h"
#include "sor/TSorBlockDataPoints.h"
#include "sor/TSorBlockFixedParameters.h"
#include "sor/TSorData.h"
#include "standin/path.h"
#include "win/user.h"

extern const char REPORT_CAPTIONS[];
extern const char REPORT_FONT[];

namespace {

constexpr int Traces = 50;
constexpr int Points = 32000;

// A 60 km trace with a slope, two steps and a little noise.
void FillTrace(TSorData& data, int seed)
{
  TSorBlockFixedParameters& f = *data.FixedParameters;
  f.GI = 146850;
  f.SetPulseWidthsCount(1);
  f.DS[0] = 124500;
  f.NPPW[0] = Points;
  f.PWU[0] = 1000;
  TSorBlockDataPoints& p = *data.DataPoints;
  p.FirstGroup()->SF = 1000;
  p.FirstGroup()->Points.resize(static_cast<size_t>(Points));
  unsigned noise = 12345u + static_cast<unsigned>(seed);
  for (int i = 0; i < Points; ++i) {
    noise = noise * 1103515245u + 12345u;
    const double level = -2.0 - i * (20.0 / Points) - (i > Points / 3 ? 0.5 : 0) - (i > Points / 2 ? 0.8 : 0) -
                         ((noise >> 16) % 100) * 0.002;
    p.SetLevel(i, level);
  }
}

UINT ended = 0;

LRESULT CALLBACK Notified(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
  if (message == TReportingThread::WM_RUN_ENDED) {
    ended = message;
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

void PerTraceReports(benchmark::State& state)
{
  const bench::HeapMode mode = state.range(0) != 0 ? bench::HeapMode::Cold : bench::HeapMode::Warm;
  const auto root = std::filesystem::temp_directory_path() / "bench_report_worker";
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root / "C" / "out");
  win::SetMachineRoot(root);
  std::vector<std::unique_ptr<TSorData>> traces;
  TRwTraceDataList list;
  for (int i = 0; i < Traces; ++i) {
    traces.push_back(std::make_unique<TSorData>());
    FillTrace(*traces.back(), i);
    list.push_back({traces.back().get(), "trace" + std::to_string(i) + ".sor", ""});
  }
  WNDCLASSW wc{};
  wc.lpfnWndProc = Notified;
  wc.lpszClassName = u"BenchReportWorker";
  RegisterClassW(&wc);
  HWND window =
      CreateWindowExW(0, u"BenchReportWorker", u"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  int64_t peak = 0;
  double wall = 0;
  for (auto _ : state) {
    bench::PrepareOperation(state, mode);
    bench::PeakScope scope;
    const double start = bench::WallSeconds();
    ended = 0;
    auto* worker = new TReportingThread(window, vcl::AnsiString("Z:" + std::string(REPORT_CAPTIONS)),
                                        vcl::AnsiString("Z:" + std::string(REPORT_FONT)), 1, true);
    worker->StartSeparate(list, u"C:\\out");
    MSG msg;
    while (ended == 0) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
    }
    wall += bench::WallSeconds() - start;
    peak = std::max(peak, scope.Peak());
  }
  const auto written =
      std::distance(std::filesystem::directory_iterator(root / "C" / "out"), std::filesystem::directory_iterator());
  if (written != Traces)
    state.SkipWithError("not every report was written");
  // The reports' bytes, written again by the floor into a folder of its own.
  std::filesystem::create_directories(root / "C" / "floor");
  std::vector<bench::FileText> pdfs;
  for (const auto& entry : std::filesystem::directory_iterator(root / "C" / "out")) {
    std::ifstream in(entry.path(), std::ios::binary);
    pdfs.push_back(
        {root / "C" / "floor" / entry.path().filename(), std::string(std::istreambuf_iterator<char>(in), {})});
  }
  std::vector<std::vector<uint16_t>> plots;
  for (const auto& trace : traces)
    plots.push_back(trace->DataPoints->FirstGroup()->Points);
  bench::ReportRatio(state, "floor", bench::PlotFloorSeconds(plots, 1024, 768) + bench::FilesFloorSeconds({}, pdfs),
                     wall / static_cast<double>(state.iterations()));
  state.counters["peak_bytes"] = static_cast<double>(peak);
  DestroyWindow(window);
  std::filesystem::remove_all(root);
}

BENCHMARK(PerTraceReports)->ArgNames({"cold"})->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
  bench::SetUpHeapModes();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
