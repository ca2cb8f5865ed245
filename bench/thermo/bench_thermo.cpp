// CalcThermoSensorTrace over traces of 16k, 64k and 256k points with a
// fibre section every eighth of the trace. Beside each time, the floor of
// the same run (floor_ms) and the ratio to it (x_floor): the least work of
// the conversion's shape, every level read once and a level made of it
// written back once.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "FloorRatio.h"

#include "sor/TSorData.h"
#include "thermo/CalcThermoSensorTrace.h"

namespace {

std::unique_ptr<TSorData> MakeAntiStokesTrace(int32_t n)
{
  auto t = std::make_unique<TSorData>();
  TSorBlockFixedParameters& fp = *t->FixedParameters;
  fp.SetPulseWidthsCount(1);
  fp.PWU[0] = 100;
  fp.DS[0] = 489670;  // 1 m a point at GI 1.468
  fp.NPPW[0] = n;
  fp.GI = 146800;
  TSorBlockDataPoints1SF& g = *t->DataPoints->FirstGroup();
  g.SF = 1000;
  g.Points.assign(static_cast<size_t>(n), 0);
  t->DataPoints->Levels.assign(static_cast<size_t>(n), 0.0f);
  // 0.2 dB/km, 0.1 dB at every event, a little ripple.
  for (int32_t i = 0; i < n; ++i)
    t->DataPoints->SetLevel(i, -10 - 0.0002 * i - 0.1 * (8 * i / n) + 0.01 * ((i * 7919) % 13 - 6) / 6.0);
  t->ZRVParameters->TEMP = 29815;
  t->ZRVParameters->TYP = "AS";
  const int32_t step = n / 8;
  for (int32_t k = 0; k < 8; ++k) {
    auto* e = new TSorBlockKeyEvents1E();
    e->EPT = static_cast<int32_t>(fp.PointToTime(k * step));
    e->ML0 = k == 0 ? 0 : static_cast<int32_t>(fp.PointToTime((k - 1) * step + 40));
    e->ML1 = k == 0 ? static_cast<int32_t>(fp.PointToTime(20)) : static_cast<int32_t>(fp.PointToTime(k * step - 40));
    e->EC = k == 7 ? "1E9999" : (k % 2 ? "1F9999" : "0F9999");
    e->ACI = 2000;
    e->ER = k % 2 ? -45000 : 0;
    e->ReadLoss = 100;
    e->EL = 100;
    t->KeyEvents->Events.Add(e);
  }
  t->KeyEvents->TNKE = 8;
  return t;
}

// One pass over the trace's levels: each read and a level of it written.
double StreamingFloorSeconds(const TSorData& source)
{
  TSorData trace;
  trace.Assign(&source);
  std::vector<float>& levels = trace.DataPoints->Levels;
  return bench::MedianSeconds([&] {
    for (float& level : levels)
      level = 0.5f * level - 1.0f;
    benchmark::DoNotOptimize(levels.data());
    benchmark::ClobberMemory();
  });
}

void BM_CalcThermoSensorTrace(benchmark::State& state)
{
  const auto source = MakeAntiStokesTrace(static_cast<int32_t>(state.range(0)));
  TSorData trace;
  bench::OperationClock clock;
  for (auto _ : state) {
    state.PauseTiming();
    trace.Assign(source.get());
    state.ResumeTiming();
    clock.Start();
    CalcThermoSensorTrace(&trace, nullptr, 0.2, 0.0135);
    clock.Stop();
    benchmark::DoNotOptimize(trace.DataPoints->Levels.data());
  }
  state.SetComplexityN(state.range(0));
  clock.Report(state, "floor", StreamingFloorSeconds(*source));
}

}  // namespace

BENCHMARK(BM_CalcThermoSensorTrace)
    ->Arg(16 * 1024)
    ->Arg(64 * 1024)
    ->Arg(256 * 1024)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

BENCHMARK_MAIN();
