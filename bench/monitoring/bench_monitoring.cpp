// CompareWithBase of a trace whose every base section changed its
// attenuation (each section re-analysed), for 4 to 32 sections:
// comparisons/s (items_per_second) and the peak heap use of one comparison.
// Beside each time, the floor of the same run (floor_ms) and the ratio to
// it (x_floor): the streaming pass over the measured trace's levels that
// any analysis of them makes (three smoothings, a difference and a scan).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "FloorRatio.h"
#include "HeapMeter.h"
#include "LevelsFloor.h"
#include "SyntheticTrace.h"
#include "analysis/EventTable.h"
#include "analysis/TAutoAnalyzer.h"

namespace {

using bench::PeakScope;

// A 12 km fibre with one splice, measured at the given attenuation.
std::unique_ptr<TSorData> Measure(double attenuation)
{
  const std::string text =
      "link name=bench\n"
      "acquisition wavelength=1550 pulse=100 spacing=1 range=16000 averages=16384 launch=-6 noise=0.002 "
      "bandwidth=100 seed=9\n"
      "front reflectance=-50\n"
      "fibre length=6000 attenuation=" +
      std::to_string(attenuation) +
      "\n"
      "splice loss=0.8\n"
      "fibre length=6000 attenuation=" +
      std::to_string(attenuation) +
      "\n"
      "end reflectance=-20\n";
  LinkDescription link;
  std::string error;
  auto trace = std::make_unique<TSorData>();
  if (!ParseLinkDescription(text, link, error))
    return trace;
  FillSorData(AcquireSyntheticTrace(link), 1, 2, *trace);
  TAutoAnalyzer analyzer;
  analyzer.AnalyseTrace(trace.get(), nullptr);
  return trace;
}

// The base with its fibre cut into n monitored sections and one level.
std::unique_ptr<TSorData> MakeBase(int32_t sections)
{
  auto base = Measure(0.20);
  const auto& ev = base->KeyEvents->Events;
  const int32_t end = ev.Count() > 0 ? ev.At(ev.Count() - 1)->EPT : 0;
  base->ZRVEvents->Events.Clear();
  base->ZRVEvents->TNE = 0;
  for (int32_t i = 0; i < sections; ++i) {
    auto* s = new TSorBlockZRVEvents1E();
    s->ML0 = static_cast<int32_t>(static_cast<int64_t>(end) * i / sections) + 1;
    s->ML1 = static_cast<int32_t>(static_cast<int64_t>(end) * (i + 1) / sections) - 1;
    if (InsertMakerEvent(*base, s) != 0)
      delete s;
  }
  auto* level = new TRFTSLevel();
  level->LevelName = "Bench";
  level->Enabled = 1;
  for (int32_t i = 0; i < base->KeyEvents->TNKE; ++i)
    level->InsertEventThresholds(TThresholdsRFTSSet(), i);
  base->RFTSParameters->AddLevel(level);
  base->RFTSParameters->ActiveLevel = 0;
  return base;
}

void BM_CompareWithBase(benchmark::State& state)
{
  const auto base = MakeBase(static_cast<int32_t>(state.range(0)));
  const auto measured = Measure(0.26);  // every section steeper
  int64_t peak = 0;
  bench::OperationClock clock;
  for (auto _ : state) {
    state.PauseTiming();
    TSorData trace;
    trace.Assign(measured.get());
    TSorData work;
    work.Assign(base.get());
    state.ResumeTiming();
    PeakScope scope;
    clock.Start();
    {
      TAutoAnalyzer analyzer;
      benchmark::DoNotOptimize(analyzer.CompareWithBase(&work, &trace, false));
    }
    clock.Stop();
    peak = scope.Peak();
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["peak_bytes"] = static_cast<double>(peak);
  clock.Report(state, "floor", bench::LevelsStreamingFloorSeconds(measured->DataPoints->Levels));
}

}  // namespace

BENCHMARK(BM_CompareWithBase)->Arg(4)->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
