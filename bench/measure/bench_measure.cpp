// One measurement of the simulated link on the virtual clock, as the engine
// runs it: the module's set-up and its complete acquisition (MeasFull), or
// the acquisition cycle stepped by the caller (MeasStep) until it ends.
// Reported per measurement: CPU time, bytes through the port, peak heap.
// Beside each time, the floor of the same run (floor_ms) and the ratio to
// it (x_floor): the least work of a measurement's shape, the bytes it moves
// through the port copied once.
#include <benchmark/benchmark.h>

#include <windows.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "FloorRatio.h"
#include "HeapMeter.h"
#include "TMeasDevice.h"
#include "link_local/TLocalPort.h"
#include "otdr/device/OtdrDriver.h"
#include "sor/TSorData.h"
#include "standin/clock.h"
#include "standin/path.h"
#include "win/device.h"

namespace {

// Counts the bytes the module moves through the port.
class CountingPort : public TLocalPort {
public:
  int Write(const char* buffer, int count) override
  {
    const int r = TLocalPort::Write(buffer, count);
    if (r > 0)
      bytes += count;
    return r;
  }
  int WriteByBlocks(const char* buffer, int count) override
  {
    const int r = TLocalPort::WriteByBlocks(buffer, count);
    if (r > 0)
      bytes += count;
    return r;
  }
  int Read(char* buffer, int count) override
  {
    const int r = TLocalPort::Read(buffer, count);
    if (r > 0)
      bytes += r;
    return r;
  }
  int64_t bytes = 0;
};

// The settings of a measurement of the default unit: Serial 2 at one tick a
// point, 100 ns, 4 x 1024 shots.
std::string Settings(double rangeKm, int serial)
{
  const double ns = rangeKm * 10000.0 * 0.0001 * (1.4682 / (1e-10 * 299792.5)) * 0.2;
  char text[512];
  std::snprintf(text, sizeof text,
                "[MEAS]\nModel=720\nUnit=SM-1.55\nGI=1.4682\nBC=-80\nLmax=%g\nLmax(nS)=%.3f\nL1=0\nL2=%.3f\n"
                "dL=1\nSerial=%d\nTakt=1\nX=1\nSum=1\nPulse=100\nPulse(nS)=100\nScaleAVR=1024\nAVR=4\nNumLaser=0\n",
                rangeKm, ns, ns, serial);
  return text;
}

// A bound device on a fresh simulated unit, on the virtual clock.
struct Bench {
  explicit Bench(double rangeKm, int serial)
  {
    root = std::filesystem::temp_directory_path() / ("bench_measure_" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "Data");
    std::ofstream(root / "Data" / "meas.ini") << Settings(rangeKm, serial);
    win::SetMachineRoot(root);
    win::SetMachineKind(win::MachineKind::Instrument);
    win::SetClock(clock);
    RegisterOtdrDevice(std::make_shared<OtdrDevice>(DefaultOtdrPersonality()));
    port.SetParams("OTD1:", 115200, 800);
    port.Open();
    uint8_t block[devinfo::kSize] = {};
    TPort* p = &port;
    // The identification the link library would read.
    block[devinfo::kCodeByte] = 107;
    block[devinfo::kModelNumber] = 720 & 0xFF;
    block[devinfo::kModelNumber + 1] = 720 >> 8;
    const double clockValue = 80.0;
    std::memcpy(block + devinfo::kClockValue, &clockValue, sizeof clockValue);
    std::snprintf(reinterpret_cast<char*>(block + devinfo::kSettingsPath), 64, "\\Data\\meas.ini");
    block[devinfo::kDspStart + 1] = 0x01;
    block[devinfo::kResetWord + 1] = 0x04;
    ok = device.InitDevice(block, p) == 0;
  }
  ~Bench()
  {
    port.Close();
    win::UnregisterStreamDriver(u"OTD1:");
    win::SetClock(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }

  std::shared_ptr<win::ManualClock> clock = std::make_shared<win::ManualClock>();
  std::filesystem::path root;
  CountingPort port;
  TMeasDevice device;
  bool ok = false;
};

// Bytes through the port per measurement, the peak heap of one and the
// points of its trace.
void Report(benchmark::State& state, int64_t bytes, int64_t peak, int32_t points, const bench::OperationClock& clock)
{
  const double n = static_cast<double>(state.iterations());
  state.counters["port_bytes"] = static_cast<double>(bytes) / n;
  state.counters["peak_heap"] = static_cast<double>(peak);
  state.counters["points"] = points;
  const std::vector<char> from(static_cast<size_t>(static_cast<double>(bytes) / n), 1);
  std::vector<char> to(from.size());
  clock.Report(state, "floor", bench::MedianSeconds([&] {
                 std::memcpy(to.data(), from.data(), from.size());
                 benchmark::DoNotOptimize(to.data());
                 benchmark::ClobberMemory();
               }));
}

void MeasFull(benchmark::State& state)
{
  Bench b(static_cast<double>(state.range(0)), static_cast<int>(state.range(1)));
  if (!b.ok) {
    state.SkipWithError("the simulated unit did not initialise");
    return;
  }
  const int64_t before = b.port.bytes;
  int64_t peak = 0;
  int32_t points = 0;
  bench::OperationClock clock;
  for (auto _ : state) {
    TSorData trace;
    bench::PeakScope scope;
    clock.Start();
    const int failed = b.device.MeasFull(&trace, 1, "zrv.sor");
    clock.Stop();
    if (failed != 0) {
      state.SkipWithError("the measurement failed");
      return;
    }
    peak = std::max(peak, scope.Peak());
    points = trace.DataPoints->GetPointsCount();
  }
  Report(state, b.port.bytes - before, peak, points, clock);
}

void MeasStepLoop(benchmark::State& state)
{
  Bench b(static_cast<double>(state.range(0)), static_cast<int>(state.range(1)));
  if (!b.ok) {
    state.SkipWithError("the simulated unit did not initialise");
    return;
  }
  const int64_t before = b.port.bytes;
  int64_t peak = 0;
  int32_t points = 0;
  bench::OperationClock clock;
  for (auto _ : state) {
    TSorData trace;
    bench::PeakScope scope;
    clock.Start();
    b.device.MeasureFlag = 1;
    b.device.LastState = 1;
    b.device.StopRequest = 0;
    if (b.device.InitMeasure(&trace, 0, b.device.SettingsPath()) != 0) {
      state.SkipWithError("the set-up failed");
      return;
    }
    // The engine's view: 800 points over the settings' window.
    TRangeView view;
    int32_t word = 1;
    while (word != 7) {
      view.viewMode = 2;
      view.viewPoints = 800;
      if (b.device.MeasStep(&trace, &view, &word) != 0) {
        state.SkipWithError("a step failed");
        return;
      }
    }
    clock.Stop();
    peak = std::max(peak, scope.Peak());
    points = trace.DataPoints->GetPointsCount();
  }
  Report(state, b.port.bytes - before, peak, points, clock);
}

}  // namespace

// Ranges in km and pulses per shot: 10 km (7836 positions) and 35 km at one
// pulse a shot (13700 positions).
BENCHMARK(MeasFull)->Args({10, 2})->Args({35, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(MeasStepLoop)->Args({10, 2})->Args({35, 1})->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
