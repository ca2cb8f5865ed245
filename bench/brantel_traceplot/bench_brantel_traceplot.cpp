// The trace plot on the instrument's screen with four visible traces of
// 262144 points each: rebuilding the whole picture (curves, scales, event
// ticks; items: traces drawn), a paint that only copies the picture and
// draws the overlays, and one keyboard marker step (no rebuild). One
// temporary instrument machine and language library per run. Beside each
// time, the floor of the same run (floor_ms) and the ratio to it
// (x_floor): for the rebuild each trace's points passed once for their
// column minima and maxima and drawn as one line on a cleared bitmap of the
// plot's size; for the paint and the marker step one copy of the plot's
// pixels.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FloorRatio.h"
#include "PlotFloor.h"
#include "SyntheticTrace.h"
#include "analysis/TAutoAnalyzer.h"
#include "appcore/AppColors.h"
#include "appcore/ApplicationMembers.h"
#include "appcore/CEMorvikReflectConfig.h"
#include "appcore/CEMorvikReflectDoc.h"
#include "appcore/MeasurementModuleBinding.h"
#include "appcore/OtdrDeviceManager.h"
#include "appcore/PassFailThresholdsContainer.h"
#include "appcore/Ref.h"
#include "appcore/SchemePens.h"
#include "appcore/TraceViewResources.h"
#include "devui/AppConfig.h"
#include "devui/Logging.h"
#include "sor/TLenUnit.h"
#include "traceview/EventsTable.h"
#include "traceview/MarkersInfoBar.h"
#include "traceview/MeasStatusBar.h"
#include "traceview/PrevDialog.h"
#include "traceview/TracePlotCtrl.h"
#include "traceview/TracePlotHost.h"
#include "utility/TLogFile.h"
#include "win/TempMachine.h"
#include "win/module.h"

// Times a real plot control inside a small window tree, driven by direct calls and synchronous
// paints. PlotWorld sets up the application state, the document and the windows in order of
// dependence, then paints once so that a picture exists before any timing. The benchmarks share
// that one world, so the marker position and the rebuild count carry over between them. Each
// compares the rebuild count before and after its loop and reports an error if the control did
// more or less work than the benchmark is meant to measure.
extern const char UI_LIBRARY_RU[];

