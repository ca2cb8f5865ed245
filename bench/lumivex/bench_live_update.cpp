// One live update of a remote measurement on the user-interface thread:
// the module's trace copied into the window's trace, zero correction twice
// and the refresh of ranges and ribbon (cold and warm heap). A 200 ms
// refresh keeps up while this stays well below it. Beside it, the floor of
// the same run (floor_ms) and the ratio to it (x_floor): the trace's points
// read once and written once into a buffer of their size, the copy any
// update makes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "CopyFloor.h"
#include "FloorRatio.h"
#include "HeapMeter.h"
#include "Sd_otdr/TMeasure.h"
#include "Sd_otdr/TMeasureHost.h"
#include "Sd_otdr/TSetupProgress.h"
#include "SyntheticTrace.h"
#include "Vcl_util/TOTDR.h"

namespace {

class BenchHost : public TMeasureHost {
public:
  TSorData* WindowTrace(int index) override { return index == 0 ? &Trace : nullptr; }
  bool VisibleDistance(long&, long&) override { return false; }
  void RefreshRanges(bool) override { Trace.ComputeLevelRange(); }
  void Repaint() override {}
  void SetFinished(bool) override {}
  void SetMeasuring(bool) override {}
  TMeasureProgressBar& ProgressBar() override { return Bar; }
  TSetupProgress* SetupWindow() override { return nullptr; }
  TModules* Modules() override { return nullptr; }
  bool CorrectZero() override { return true; }
  bool AutomaticMode() override { return false; }
  int SpreadsheetExport() override { return 0; }
  TTH* LaserThresholds() override { return nullptr; }
  void RefreshRibbon() override {}
  int AutoMeasureSetup(TSorData*, int) override { return 0; }
  bool CheckFiberConnection(TSorData*) override { return true; }
  void UnloadModulesAndTerminate() override {}
  void RestartPowerPolling() override {}
  void OfferUpload() override {}
  bool NextLaser(bool) override { return false; }
  void TemperatureHook() override {}
  void TemperatureMeasured() override {}
  void ExportSpreadsheet(const char*) override {}
  void Beep() override {}
  void ErrorBox(const char*, const char*) override {}

  TSorData Trace;
  TMeasureProgressBar Bar;
};

// A measured trace of about `points` points from the fibre model.
void FillMeasured(TMeasTrace& trace, long points)
{
  LinkDescription description;
  std::string error;
  const std::string text =
      "link name=bench\nacquisition wavelength=1550 pulse=100 spacing=1 range=" + std::to_string(points) +
      " averages=1024 launch=-7 noise=0.002 bandwidth=100 seed=5\n"
      "fibre length=" +
      std::to_string(points / 2) + "\nconnector loss=0.4 reflectance=-45\nfibre length=" + std::to_string(points / 4) +
      "\nend reflectance=-14\n";
  if (!ParseLinkDescription(text, description, error))
    return;
  FillSorData(AcquireSyntheticTrace(description), 0, 0, trace);
  trace.Progress.Kind = TMeasProgress::Counted;
  trace.Progress.Total = 10;
}

void ShowProgress(benchmark::State& state)
{
  const bench::HeapMode mode = state.range(1) != 0 ? bench::HeapMode::Cold : bench::HeapMode::Warm;
  BenchHost host;
  TOTDR instrument(TString("C:\\bench_live_update\\"), nullptr);
  FillMeasured(*instrument.Trace, static_cast<long>(state.range(0)));
  TMeasure measure(true, &host, &instrument);
  measure.AutomaticSetup = 0;
  int64_t peak = 0;
  bench::OperationClock clock;
  for (auto _ : state) {
    bench::PrepareOperation(state, mode);
    bench::PeakScope scope;
    clock.Start();
    measure.ShowProgress();
    clock.Stop();
    peak = std::max(peak, scope.Peak());
  }
  const size_t pointBytes = static_cast<size_t>(instrument.Trace->DataPoints->GetPointsCount()) * sizeof(uint16_t);
  clock.Report(state, "floor", bench::CopyFloorSeconds(pointBytes, pointBytes));
  state.counters["points"] = static_cast<double>(instrument.Trace->DataPoints->GetPointsCount());
  state.counters["peak_bytes"] = static_cast<double>(peak);
}

}  // namespace

BENCHMARK(ShowProgress)
    ->ArgsProduct({{65536, 262144}, {0, 1}})
    ->ArgNames({"points", "cold"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int main(int argc, char** argv)
{
  bench::SetUpHeapModes();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
