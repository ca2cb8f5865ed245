// Opening traces into trace windows, to the painted window: a 256k-point
// trace file from its name (read, compiled-in analysis, window, drawing),
// and a report with eight embedded traces into one window. Each run closes
// its window again, outside the timing. Beside each time the floor of the
// same run (floor_ms) and the ratio to it (x_floor): the file copied and
// three times its size written onto fresh pages, for the trace file the
// streaming pass over its levels, and every trace drawn from its points
// into a box of the window's client size.
#include <benchmark/benchmark.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <vector>

#include "FileFloor.h"
#include "FloorRatio.h"
#include "LevelsFloor.h"
#include "PdfReportWriter.h"
#include "PlotFloor.h"
#include "Sd_child/TfrmChild.h"
#include "Sd_main/TfrmMain.h"
#include "sor/TSorBlockDataPoints.h"
#include "sor/TSorBlockFixedParameters.h"
#include "sor/TSorBlockZRVParameters.h"
#include "sor/TSorData.h"
#include "sor/TSorFile.h"
#include "standin/path.h"
#include "vcl/TApplication.h"

extern const char REPORT_CAPTIONS[];
extern const char REPORT_FONT[];

namespace {

constexpr int Points = 262144;

void FillTrace(TSorData& data, int points, bool filtered)
{
  TSorBlockFixedParameters& f = *data.FixedParameters;
  f.GI = 146850;
  f.SetPulseWidthsCount(1);
  f.DS[0] = 24500;
  f.NPPW[0] = points;
  f.PWU[0] = 100;
  TSorBlockDataPoints& p = *data.DataPoints;
  p.FirstGroup()->SF = 1000;
  p.FirstGroup()->Points.resize(static_cast<size_t>(points));
  unsigned noise = 12345u;
  for (int i = 0; i < points; ++i) {
    noise = noise * 1103515245u + 12345u;
    const double level = -2.0 - i * (25.0 / points) - (i % 40000 < 10 ? 0.8 : 0) - ((noise >> 16) % 100) * 0.002;
    p.SetLevel(i, level);
  }
  if (filtered)
    data.ZRVParameters->Flags |= 0x0002;
}

void WriteTrace(const std::u16string& path, int points, bool filtered)
{
  TSorData data;
  FillTrace(data, points, filtered);
  TSorFile out("wb", path.c_str());
  data.Write(out);
}

void Pump()
{
  for (int i = 0; i < 4; ++i)
    vcl::Application->ProcessMessages();
}

// A program folder of its own and the main window over it.
struct Desktop {
  Desktop()
  {
    std::random_device seed;
    root = std::filesystem::temp_directory_path() / ("lumivex-bench-" + std::to_string(seed()));
    const auto program = root / "C" / "Lumivex";
    for (const char* sub : {"etc_gui", "etc", "lib", "lib_gui", "share"})
      std::filesystem::create_directories(program / sub);
    win::SetMachineRoot(root);
    win::SetProgramFolder(program);
    // The first start's question about the file associations is answered No.
    std::ofstream(program / "etc_gui" / "ref_user.ini") << "[preferences]\nWPS=0, 0, 0, 1280, 900\nCheckDevice=0\n"
                                                           "[DontShowMeThisDialogAgain]\nRegisterAssociations=7\n";
    main = new TfrmMain(vcl::Application);
    main->SetBounds(0, 0, 1280, 900);
    main->Show();
    // The benchmark's own arguments are no trace files.
    main->FileOpenTimer->SetEnabled(false);
    Pump();
    main->FileOpenTimer->SetEnabled(false);
  }
  ~Desktop()
  {
    delete main;
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
  void Paint()
  {
    // The new trace window and the docked list with its overview are
    // painted; the ribbon around them did not change.
    if (TfrmChild* child = main->ActiveChild()) {
      RedrawWindow(child->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
      GetClientRect(child->Handle(), &client);
    }
    RedrawWindow(main->DockPanelRight->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  }
  void Close(benchmark::State& state)
  {
    state.PauseTiming();
    for (int i = main->MDIChildCount() - 1; i >= 0; --i)
      if (auto* child = dynamic_cast<TfrmChild*>(main->MDIChildren(i))) {
        child->SetModified(false);
        child->Close();
      }
    Pump();
    state.ResumeTiming();
  }
  std::filesystem::path root;
  TfrmMain* main = nullptr;
  RECT client{};  // of the last window painted
};

std::vector<uint8_t> HostFileBytes(const std::filesystem::path& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

struct ReadPoints {
  std::vector<uint16_t> points;
  std::vector<float> levels;
};

// The points and levels of a trace file as read.
ReadPoints ReadTrace(const std::vector<uint8_t>& bytes)
{
  TSorData trace;
  TSorFile stream("m");
  stream.LoadView(static_cast<int32_t>(bytes.size()), bytes.data());
  trace.Read(stream);
  return {trace.DataPoints->FirstGroup()->Points, trace.DataPoints->Levels};
}

void BM_OpenTraceFile(benchmark::State& state)
{
  Desktop desktop;
  const std::u16string name = u"C:\\Lumivex\\share\\long.sor";
  WriteTrace(name, Points, state.range(0) != 0);
  bench::OperationClock clock;
  for (auto _ : state) {
    clock.Start();
    desktop.main->OpenTraceFile(name, 0);
    desktop.Paint();
    clock.Stop();
    desktop.Close(state);
  }
  const std::vector<uint8_t> bytes = HostFileBytes(desktop.root / "C" / "Lumivex" / "share" / "long.sor");
  const ReadPoints trace = ReadTrace(bytes);
  clock.Report(state, "floor",
               bench::FileFloorSeconds(bytes) + bench::LevelsStreamingFloorSeconds(trace.levels) +
                   bench::PlotFromPointsFloorSeconds({trace.points}, desktop.client.right, desktop.client.bottom));
}
BENCHMARK(BM_OpenTraceFile)->ArgName("filtered")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_OpenReportOfEightTraces(benchmark::State& state)
{
  Desktop desktop;
  WriteTrace(u"C:\\Lumivex\\share\\one.sor", 16000, false);
  std::ifstream in(desktop.root / "C" / "Lumivex" / "share" / "one.sor", std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  const std::string text = bytes.str();
  std::vector<TReportTrace> traces;
  for (int i = 0; i < 8; ++i)
    traces.push_back({std::vector<unsigned char>(text.begin(), text.end()), "t" + std::to_string(i) + ".sor"});
  const auto pdf = desktop.root / "C" / "Lumivex" / "share" / "eight.sor.pdf";
  const std::string failure =
      WritePdfReport(traces, true, "Z:" + std::string(REPORT_CAPTIONS), REPORT_FONT, pdf.string());
  if (!failure.empty()) {
    state.SkipWithError(failure.c_str());
    return;
  }
  bench::OperationClock clock;
  for (auto _ : state) {
    clock.Start();
    desktop.main->OpenPdfFile(u"C:\\Lumivex\\share\\eight.sor.pdf");
    desktop.Paint();
    clock.Stop();
    desktop.Close(state);
  }
  const std::vector<uint16_t> points = ReadTrace(std::vector<uint8_t>(text.begin(), text.end())).points;
  clock.Report(state, "floor",
               bench::FileFloorSeconds(HostFileBytes(pdf)) +
                   bench::BoxFromPointsFloorSeconds(std::vector<std::vector<uint16_t>>(traces.size(), points),
                                                    desktop.client.right, desktop.client.bottom));
}
BENCHMARK(BM_OpenReportOfEightTraces)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
