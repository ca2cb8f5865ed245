// btpairing refreshes its device list from the stack's registry values after
// every search, pairing and un-pairing, and a search walks the device table
// twice (addresses, then names). items_per_second is list refreshes or
// searches per second; the dialog redraws its list after each one. Beside
// each, the floor of the same run (floor_ms) and the ratio to it
// (x_floor): for the refresh one enumeration of the stack's key, every
// value's name and data read once into memory; for the search the device table read
// once and cut into lines.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "FloorRatio.h"
#include "PairedDeviceList.h"
#include "PairingWorkers.h"
#include "RegistryFloor.h"
#include "bt/BluetoothStackDriver.h"
#include "standin/path.h"
#include "win/registry.h"

namespace {

namespace fs = std::filesystem;

double EnumerationFloorSeconds()
{
  return bench::MedianSeconds(
      [] { benchmark::DoNotOptimize(bench::ReadKeyValues(HKEY_LOCAL_MACHINE, u"comm\\security\\bluetooth").size()); });
}

double TableFloorSeconds(const fs::path& table)
{
  return bench::MedianSeconds([&] {
    std::ifstream in(table);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t lines = 0;
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
      ++lines;
    benchmark::DoNotOptimize(lines);
  });
}

class Machine {
public:
  explicit Machine(int devices)
  {
    char pattern[] = "/tmp/bench_control_panel_XXXXXX";
    root_ = ::mkdtemp(pattern);
    win::SetMachineRoot(root_);
    win::SetMachineKind(win::MachineKind::Instrument);
    win::SetRegistryHive(root_ / "instrument.hive");
    fs::create_directories(root_ / "Windows" / "Bluetooth");
    std::ofstream table(root_ / "Windows" / "Bluetooth" / "devices.txt");
    table << "local 00:80:98:00:00:01 OTDR\n";
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"comm\\security\\bluetooth", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                    nullptr);
    const BYTE value[16] = {};
    for (int i = 0; i < devices; ++i) {
      char line[64], name[24];
      std::snprintf(line, sizeof line, "device 00:19:AB:00:%02X:%02X \"Device %d\"\n", i / 256, i % 256, i);
      table << line;
      std::snprintf(name, sizeof name, "%s0019ab00%04x", i % 2 ? "pin" : "key", i);
      const std::u16string wide(name, name + std::char_traits<char>::length(name));
      RegSetValueExW(key, wide.c_str(), 0, REG_BINARY, value, sizeof value);
    }
    RegCloseKey(key);
  }
  fs::path Table() const { return root_ / "Windows" / "Bluetooth" / "devices.txt"; }
  ~Machine()
  {
    win::SetRegistryHive({});
    std::error_code error;
    fs::remove_all(root_, error);
  }

private:
  fs::path root_;
};

void BM_RefreshPairedList(benchmark::State& state)
{
  Machine machine(static_cast<int>(state.range(0)));
  bench::OperationClock clock;
  for (auto _ : state) {
    clock.Start();
    CPairedDeviceList list;
    list.MarkPaired(true);
    benchmark::DoNotOptimize(list.Rows());
    clock.Stop();
  }
  state.SetItemsProcessed(state.iterations());
  clock.Report(state, "floor", EnumerationFloorSeconds());
}
BENCHMARK(BM_RefreshPairedList)->Arg(8)->Arg(64);

void BM_Search(benchmark::State& state)
{
  static const auto stack = RegisterBluetoothStack();
  Machine machine(static_cast<int>(state.range(0)));
  std::atomic<bool> stop{false};
  bench::OperationClock clock;
  for (auto _ : state) {
    size_t events = 0;
    clock.Start();
    RunInquiry(stop, [&](PairingEvent) { ++events; });
    clock.Stop();
    benchmark::DoNotOptimize(events);
  }
  state.SetItemsProcessed(state.iterations());
  clock.Report(state, "floor", TableFloorSeconds(machine.Table()));
}
BENCHMARK(BM_Search)->Arg(8)->Arg(64);

}  // namespace

BENCHMARK_MAIN();
