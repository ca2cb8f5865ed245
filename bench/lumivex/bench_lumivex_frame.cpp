// The desktop program's frame: filling the string table from the built-in
// texts and a language file (cold and warm heap, peak memory), looking
// every text up, and splitting a long command line.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "HeapMeter.h"
#include "Sd_main/TCommandLine.h"
#include "Vcl_util/TStringResource.h"
#include "utility/TIni.h"

namespace {

// A language file replacing every built-in text.
const TString& LanguageText()
{
  static const TString text = [] {
    std::string lng = "version=1\r\ncharset=1251\r\n[strings]\r\n";
    for (const TBuiltinStrings& table : BuiltinStringTables)
      for (int i = 0; i < table.Count; ++i)
        lng += std::to_string(table.Pairs[i].Id) + "=\xCF\xE5\xF0\xE5\xE2\xEE\xE4 " + std::to_string(i) + "\\n\r\n";
    return TString(lng.c_str());
  }();
  return text;
}

void Fill(TStringResource& strings, TIni& ini)
{
  strings.Clear();
  for (const TBuiltinStrings& table : BuiltinStringTables)
    strings.AddArray(table.Pairs, table.Count);
  strings.LoadFromIni(ini);
}

void LoadLanguage(benchmark::State& state)
{
  const bench::HeapMode mode = state.range(0) != 0 ? bench::HeapMode::Cold : bench::HeapMode::Warm;
  TIni ini;
  ini.LoadFromText(LanguageText());
  int64_t peak = 0;
  int count = 0;
  for (auto _ : state) {
    bench::PrepareOperation(state, mode);
    bench::PeakScope scope;
    TStringResource strings;
    Fill(strings, ini);
    count = strings.Count();
    benchmark::DoNotOptimize(count);
    peak = std::max(peak, scope.Peak());
  }
  state.counters["texts"] = count;
  state.counters["peak_bytes"] = static_cast<double>(peak);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * count);
}

// Every id once: the table keeps insertion order and searches linearly.
void LookUpEveryText(benchmark::State& state)
{
  TIni ini;
  ini.LoadFromText(LanguageText());
  TStringResource strings;
  Fill(strings, ini);
  std::vector<int> ids;
  for (const TBuiltinStrings& table : BuiltinStringTables)
    for (int i = 0; i < table.Count; ++i)
      ids.push_back(table.Pairs[i].Id);
  for (auto _ : state)
    for (int id : ids)
      benchmark::DoNotOptimize(strings.GetString(id));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(ids.size()));
}

void SplitCommandLine(benchmark::State& state)
{
  std::u16string line = u"\"C:\\Program Files\\Lumivex\\lumivex.exe\"";
  for (int i = 0; i < state.range(0); ++i)
    line += u" -n 10.0.0." + std::u16string(1, static_cast<char16_t>(u'0' + i % 10)) + u" \"C:\\Data\\span " +
            std::u16string(1, static_cast<char16_t>(u'0' + i % 10)) + u".sor\"";
  int args = 0;
  for (auto _ : state) {
    TCommandLine split(line.c_str());
    args = 0;
    while (split.NextArgW() != nullptr)
      ++args;
    benchmark::DoNotOptimize(args);
  }
  state.counters["args"] = args;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(line.size() * 2));
}

BENCHMARK(LoadLanguage)->ArgName("cold")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(LookUpEveryText)->Unit(benchmark::kMicrosecond);
BENCHMARK(SplitCommandLine)->ArgName("switches")->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
  bench::SetUpHeapModes();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
