// Registry value reads on a hive file that a second process has open and
// reads as well (a forked child, reading every millisecond until the
// benchmark ends). items_per_second is reads per second. Beside each, the
// floor of the same run (floor_ms, per read) and the ratio to it
// (x_floor): the key's values held in memory, the value's name looked up
// among them and its bytes copied out.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include "FloorRatio.h"
#include "RegistryFloor.h"

#include <filesystem>
#include <string>

#include "win/registry.h"

namespace {

namespace fs = std::filesystem;

constexpr const char16_t* kKey = u"Software\\Bench\\Settings";

HKEY OpenKey()
{
  HKEY h = nullptr;
  RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr);
  return h;
}

// The hive and the other process, for the whole program.
class SharedHive {
public:
  SharedHive()
  {
    char pattern[] = "/tmp/bench_registry_XXXXXX";
    folder_ = ::mkdtemp(pattern);
    win::SetRegistryHive(folder_ / "desktop.hive");
    HKEY h = OpenKey();
    DWORD value = 42;
    RegSetValueExW(h, u"Count", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
    std::u16string text = u"uistrings_ru.dll";
    RegSetValueExW(h, u"Language", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>((text.size() + 1) * 2));
    RegCloseKey(h);
    child_ = fork();
    if (child_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      HKEY k = OpenKey();
      for (;;) {
        DWORD v = 0, size = 4;
        RegQueryValueExW(k, u"Count", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size);
        usleep(1000);
      }
    }
  }
  ~SharedHive()
  {
    if (child_ > 0) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }

private:
  fs::path folder_;
  pid_t child_ = -1;
};

SharedHive& Hive()
{
  static SharedHive hive;
  return hive;
}

// The reads' mean over the whole loop (a clock read per read would outweigh
// it) beside the lookup of the value they read.
template <typename Read>
void TimeReads(benchmark::State& state, const char16_t* name, Read read)
{
  const double start = bench::ThreadSeconds();
  for (auto _ : state)
    read();
  const double perRead = (bench::ThreadSeconds() - start) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations());
  bench::ReportRatio(state, "floor",
                     bench::ValueLookupFloorSeconds(bench::ReadKeyValues(HKEY_LOCAL_MACHINE, kKey), name), perRead);
}

void BM_QueryDword(benchmark::State& state)
{
  Hive();
  HKEY h = OpenKey();
  TimeReads(state, u"Count", [&] {
    DWORD v = 0, size = 4;
    benchmark::DoNotOptimize(RegQueryValueExW(h, u"Count", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size));
  });
  RegCloseKey(h);
}
BENCHMARK(BM_QueryDword);

void BM_QueryText(benchmark::State& state)
{
  Hive();
  HKEY h = OpenKey();
  TimeReads(state, u"Language", [&] {
    WCHAR text[64];
    DWORD size = sizeof text;
    benchmark::DoNotOptimize(RegQueryValueExW(h, u"Language", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size));
  });
  RegCloseKey(h);
}
BENCHMARK(BM_QueryText);

// Open, read, close: the pattern of code that reads one setting at a time.
void BM_OpenQueryClose(benchmark::State& state)
{
  Hive();
  TimeReads(state, u"Count", [] {
    HKEY h = nullptr;
    RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, &h);
    DWORD v = 0, size = 4;
    benchmark::DoNotOptimize(RegQueryValueExW(h, u"Count", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size));
    RegCloseKey(h);
  });
}
BENCHMARK(BM_OpenQueryClose);

}  // namespace

BENCHMARK_MAIN();
