// The trace-file manager's preview of a 64k-point trace file and of a
// report that embeds it: reading the file (a report's first trace) as the
// document does and building the information text (items: points). The
// thumbnail itself is the preview window's. Beside each time, the floor of
// the same run (floor_ms) and the ratio to it (x_floor): the file read
// (the trace's, or the report's) copied and three times its size written
// onto fresh pages.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>
#include "FileFloor.h"
#include "FloorRatio.h"

#include "SyntheticTrace.h"
#include "devui/BrantelFileSystemDialog.h"
#include "devui/UnicodeUtils.h"
#include "otdr/LinkDescription.h"
#include "rengine/PdfFileExtractor.h"
#include "rengine/PrinterPodofoBackend.h"
#include "rengine/ReadWholeFile.h"
#include "sor/TLenUnit.h"
#include "sor/TSorData.h"
#include "sor/TSorFile.h"
#include "win/TempMachine.h"

namespace {

// Both are instrument paths; each benchmark makes their folder under its machine's root before
// anything is written to them.
constexpr const char16_t* kPath = u"\\Hard Disk\\Data\\long.sor";
constexpr const char16_t* kReportPath = u"\\Hard Disk\\Data\\long.sor.pdf";

// Builds the report in memory and then writes it in one call, with the trace's bytes as its first
// and only attachment: BM_PreviewOfLongReport asks the extractor for index 0. The folder has to
// exist already, since CREATE_ALWAYS makes the file but no folder.
bool WriteReport(const std::vector<uint8_t>& trace)
{
  treport::FontParams font;
  font.path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  font.kind = treport::FontKindEmbedded;
  rengine::PrinterPodofoBackend report(font, 0);
  report.AttachFile(trace.data(), trace.size(), "long.sor");
#pragma push_macro("DrawText")
#undef DrawText
  // The Windows headers define DrawText as a macro, which would rename this member call; it is set
  // aside for this line and restored after it.
  report.DrawText(rengine::Rect{50, 700, 500, 800}, "long", rengine::Alignment{});
#pragma pop_macro("DrawText")
  std::vector<uint8_t> pdf;
  if (!report.SerializeTo(pdf))
    return false;
  HANDLE file = CreateFileW(kReportPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return false;
  DWORD written = 0;
  WriteFile(file, pdf.data(), static_cast<DWORD>(pdf.size()), &written, nullptr);
  CloseHandle(file);
  return written == pdf.size();
}

// Success is judged by the file's status after the write. The fibre ends at 12 000 m of a 16 000 m
// range, so the last 4 000 m, 4 000 / 0.25 = 16 000 points, lie beyond it.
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
  // Leaving here keeps the code below from reporting a ratio with no timed pass.
  if (!WriteLongTrace()) {
    state.SkipWithError("trace not written");
    return;
  }
  TLenUnit unit;
  int32_t points = 0;
  bench::OperationClock clock;
  for (auto _ : state) {
    // The clock covers opening, reading and building the text. The file and trace objects are
    // destroyed at the end of the loop's body, after Stop, so their release is not in the clock's
    // time.
    clock.Start();
    TSorFile file("rb", kPath);
    auto trace = std::make_unique<TSorData>();
    trace->Read(file);
    points = trace->FixedParameters->GetPointsCount();
    benchmark::DoNotOptimize(CBrantelFileSystemDialog::BuildPreviewText(*trace, unit));
    clock.Stop();
  }
  // Each pass reads the same file, so the last pass's count stands for all of them.
  state.SetItemsProcessed(state.iterations() * points);
  state.counters["points"] = points;
  clock.Report(state, "floor", bench::FileFloorSeconds(rengine::ReadWholeFile(WideToUtf8String(kPath))));
}
BENCHMARK(BM_PreviewOfLongTrace)->Unit(benchmark::kMillisecond);

void BM_PreviewOfLongReport(benchmark::State& state)
{
  win::testing::TempMachine machine(win::MachineKind::Instrument, "bench_preview_report");
  std::filesystem::create_directories(machine.Root() / "Hard Disk" / "Data");
  // The order matters: the report is built from the trace file's bytes, and || skips WriteReport
  // when there is no trace.
  if (!WriteLongTrace() || !WriteReport(rengine::ReadWholeFile(WideToUtf8String(kPath)))) {
    state.SkipWithError("report not written");
    return;
  }
  TLenUnit unit;
  int32_t points = 0;
  bench::OperationClock clock;
  for (auto _ : state) {
    clock.Start();
    rengine::PdfFileExtractor extractor(WideToUtf8String(kReportPath));
    const std::vector<uint8_t> bytes = extractor.GetEmbeddedFileAt(0);
    TSorFile memory("m");
    // LoadView gets a bare pointer and a length. bytes is declared before memory and so is
    // destroyed after it; keep that order.
    memory.LoadView(static_cast<int32_t>(bytes.size()), bytes.data());
    auto trace = std::make_unique<TSorData>();
    trace->Read(memory);
    points = trace->FixedParameters->GetPointsCount();
    benchmark::DoNotOptimize(CBrantelFileSystemDialog::BuildPreviewText(*trace, unit));
    clock.Stop();
  }
  state.SetItemsProcessed(state.iterations() * points);
  state.counters["points"] = points;
  clock.Report(state, "floor", bench::FileFloorSeconds(rengine::ReadWholeFile(WideToUtf8String(kReportPath))));
}
BENCHMARK(BM_PreviewOfLongReport)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
