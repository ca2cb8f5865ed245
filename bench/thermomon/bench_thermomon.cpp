// The threshold check of a 256k-point temperature trace with 20 events
// (target 10 ms), and the statistics scan of 500 temperature traces of 32k
// points (target 2 s).
#include <benchmark/benchmark.h>

#include "MonitorFixtures.h"
#include "Opentraces/TRef.h"
#include "TTemperatureController.h"
#include "TTemperatureStatisticsSetupDlg.h"
#include "sor/TSorFile.h"
#include "win/TempMachine.h"

namespace {

// Spaces the events evenly over n points and puts one 50-point hot section after each event but
// the first.
std::unique_ptr<TSorData> HotTrace(int n, int events)
{
  std::vector<HotSection> hot;
  // For n = 262144 and 20 events the spacing is 13107 and the offset 4369, so k = 1 covers 17476
  // to 17526 at 41.0 and k = 19 reaches 59.0.
  for (int k = 1; k < events; ++k)
    hot.push_back({k * (n / events) + n / (3 * events), k * (n / events) + n / (3 * events) + 50, 40.0 + k});
  auto t = MakeTemperatureTrace(n, 22, hot);
  // Events 0, 3, 6 and so on get "M", the others a blank.
  for (int k = 0; k < events; ++k)
    AddEventAt(*t, k * (n / events), k % 3 ? " " : "M");
  return t;
}

void BM_CheckThresholds(benchmark::State& state)
{
  win::testing::TempMachine machine;
  // Written under Root()/C, which the controller is given as drive C: below.
  WriteText(machine.Root() / "C" / "Thermo.ini",
            "[THRESHOLDS]\r\nTHCount=3\r\nTH1=45000\r\nisTH1=1\r\nTH2=50000\r\nisTH2=1\r\nTH3=55000\r\nisTH3=1\r\n");
  auto t = HotTrace(static_cast<int>(state.range(0)), 20);
  TTemperatureController k(t.get());
  k.SetIniPath("C:\\Thermo.ini");
  // Loaded once before the loop, so this call is not timed.
  k.LoadThresholds();
  for (auto _ : state) {
    k.SetTrace(t.get());  // no remembered maximum
    benchmark::DoNotOptimize(k.CheckThresholds());
  }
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
    // Stamps step by 60, so no two files share one; the last of 500 is 29940 past the first.
    r.Data->FixedParameters->DTS = 1797242580u + static_cast<uint32_t>(i * 60);
    TSorFile stream("wb", r.FileName.c_str());
    r.Data->Write(stream);
  }
  TRefPreferences prefs;
  prefs.ThermoStatisticsDir = u"C:\\stat";
  TRefFilePropertiesList result;
  TTemperatureStatisticsSetupDlg dialog(nullptr, &result, &prefs);
  for (auto _ : state)
    dialog.LoadFolder();
  // Taken after the last pass, it shows how many traces the dialog lists.
  state.counters["traces"] = static_cast<double>(dialog.Available().size());
}
// The fixed iteration count spares trial runs, each of which would write all 500 files again.
BENCHMARK(BM_StatisticsScan)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
