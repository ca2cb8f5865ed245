// The threshold check of a 256k-point temperature trace with 20 events
// (target 10 ms), and the statistics scan of 500 temperature traces of 32k
// points (target 2 s). Beside each time, the floor of the same run
// (floor_ms) and the ratio to it (x_floor): for the check, one scan of the
// trace's levels against a threshold; for the scan, every file of the
// folder read once.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "FloorRatio.h"
#include "MonitorFixtures.h"
#include "Opentraces/TRef.h"
#include "sor/TSorFile.h"
#include "thermomon/TTemperatureController.h"
#include "thermomon/TTemperatureStatisticsSetupDlg.h"
#include "win/TempMachine.h"

namespace {

std::unique_ptr<TSorData> HotTrace(int n, int events)
{
  std::vector<HotSection> hot;
  for (int k = 1; k < events; ++k)
    hot.push_back({k * (n / events) + n / (3 * events), k * (n / events) + n / (3 * events) + 50, 40.0 + k});
  auto t = MakeTemperatureTrace(n, 22, hot);
  for (int k = 0; k < events; ++k)
    AddEventAt(*t, k * (n / events), k % 3 ? " " : "M");
  return t;
}

void BM_CheckThresholds(benchmark::State& state)
{
  win::testing::TempMachine machine;
  WriteText(machine.Root() / "C" / "Thermo.ini",
            "[THRESHOLDS]\r\nTHCount=3\r\nTH1=45000\r\nisTH1=1\r\nTH2=50000\r\nisTH2=1\r\nTH3=55000\r\nisTH3=1\r\n");
  auto t = HotTrace(static_cast<int>(state.range(0)), 20);
  TTemperatureController k(t.get());
  k.SetIniPath("C:\\Thermo.ini");
  k.LoadThresholds();
  bench::OperationClock clock;
  for (auto _ : state) {
    clock.Start();
    k.SetTrace(t.get());  // no remembered maximum
    benchmark::DoNotOptimize(k.CheckThresholds());
    clock.Stop();
  }
  const std::vector<float>& levels = t->DataPoints->Levels;
  clock.Report(state, "floor", bench::MedianSeconds([&] {
                 size_t above = 0;
                 for (const float level : levels)
                   above += level > 45.0f ? 1 : 0;
                 benchmark::DoNotOptimize(above);
               }));
}
BENCHMARK(BM_CheckThresholds)->Arg(256 * 1024)->Unit(benchmark::kMillisecond);

void BM_StatisticsScan(benchmark::State& state)
{
  win::testing::TempMachine machine;
  std::filesystem::create_directories(machine.Root() / "C" / "stat");
  const int files = static_cast<int>(state.range(0));
  for (int i = 0; i < files; ++i) {
    TRef r(u"C:\\stat\\t" + vcl::UnicodeString(std::to_string(i).c_str()) + u".sor");
    r.Data->Assign(HotTrace(32 * 1024, 8).get());
    r.Data->FixedParameters->DTS = 1797242580u + static_cast<uint32_t>(i * 60);
    TSorFile stream("wb", r.FileName.c_str());
    r.Data->Write(stream);
  }
  TRefPreferences prefs;
  prefs.ThermoStatisticsDir = u"C:\\stat";
  TRefFilePropertiesList result;
  TTemperatureStatisticsSetupDlg dialog(nullptr, &result, &prefs);
  bench::OperationClock clock;
  for (auto _ : state) {
    clock.Start();
    dialog.LoadFolder();
    clock.Stop();
  }
  state.counters["traces"] = static_cast<double>(dialog.Available().size());
  const std::filesystem::path folder = machine.Root() / "C" / "stat";
  clock.Report(state, "floor",
               bench::MedianSeconds(
                   [&] {
                     size_t bytes = 0;
                     for (const auto& entry : std::filesystem::directory_iterator(folder)) {
                       std::ifstream in(entry.path(), std::ios::binary);
                       const std::vector<char> file{std::istreambuf_iterator<char>(in), {}};
                       bytes += file.size();
                     }
                     benchmark::DoNotOptimize(bytes);
                   },
                   3));
}
BENCHMARK(BM_StatisticsScan)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
