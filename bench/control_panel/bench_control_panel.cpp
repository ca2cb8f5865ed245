// btpairing refreshes its device list from the stack's registry values after
// every search, pairing and un-pairing, and a search walks the device table
// twice (addresses, then names). items_per_second is list refreshes or
// searches per second; the dialog redraws its list after each one.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "PairedDeviceList.h"
#include "PairingWorkers.h"
#include "bt/BluetoothStackDriver.h"
#include "standin/path.h"
#include "win/registry.h"

namespace {

namespace fs = std::filesystem;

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
  for (auto _ : state) {
    CPairedDeviceList list;
    list.MarkPaired(true);
    benchmark::DoNotOptimize(list.Rows());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RefreshPairedList)->Arg(8)->Arg(64);

void BM_Search(benchmark::State& state)
{
  static const auto stack = RegisterBluetoothStack();
  Machine machine(static_cast<int>(state.range(0)));
  std::atomic<bool> stop{false};
  for (auto _ : state) {
    size_t events = 0;
    RunInquiry(stop, [&](PairingEvent) { ++events; });
    benchmark::DoNotOptimize(events);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Search)->Arg(8)->Arg(64);

}  // namespace

BENCHMARK_MAIN();