namespace {

namespace fs = std::filesystem;

// Also the factor from iterations to items: 50 rebuilds count as 200 traces drawn.
constexpr int kTraces = 4;

// Answers the plot's questions with fixed values (no events table, no move dialog, an empty stylus
// menu) and ignores its notifications, so host work adds next to nothing to the times. Only the
// window is real, and it is null until PlotWorld sets it, which must happen before the plot is
// made.
class QuietHost : public CTracePlotHost {
public:
  CWnd* GetHostWindow() override { return window; }
  bool IsEventsTableShown() override { return false; }
  void ShowEventsTable(bool) override {}
  void SetRegimeKeyState(bool) override {}
  void SetTableKeysState(bool) override {}
  void ClearTableKeysState() override {}
  void SetNextTraceKeyState(bool) override {}
  void ShowScrollHint() override {}
  void ShowZoomHint() override {}
  void ShowZoomKeysHint() override {}
  bool IsMoveEventDialogShown() override { return false; }
  void FocusMoveEventDialog() override {}
  void MoveEventDialogRefreshDistance(const double[5]) override {}
  void MoveEventDialogShowActiveMarker(int) override {}
  void SetMarkersActivityText(const CString&) override {}
  void ShowStylusMenu(bool) override {}
  CSize GetStylusMenuSize() override { return CSize(0, 0); }
  CWnd* window = nullptr;
};

// 26.2 km at 0.1 m: 262144 points, analysed.
std::unique_ptr<CRef> LongTrace(int index, const CCEMorvikReflectConfig& config, PassFailThresholdsContainer& passFail)
{
  // The index sets the traces apart so that their curves do not coincide. Index 0 launches at -4
  // and ends at 18 km; index 3 launches at -10 and ends at 12000 + 12000 m, 24 km, still inside
  // the range. The number of points is the same for each, 26214.4 / 0.1.
  const std::string link =
      "link name=long\nacquisition wavelength=1550 pulse=300 spacing=0.1 range=26214.4 "
      "averages=16 launch=" +
      std::to_string(-4 - 2 * index) + " noise=0.001 bandwidth=50 seed=" + std::to_string(3 + index) +
      "\nfront reflectance=-45\nfibre length=12000\nsplice loss=0.3\nfibre length=" +
      std::to_string(6000 + 2000 * index) + "\nend reflectance=-14\n";
  LinkDescription description;
  std::string error;
  ParseLinkDescription(link, description, error);
  auto ref = std::make_unique<CRef>();
  FillSorData(AcquireSyntheticTrace(description), 1700000000u, 0, *ref->Data);
  ref->Data->ComputeLevelRange();
  TAutoAnalyzer analyzer;
  analyzer.AnalyseTrace(ref->Data.get(), nullptr);
  ref->eventsViewFactory = std::make_unique<CEventsViewFactory>(*ref->Data, config, passFail);
  return ref;
}

// One machine, application members, four traces and the plot for the run.
struct PlotWorld {
  PlotWorld() : machine(win::MachineKind::Instrument, "bench_brantel_traceplot")
  {
    // The library has to lie in the machine's root before it is loaded by its device path below.
    fs::copy_file(UI_LIBRARY_RU, machine.Root() / "uistrings_ru.so", fs::copy_options::overwrite_existing);
    language = LoadLibraryW(u"\\uistrings_ru.dll");
    AfxSetResourceHandle(language);
    // Opened and closed only to make sure that the key exists before the store is made on the same
    // path.
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\ZRV", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    RegCloseKey(key);
    store.emplace(u"Software\\ZRV");
    config.emplace(*store);
    config->SetShowScale(true);
    SetApplicationMembers(&*config, &passFail);
    LenUnit = &lenUnit;
    CAppColors colours(nullptr);
    colours.Load(false);
    pens.emplace(colours);
    SetApplicationSchemePens(&*pens);
    log.emplace("\\Hard Disk\\Software\\reflect\\reflect.log", true, 0);
    LogFile = &*log;
    binding.emplace("\\Hard Disk\\Software\\reflect\\");
    ModuleDll = &*binding;
    manager.emplace("\\Hard Disk\\Software\\reflect\\", document);
    manager->CreateMeasurer();
    SetApplicationDeviceManager(&*manager);
    for (int i = 0; i < kTraces; ++i) {
      std::unique_ptr<CRef> ref = LongTrace(i, *config, passFail);
      // The list has to take the trace over here, as ref dies at the end of each turn while the
      // plot and the rebuild floor read the traces later.
      document.refsList.AppendRef(ref);
    }
    // Parent of the plot, the bars and the table. It is visible because children of a hidden
    // window are not painted.
    frame.CreateEx(0, AfxRegisterWndClass(0), u"plot", WS_POPUP | WS_VISIBLE, CRect(0, 0, 320, 240), nullptr, 0);
    host.window = &frame;
    eventsTable.emplace(&lenUnit, &passFail, &*config);
    eventsTable->Create(&frame, CEventsTable::IDD, CBRS_NOALIGN, CEventsTable::IDD);
    eventsTable->Init(&frame);
    // Hidden to agree with QuietHost, which reports that the table is not shown.
    eventsTable->ShowWindow(SW_HIDE);
    infoBar.emplace(&lenUnit);
    statusBar.emplace(&frame);
    preview.emplace(&frame);
    preview->Create(IDD_PREVIEW, &frame);
    hBar.Create(WS_CHILD | WS_VISIBLE | SBS_HORZ, CRect(0, 200, 300, 210), &frame, 100);
    vBar.Create(WS_CHILD | WS_VISIBLE | SBS_VERT, CRect(300, 0, 310, 200), &frame, 101);
    hBar.SetScrollRange(0, 1000, FALSE);
    vBar.SetScrollRange(0, 1000, FALSE);
    plot.emplace(document, &host, &*eventsTable, reinterpret_cast<CMoveEventDialog*>(&absent), &*statusBar,
                 reinterpret_cast<CPopModeDialog*>(&absent), &*infoBar, &*preview, nullptr, &hBar, &vBar);
    // The floors take their size from this window's client area, so a change of the rectangle
    // moves the times and the floors together.
    plot->Create(CRect(0, 12, 300, 190), &frame, 1072);
    // The first full picture is drawn here. Otherwise a benchmark run alone through a filter could
    // meet that rebuild in its own loop, and the two that allow no rebuild would fail.
    plot->OnDocumentChanged(DocChangeContents);
    plot->UpdateWindow();
  }
  // Members are destroyed in reverse order, so the plot goes before the bars, windows and document
  // whose addresses it was given, and the machine with its files and registry goes last. Keep new
  // members in this order of dependence.
  win::testing::TempMachine machine;
  HMODULE language = nullptr;
  std::optional<CAppConfig> store;
  std::optional<CCEMorvikReflectConfig> config;
  PassFailThresholdsContainer passFail;
  CCEMorvikReflectDoc document;
  TLenUnit lenUnit;
  std::optional<SchemePens> pens;
  std::optional<TLogFile> log;
  std::optional<MeasurementModuleBinding> binding;
  std::optional<OtdrDeviceManager> manager;
  CWnd frame;
  QuietHost host;
  std::optional<CEventsTable> eventsTable;
  std::optional<CMarkersInfoBar> infoBar;
  std::optional<CMeasStatusBar> statusBar;
  std::optional<CPrevDialog> preview;
  CScrollBar hBar;
  CScrollBar vBar;
  int absent = 0;
  std::optional<CTracePlotCtrl> plot;
};

PlotWorld& TheWorld()
{
  // Built at the first call. The benchmarks call it before their loops, so the set-up is not
  // timed.
  static PlotWorld world;
  return world;
}

CSize PlotSize()
{
  // The client area, as the floors should cover the pixels that the control paints and not its
  // borders.
  CRect client;
  TheWorld().plot->GetClientRect(&client);
  return CSize(client.Width(), client.Height());
}

double RebuildFloorSeconds()
{
  const CRefList& refs = TheWorld().document.refsList;
  std::vector<std::vector<uint16_t>> traces;
  // The points are copied out before the floor function is called, so the copying is no part of
  // its measurement.
  for (int i = 0; i < refs.GetRefCount(); ++i)
    traces.push_back(refs.GetRef(i).Data->DataPoints->FirstGroup()->Points);
  const CSize size = PlotSize();
  return bench::PlotFromPointsFloorSeconds(traces, size.cx, size.cy);
}

double PaintFloorSeconds()
{
  const CSize size = PlotSize();
  return bench::BlitFloorSeconds(size.cx, size.cy);
}

void BM_RebuildFourTraces(benchmark::State& state)
{
  CTracePlotCtrl& plot = *TheWorld().plot;
  // The library may call this function several times while it settles the number of iterations,
  // and the count is never reset, so only the difference means anything.
  const int before = plot.GetRebuildCount();
  bench::OperationClock clock;
  for (auto _ : state) {
    clock.Start();
    // The flag alone paints nothing. Invalidate marks the client area, and UpdateWindow then
    // paints at once instead of leaving it to the message loop, which keeps the whole rebuild
    // between Start and Stop.
    plot.needsRebuild = true;
    plot.Invalidate(FALSE);
    plot.UpdateWindow();
    clock.Stop();
  }
  // Exactly one rebuild for each iteration: a skipped one would make the time too good, an extra
  // one too bad.
  if (plot.GetRebuildCount() - before != static_cast<int>(state.iterations()))
    state.SkipWithError("the picture was not rebuilt every time");
  state.SetItemsProcessed(state.iterations() * kTraces);
  // The active trace speaks for all, as they are made with the same range and spacing.
  state.counters["points"] = TheWorld().document.refsList.GetActiveRef().Data->DataPoints->GetPointsCount();
  clock.Report(state, "floor", RebuildFloorSeconds());
}
BENCHMARK(BM_RebuildFourTraces)->Unit(benchmark::kMillisecond);

void BM_PaintWithoutRebuild(benchmark::State& state)
{
  CTracePlotCtrl& plot = *TheWorld().plot;
  const int before = plot.GetRebuildCount();
  bench::OperationClock clock;
  for (auto _ : state) {
    clock.Start();
    // The rebuild flag is left alone here, so the paint should find the picture still valid.
    plot.Invalidate(FALSE);
    plot.UpdateWindow();
    clock.Stop();
  }
  if (plot.GetRebuildCount() != before)
    state.SkipWithError("a paint rebuilt the picture");
  clock.Report(state, "floor", PaintFloorSeconds());
}
BENCHMARK(BM_PaintWithoutRebuild)->Unit(benchmark::kMillisecond);

void BM_MarkerStep(benchmark::State& state)
{
  CTracePlotCtrl& plot = *TheWorld().plot;
  const int before = plot.GetRebuildCount();
  // The direction alternates so that the marker goes back and forth about one place. Steps in one
  // direction only would carry it towards the edge of the view over a long run.
  bool right = true;
  bench::OperationClock clock;
  for (auto _ : state) {
    clock.Start();
    if (right)
      plot.OnArrowRight();
    else
      plot.OnArrowLeft();
    plot.StopMovingSpeedup();
    // Nothing is invalidated here by the benchmark: this paints just what the step itself marked
    // as changed.
    plot.UpdateWindow();
    clock.Stop();
    right = !right;
  }
  if (plot.GetRebuildCount() != before)
    state.SkipWithError("a marker step rebuilt the picture");
  // The floor is a copy of the whole plot, even if a step repaints only part of it.
  clock.Report(state, "floor", PaintFloorSeconds());
}
BENCHMARK(BM_MarkerStep)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
