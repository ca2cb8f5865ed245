// Getter reads of the instrument's settings (HKLM "Software\ZRV") while a
// forked child reads the same hive every millisecond. items_per_second is
// getter calls per second; the plot needs 100k. Beside each, the floor of
// the same run (floor_ms, per call) and the ratio to it (x_floor): the
// key's values held in memory, the value's name looked up among them and
// its bytes copied out.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "FloorRatio.h"
#include "RegistryFloor.h"
#include "appcore/CEMorvikReflectConfig.h"
#include "devui/AppConfig.h"
#include "win/registry.h"

namespace {

namespace fs = std::filesystem;

class SharedHive {
public:
  SharedHive()
  {
    char pattern[] = "/tmp/bench_brantel_settings_XXXXXX";
    folder_ = ::mkdtemp(pattern);
    win::SetRegistryHive(folder_ / "instrument.hive");
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\ZRV", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    RegCloseKey(key);
    store_.emplace(u"Software\\ZRV");
    config_.emplace(*store_);
    config_->SetZoomCoeff(350);
    config_->SetInvertBackground(true);
    child_ = fork();
    if (child_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      for (;;) {
        benchmark::DoNotOptimize(config_->GetZoomCoeff());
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
    config_.reset();
    store_.reset();
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }
  CCEMorvikReflectConfig& Config() { return *config_; }

private:
  fs::path folder_;
  pid_t child_ = -1;
  std::optional<CAppConfig> store_;
  std::optional<CCEMorvikReflectConfig> config_;
};

SharedHive& Hive()
{
  static SharedHive hive;
  return hive;
}

double LookupFloorSeconds(const char16_t* name)
{
  return bench::ValueLookupFloorSeconds(bench::ReadKeyValues(HKEY_LOCAL_MACHINE, u"Software\\ZRV"), name);
}

// The getter's mean per call over the whole loop (a clock read per call
// would outweigh it).
template <typename Getter>
void TimeGetter(benchmark::State& state, const char16_t* name, Getter getter)
{
  const double start = bench::ThreadSeconds();
  for (auto _ : state)
    benchmark::DoNotOptimize(getter());
  const double perCall = (bench::ThreadSeconds() - start) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations());
  bench::ReportRatio(state, "floor", LookupFloorSeconds(name), perCall);
}

void BM_UnsignedGetter(benchmark::State& state)
{
  CCEMorvikReflectConfig& config = Hive().Config();
  TimeGetter(state, u"ZoomCoeff", [&] { return config.GetZoomCoeff(); });
}
BENCHMARK(BM_UnsignedGetter);

void BM_BoolGetter(benchmark::State& state)
{
  CCEMorvikReflectConfig& config = Hive().Config();
  TimeGetter(state, u"InvertBackground", [&] { return config.GetInvertBackground(); });
}
BENCHMARK(BM_BoolGetter);

// An absent value: the default, after the registry said not found.
void BM_DefaultGetter(benchmark::State& state)
{
  CCEMorvikReflectConfig& config = Hive().Config();
  TimeGetter(state, u"ShowScale", [&] { return config.GetShowScale(); });
}
BENCHMARK(BM_DefaultGetter);

}  // namespace

BENCHMARK_MAIN();
