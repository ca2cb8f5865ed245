// A full report of four traces of 64,000 points each as the instrument
// writes it (items: traces; the target is at most 2 s), and opening that
// report into the document (the target is at most 0.5 s), on a temporary
// instrument machine with the language and caption libraries made once.
// Beside each time, the floor of the same run (floor_ms) and the ratio to
// it (x_floor): for the reports drawing alone, a plot of the report's
// resolution cleared for each trace and the trace drawn once across it; for
// the opening the report file copied and three times its size written onto
// fresh pages.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FileFloor.h"
#include "FloorRatio.h"
#include "PlotFloor.h"
#include "SyntheticTrace.h"
#include "appcore/ApplicationMembers.h"
#include "appcore/CEMorvikReflectConfig.h"
#include "appcore/CEMorvikReflectDoc.h"
#include "appcore/PassFailThresholdsContainer.h"
#include "appcore/TraceReportGenerator.h"
#include "devui/AppConfig.h"
#include "devui/FileSystem.h"
#include "devui/ReportResourceLibrary.h"
#include "sor/TLenUnit.h"
#include "win/TempMachine.h"
#include "win/module.h"

extern const char UI_LIBRARY_RU[];
extern const char REPORT_LIBRARY_RU[];

namespace {

namespace fs = std::filesystem;

const char16_t* const kFont = u"\\Hard Disk\\Software\\reflect\\share\\fonts\\DejaVuSans.ttf";
const char16_t* const kReport = u"\\Hard Disk\\Data\\bench.sor.pdf";

// 50 km of fibre sampled every 1.25 m over 80 km: 64,000 points.
std::unique_ptr<TSorData> LongTrace(int wavelength, int seed)
{
  const std::string link = "link name=bench-64k\nacquisition wavelength=" + std::to_string(wavelength) +
                           " pulse=1000 spacing=1.25 range=80000 averages=65536 launch=-4 noise=0.002 bandwidth=20 "
                           "seed=" +
                           std::to_string(seed) +
                           "\nfront reflectance=-40\nfibre length=12000\nsplice loss=0.1\nfibre length=13000\n"
                           "connector loss=0.4 reflectance=-45\nfibre length=15000\nsplice loss=0.05\n"
                           "fibre length=10000\nend reflectance=-16\n";
  LinkDescription description;
  std::string error;
  ParseLinkDescription(link, description, error);
  auto trace = std::make_unique<TSorData>();
  FillSorData(AcquireSyntheticTrace(description), 1700000000u, 0, *trace);
  return trace;
}

struct Instrument {
  Instrument() : machine(win::MachineKind::Instrument, "bench_brantel_files")
  {
    const fs::path root = machine.Root();
    fs::create_directories(root / "Hard Disk" / "Software" / "reflect" / "share" / "fonts");
    fs::create_directories(root / "Hard Disk" / "Data");
    fs::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", win::ToHostPath(kFont),
                  fs::copy_options::overwrite_existing);
    fs::copy_file(UI_LIBRARY_RU, root / "uistrings_ru.so", fs::copy_options::overwrite_existing);
    fs::copy_file(REPORT_LIBRARY_RU, root / "report_uistrings_ru.so", fs::copy_options::overwrite_existing);
    language = LoadLibraryW(u"\\uistrings_ru.dll");
    AfxSetResourceHandle(language);
    LoadReportResourceLibrary("\\report_uistrings_ru.dll");
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\ZRV", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    RegCloseKey(key);
    store.emplace(u"Software\\ZRV");
    config.emplace(*store);
    fileSystem.emplace(*store);
    SetApplicationMembers(&*config, &passFail);
    SetApplicationFileSystem(&*fileSystem);
    for (int i = 0; i < 4; ++i)
      traces.push_back(LongTrace(1310 + 100 * i, 20 + i));
    for (int i = 0; i < 4; ++i)
      entries.push_back(
          {traces[static_cast<size_t>(i)].get(), CString(u"bench_") + CString(std::to_string(i).c_str())});
    for (TraceReportGenerator::TraceEntry& entry : entries)
      entry.name += u".sor";
  }
  win::testing::TempMachine machine;
  HMODULE language = nullptr;
  std::optional<CAppConfig> store;
  std::optional<CCEMorvikReflectConfig> config;
  std::optional<CFileSystem> fileSystem;
  PassFailThresholdsContainer passFail;
  CCEMorvikReflectDoc document;
  TLenUnit lengthUnit;
  std::vector<std::unique_ptr<TSorData>> traces;
  TraceReportGenerator::Traces entries;
};

Instrument& TheInstrument()
{
  static Instrument instrument;
  return instrument;
}

// Drawing alone: the four traces each on a plot of the full report's
// resolution.
double ReportFloorSeconds(const Instrument& instrument)
{
  static_assert(640 * 480 == TraceReportGenerator::kFullReportResolution);
  std::vector<std::vector<uint16_t>> plots;
  for (const std::unique_ptr<TSorData>& trace : instrument.traces)
    plots.push_back(trace->DataPoints->FirstGroup()->Points);
  return bench::PlotFloorSeconds(plots, 640, 480);
}

std::vector<uint8_t> FileBytes(const fs::path& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void BM_FullReportOfFour64kTracesWarm(benchmark::State& state)
{
  Instrument& instrument = TheInstrument();
  TraceReportGenerator generator(instrument.lengthUnit, kFont);
  bench::OperationClock clock;
  for (auto _ : state) {
    clock.Start();
    generator.GenerateFullReport(kReport, instrument.entries);
    clock.Stop();
  }
  clock.Report(state, "floor", ReportFloorSeconds(instrument));
  state.SetItemsProcessed(state.iterations() * 4);
  state.counters["pdf_bytes"] = static_cast<double>(fs::file_size(win::ToHostPath(kReport)));
  state.counters["points"] = instrument.traces[0]->DataPoints->GetPointsCount();
}

// The font loaded for every report, as the first report after start-up.
void BM_FullReportOfFour64kTracesCold(benchmark::State& state)
{
  Instrument& instrument = TheInstrument();
  bench::OperationClock clock;
  for (auto _ : state) {
    clock.Start();
    TraceReportGenerator generator(instrument.lengthUnit, kFont);
    generator.GenerateFullReport(kReport, instrument.entries);
    clock.Stop();
  }
  state.SetItemsProcessed(state.iterations() * 4);
  clock.Report(state, "floor", ReportFloorSeconds(instrument));
}

void BM_OpenReportOfFour64kTraces(benchmark::State& state)
{
  Instrument& instrument = TheInstrument();
  {
    TraceReportGenerator generator(instrument.lengthUnit, kFont);
    generator.GenerateFullReport(kReport, instrument.entries);
  }
  CRefList& list = instrument.document.refsList;
  bench::OperationClock clock;
  for (auto _ : state) {
    clock.Start();
    const bool opened = instrument.document.OpenFile(kReport);
    clock.Stop();
    if (!opened)
      state.SkipWithError("the report did not open");
    state.PauseTiming();
    while (list.GetRefCount() > 0)
      list.DeleteRef(0);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 4);
  clock.Report(state, "floor", bench::FileFloorSeconds(FileBytes(win::ToHostPath(kReport))));
}

}  // namespace

BENCHMARK(BM_FullReportOfFour64kTracesWarm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullReportOfFour64kTracesCold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenReportOfFour64kTraces)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
