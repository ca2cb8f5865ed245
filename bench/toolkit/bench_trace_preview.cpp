// The trace-file manager's preview of a 64k-point trace file: reading the
// file as the document does and building the information text (items:
// points). The thumbnail itself is the preview window's.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "BrantelFileSystemDialog.h"
#include "SyntheticTrace.h"
#include "otdr/LinkDescription.h"
#include "sor/TLenUnit.h"
#include "sor/TSorData.h"
#include "sor/TSorFile.h"
#include "win/TempMachine.h"

namespace {

constexpr const char16_t* kPath = u"\\Hard Disk\\Data\\long.sor";

bool WriteLongTrace()
{
  LinkDescription description;
  std::string error;
  // 16 km at 0.25 m: 64 000 points.
  if (!ParseLinkDescription("link name=long\n"
                            "acquisition wavelength=1550 pulse=100 spacing=0.25 range=16000 averages=4096 "
                            "launch=-10 noise=0.004 bandwidth=200 seed=5\n"
                            "front reflectance=-50\nfibre length=12000\nend reflectance=-14\n",
                            description, error))
    return false;
  TSorData trace;
  FillSorData(AcquireSyntheticTrace(description), 1765000000u, 1765000000, trace);
  TSorFile file("wb", kPath);
  trace.Write(file);
  return file.GetStatus() == SorStatusOk;
}

void BM_PreviewOfLongTrace(benchmark::State& state)
{
  win::testing::TempMachine machine(win::MachineKind::Instrument, "bench_preview");
  std::filesystem::create_directories(machine.Root() / "Hard Disk" / "Data");
  if (!WriteLongTrace()) {
    state.SkipWithError("trace not written");
    return;
  }
  TLenUnit unit;
  int32_t points = 0;
  for (auto _ : state) {
    TSorFile file("rb", kPath);
    auto trace = std::make_unique<TSorData>();
    trace->Read(file);
    points = trace->FixedParameters->GetPointsCount();
    benchmark::DoNotOptimize(CBrantelFileSystemDialog::BuildPreviewText(*trace, unit));
  }
  state.SetItemsProcessed(state.iterations() * points);
  state.counters["points"] = points;
}
BENCHMARK(BM_PreviewOfLongTrace)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
