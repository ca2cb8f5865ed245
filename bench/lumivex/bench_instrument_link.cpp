// The instrument link's work before every measurement: the parameter set
// built from a description file with large tables and the module's [MEAS]
// file written from it (cold and warm heap, peak memory). Beside the time
// the floor of the same run (floor_ms) and the ratio to it (x_floor): the
// description file read once and the [MEAS] file's text written once.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "FileFloor.h"
#include "FloorRatio.h"
#include "HeapMeter.h"
#include "Sd_otdr/TArrayParameters.h"
#include "Sd_otdr/TParametersMF.h"
#include "otdr_unit/TUnitOTDR.h"
#include "standin/path.h"

namespace {

// A machine root of its own with the description file of `entries`
// ranges, resolutions and pulses and twenty flag keys.
std::filesystem::path Prepare(int entries)
{
  const auto root = std::filesystem::temp_directory_path() / "bench_instrument_link";
  std::filesystem::create_directories(root / "C" / "bench");
  win::SetMachineRoot(root);
  std::string text = "[Lmax]\r\nNLm=" + std::to_string(entries) + "\r\n";
  for (int i = 0; i < entries; ++i)
    text += "Label" + std::to_string(i) + "=" + std::to_string(i + 1) + "\r\nValue" + std::to_string(i) + "=" +
            std::to_string((i + 1) * 10000) + "\r\n";
  text += "[Cikl]\r\nNCM=" + std::to_string(entries) + "\r\n";
  for (int i = 0; i < entries; ++i)
    text += "Serial" + std::to_string(i) + "=2\r\nLmax" + std::to_string(i) + "=" + std::to_string((i + 1) * 20000) +
            "\r\n";
  text += "[Pulse]\r\nNTP=" + std::to_string(entries) + "\r\n";
  for (int i = 0; i < entries; ++i)
    text += "Label" + std::to_string(i) + "=" + std::to_string(10 * (i + 1)) + "\r\n";
  text += "[Flags]\r\n";
  for (int i = 0; i < 20; ++i)
    text += "flag" + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
  std::ofstream(root / "C" / "bench" / "param.ini", std::ios::binary) << text;
  std::ofstream(root / "C" / "bench" / "unit.ini", std::ios::binary)
      << "[Unit]\r\nID=SM/13/15\r\nOMSN=A1\r\nTL=2\r\n[SM13]\r\nNW=1310\r\n[SM15]\r\nNW=1550\r\n";
  return root;
}

void WriteParameterFile(benchmark::State& state)
{
  const bench::HeapMode mode = state.range(1) != 0 ? bench::HeapMode::Cold : bench::HeapMode::Warm;
  const auto root = Prepare(static_cast<int>(state.range(0)));
  TUnitOTDR unit;
  unit.LoadFile("C:\\bench\\unit.ini");
  int64_t peak = 0;
  bench::OperationClock clock;
  for (auto _ : state) {
    bench::PrepareOperation(state, mode);
    bench::PeakScope scope;
    clock.Start();
    {
      lumivex::TArrayParameters set(720, "C:\\bench\\param.ini");
      set.SelectRange(set.Ranges.back().Label, true);
      set.SelectResolution(9999, -1.0);
      lumivex::TParametersMF record;
      record.AssignForLaser(set, unit, 1550);
      benchmark::DoNotOptimize(record.WriteToFile("C:\\bench\\meas.ini"));
    }
    clock.Stop();
    peak = std::max(peak, scope.Peak());
  }
  const auto folder = root / "C" / "bench";
  std::ifstream written(folder / "meas.ini", std::ios::binary);
  const std::string meas{std::istreambuf_iterator<char>(written), {}};
  clock.Report(state, "floor", bench::FilesFloorSeconds({folder / "param.ini"}, {{folder / "floor.ini", meas}}));
  state.counters["peak_bytes"] = static_cast<double>(peak);
  std::filesystem::remove_all(root);
}

BENCHMARK(WriteParameterFile)
    ->ArgNames({"entries", "cold"})
    ->Args({10, 1})
    ->Args({10, 0})
    ->Args({1000, 1})
    ->Args({1000, 0})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
  bench::SetUpHeapModes();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
