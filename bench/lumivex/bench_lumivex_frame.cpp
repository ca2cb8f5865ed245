// The desktop program's frame: filling the string table from the built-in
// texts and a language file (cold and warm heap, peak memory), looking
// every text up, and splitting a long command line. Beside each time the
// floor of the same run (floor_ms) and the ratio to it (x_floor): for the
// fill every text, built-in and translated, widened once into a table made
// before; for the look-ups each id found in a hash table and its text
// copied out; for the split each character looked at once and copied into
// its argument.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "FloorRatio.h"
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

// The texts the fill reads: the built-in ones and the language file's
// values, as bytes.
std::vector<std::string> FilledTexts()
{
  std::vector<std::string> texts;
  for (const TBuiltinStrings& table : BuiltinStringTables)
    for (int i = 0; i < table.Count; ++i)
      texts.emplace_back(table.Pairs[i].Text);
  const std::string lng = LanguageText().c_str();
  for (size_t line = lng.find("[strings]"); (line = lng.find('\n', line)) != std::string::npos;) {
    const size_t end = std::min(lng.find('\r', line + 1), lng.find('\n', line + 1));
    const size_t equals = lng.find('=', line + 1);
    if (equals != std::string::npos && equals < end)
      texts.push_back(lng.substr(equals + 1, end - equals - 1));
    line = end;
  }
  return texts;
}

// Every text widened once into its slot of a table made before.
double FillFloorSeconds(const std::vector<std::string>& texts)
{
  std::vector<std::u16string> table(texts.size());
  return bench::MedianSeconds([&] {
    for (size_t i = 0; i < texts.size(); ++i)
      table[i].assign(texts[i].begin(), texts[i].end());
    benchmark::DoNotOptimize(table.data());
    benchmark::ClobberMemory();
  });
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
  bench::OperationClock clock;
  for (auto _ : state) {
    bench::PrepareOperation(state, mode);
    bench::PeakScope scope;
    clock.Start();
    {
      TStringResource strings;
      Fill(strings, ini);
      count = strings.Count();
      benchmark::DoNotOptimize(count);
    }
    clock.Stop();
    peak = std::max(peak, scope.Peak());
  }
  clock.Report(state, "floor", FillFloorSeconds(FilledTexts()));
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
  const double start = bench::ThreadSeconds();
  for (auto _ : state)
    for (int id : ids)
      benchmark::DoNotOptimize(strings.GetString(id));
  const double perPass = (bench::ThreadSeconds() - start) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(ids.size()));
  std::unordered_map<int, std::u16string> byId;
  for (int id : ids)
    byId[id] = strings.GetString(id).u16();
  bench::ReportRatio(state, "floor", bench::MedianSeconds([&] {
                       for (int id : ids) {
                         const auto found = byId.find(id);
                         std::u16string text = found != byId.end() ? found->second : std::u16string();
                         benchmark::DoNotOptimize(text.data());
                       }
                     }),
                     perPass);
}

void SplitCommandLine(benchmark::State& state)
{
  std::u16string line = u"\"C:\\Program Files\\Lumivex\\lumivex.exe\"";
  for (int i = 0; i < state.range(0); ++i)
    line += u" -n 10.0.0." + std::u16string(1, static_cast<char16_t>(u'0' + i % 10)) + u" \"C:\\Data\\span " +
            std::u16string(1, static_cast<char16_t>(u'0' + i % 10)) + u".sor\"";
  int args = 0;
  const double start = bench::ThreadSeconds();
  for (auto _ : state) {
    TCommandLine split(line.c_str());
    args = 0;
    while (split.NextArgW() != nullptr)
      ++args;
    benchmark::DoNotOptimize(args);
  }
  const double perSplit = (bench::ThreadSeconds() - start) / static_cast<double>(state.iterations());
  // The least split: each character looked at once, quotes toggled, and
  // copied into its argument's end (a buffer of the line's size).
  std::u16string out(line.size() + 1, u'\0');
  constexpr int kCalls = 100;
  const double floor = bench::MedianSeconds([&] {
                         for (int call = 0; call < kCalls; ++call) {
                           size_t to = 0;
                           int pieces = 0;
                           bool quoted = false, inArg = false;
                           for (const char16_t c : line) {
                             if (c == u'"') {
                               quoted = !quoted;
                             } else if (c == u' ' && !quoted) {
                               if (inArg)
                                 out[to++] = u'\0';
                               inArg = false;
                             } else {
                               pieces += inArg ? 0 : 1;
                               inArg = true;
                               out[to++] = c;
                             }
                           }
                           benchmark::DoNotOptimize(pieces);
                           benchmark::DoNotOptimize(out.data());
                         }
                       }) /
                       kCalls;
  bench::ReportRatio(state, "floor", floor, perSplit);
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
