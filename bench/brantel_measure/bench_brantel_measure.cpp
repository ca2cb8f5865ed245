// The measurement worker's overhead per step at 64k points: what the worker
// does between one step of the engine and the next (the raw temporary file,
// the trace's preparation and analysis with the analysis module's code, the
// analysed temporary file, the copy handed to the window and its messages).
// The engine hands a fresh copy of one synthetic trace at every step; that
// copy and the engine's own work are outside the figure, and so is the
// worker's fixed pause between steps (sleeps return at once here). One
// iteration is one run of kSteps steps; its time is the mean per step.
// Beside it, the floor of the same run (floor_ms) and the ratio to it
// (x_floor): the streaming pass over the analysed trace's levels that any
// analysis makes, and the trace's file copied and three times its size
// written onto fresh pages, as the two temporary files move it.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "FileFloor.h"
#include "FloorRatio.h"
#include "HeapMeter.h"
#include "LevelsFloor.h"
#include "SyntheticTrace.h"
#include "analysis/TAutoAnalyzer.h"
#include "analysis/TAutoData.h"
#include "appcore/ApplicationMembers.h"
#include "appcore/CEMorvikReflectConfig.h"
#include "appcore/CEMorvikReflectDoc.h"
#include "appcore/LiveFBDetect.h"
#include "appcore/MeasurementModuleBinding.h"
#include "appcore/MeasurementPrompts.h"
#include "appcore/OtdrDeviceManager.h"
#include "appcore/PassFailThresholdsContainer.h"
#include "appcore/Ref.h"
#include "appcore/TMeasure.h"
#include "appcore/TMeasureMessagesData.h"
#include "devui/AppConfig.h"
#include "devui/FileSystem.h"
#include "devui/Logging.h"
#include "sor/TLenUnit.h"
#include "sor/TSorData.h"
#include "sor/TSorFile.h"
#include "standin/clock.h"
#include "utility/TLogFile.h"
#include "win/TempMachine.h"
#include "win/module.h"
#include "win/volumespace.h"

extern const char UI_LIBRARY_RU[];

namespace {

namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

constexpr int kSteps = 8;

// Real time, but sleeps return at once: the worker's pause between steps is
// no overhead.
class InstantSleepClock : public win::RealClock {
public:
  void Sleep(uint32_t) override { std::this_thread::yield(); }
};

// The engine's side: a 64k-point trace at every step, the analysis module's
// code for the analysis service, and the time between one step's return and
// the next call.
struct Engine {
  TSorData pristine;
  std::unique_ptr<TSorData> current;
  int stepsLeft = 0;
  bool cold = false;
  std::optional<SteadyClock::time_point> returned;
  SteadyClock::duration overhead{};
  std::string unitList = "SM1550";

  void TakeInterval()
  {
    if (returned)
      overhead += SteadyClock::now() - *returned;
    returned.reset();
  }
};

Engine* engine = nullptr;
int32_t lastEvents = 0;
// The levels of the last analysed trace, for the floor.
std::vector<float> lastLevels;

int32_t Service(int32_t code, void* in, void* out)
{
  const int32_t first = in != nullptr ? *static_cast<int32_t*>(in) : 0;
  switch (code) {
  case 702: {
    const char** text = static_cast<const char**>(out);
    if (first == 1)
      *text = engine->unitList.c_str();
    else if (first == 15)
      *text = "1";
    else
      *text = "";
    return 0;
  }
  case 715:
    *static_cast<const char**>(out) = "OR+720+SIM+0";
    return 0;
  case 726:
    return 2;  // no reading: no light on the fibre
  case 746:
    return 1;  // the length limit taken
  case 749: {
    *static_cast<int32_t*>(in) = 20000;
    float* words = *static_cast<float**>(out);
    words[0] = -45.0f;
    words[1] = 0.2f;
    return 1;
  }
  case 714: {
    // As the engine hands the request to the analysis module.
    TAutoData* request = *static_cast<TAutoData**>(out);
    uint32_t flags = 0;
    TAutoAnalyzer analyzer;
    return analyzer.Service(static_cast<uint32_t>(first), &flags, request);
  }
  default:
    return 0;
  }
}

int32_t Init(int32_t, const char*, int32_t) { return 0; }
int32_t Prepare(int32_t) { return 0; }

int32_t Step(TSorData** trace)
{
  engine->TakeInterval();
  if (engine->stepsLeft == 0)
    return TMeasure::kAcquisitionComplete;
  --engine->stepsLeft;
  engine->current = std::make_unique<TSorData>();
  engine->current->Assign(&engine->pristine);
  *trace = engine->current.get();
  if (engine->cold)
    malloc_trim(0);
  engine->returned = SteadyClock::now();
  return 0;
}

int32_t Stop(TSorData** trace, int32_t)
{
  engine->TakeInterval();
  *trace = engine->current.get();
  return 0;
}

// The window's side: takes each handed trace and frees it.
LRESULT CALLBACK Receiver(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
  switch (message) {
  case WM_MEAS_NEW_TRACE:
    delete reinterpret_cast<TMeasureMessagesData*>(wParam);
    return 0;
  case WM_MEAS_TRACE_UPDATE: {
    std::unique_ptr<TMeasureMessagesData> data(reinterpret_cast<TMeasureMessagesData*>(wParam));
    // The events the analysis found, to show that it ran.
    std::unique_ptr<TSorData> trace(data->TakeSorData());
    lastEvents = trace->KeyEvents->TNKE;
    lastLevels = trace->DataPoints->Levels;
    return 0;
  }
  case WM_MEAS_FINISHED:
    return 1;
  default:
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

class NoView : public CMeasurementView {
public:
  void GetVisibleDistanceWindow(int32_t& left, int32_t& right) override
  {
    left = 0;
    right = 3300000;
  }
  void SaveView() override {}
  void AutoSaveMeasuredTraces() override {}
};

// 32.768 km at 0.5 m.
void MakeTrace(TSorData& trace)
{
  const char* link =
      "link name=bench\n"
      "acquisition wavelength=1550 pulse=100 spacing=0.5 range=32768 averages=16 launch=-4 noise=0.002 "
      "bandwidth=50 seed=5\n"
      "front reflectance=-45\nfibre length=12000\nsplice loss=0.2\nfibre length=8000\nconnector loss=0.5 "
      "reflectance=-40\nfibre length=6000\nend reflectance=-14\n";
  LinkDescription description;
  std::string error;
  ParseLinkDescription(link, description, error);
  FillSorData(AcquireSyntheticTrace(description), 1700000000u, 0, trace);
}

// One instrument for the whole program: settings, language, thresholds,
// document, the device manager over the scripted binding.
struct Instrument {
  Instrument() : machine(win::MachineKind::Instrument, "bench_brantel_measure")
  {
    win::SetClock(std::make_shared<InstantSleepClock>());
    const fs::path program = machine.Root() / "Hard Disk" / "Software" / "reflect";
    fs::create_directories(program / "etc");
    fs::create_directories(program / "etc_gui");
    std::ofstream(program / "etc" / "ThresH.ini")
        << "[MINIMAL]\nTHLoss=0.2\nTHRef=-60\nTHEnd=20\nTHEndPON=30\ndBkm=0.25\n[Power]\nTHP=-40000\nTHE=-10000\n"
           "[ConQuality]\nMaxLoss=1000\nMaxRef=-38000\n";
    fs::copy_file(UI_LIBRARY_RU, machine.Root() / "uistrings_ru.so", fs::copy_options::overwrite_existing);
    language = LoadLibraryW(u"\\uistrings_ru.dll");
    AfxSetResourceHandle(language);
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\ZRV", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    RegCloseKey(key);
    store.emplace(u"Software\\ZRV");
    config.emplace(*store);
    SetApplicationMembers(&*config, &passFail);
    log = std::make_unique<TLogFile>("\\Hard Disk\\Software\\reflect\\reflect.log", true, 0);
    LogFile = log.get();
    LenUnit = &lenUnit;
    fileSystem.emplace(*store);
    SetApplicationFileSystem(&*fileSystem);
    SetApplicationMeasurementView(&view);
    SetApplicationVersionString(u"2.0.1");
    win::SetVolumeSpace(u"\\Hard Disk", 8ull << 30, 5ull << 30);
    GetMeasurementPrompts().askYesNo = [](const CString&) { return true; };
    GetMeasurementPrompts().showMessage = [](UINT) {};
    GetMeasurementPrompts().showText = [](const CString&) {};

    MakeTrace(engineState.pristine);
    engine = &engineState;
    binding = std::make_unique<MeasurementModuleBinding>("\\Hard Disk\\Software\\reflect\\");
    binding->ServiceFunction = &Service;
    binding->InitOTDR = &Init;
    binding->MeasPrepare = &Prepare;
    binding->MeasStep = &Step;
    binding->MeasStop = &Stop;
    ModuleDll = binding.get();

    WNDCLASSW wc{};
    wc.lpfnWndProc = &Receiver;
    wc.lpszClassName = u"BenchMeasureReceiver";
    RegisterClassW(&wc);
    window = CreateWindowExW(0, u"BenchMeasureReceiver", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    manager = std::make_unique<OtdrDeviceManager>("\\Hard Disk\\Software\\reflect\\", document);
    SetApplicationDeviceManager(manager.get());
    manager->wireMeasurer = [this](TMeasure& measure) {
      for (MessageSource* source :
           {&measure.startedSource, &measure.errorSource, &measure.rawDataSource, &measure.finishedSource,
            &measure.newTraceSource, &measure.traceUpdateSource, &measure.completedSource, &measure.liveFiberSource})
        source->AddReceiver(window);
    };
    initialised = manager->Initialize();
    if (manager->GetLiveFiberDetector() != nullptr)
      manager->GetLiveFiberDetector()->StopAndJoin();
  }

  // One run of kSteps steps; false when it did not end.
  bool Run()
  {
    TMeasure& measure = *manager->GetMeasurer();
    measure.Start();
    const auto start = SteadyClock::now();
    while (SteadyClock::now() - start < std::chrono::minutes(2)) {
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
      if (measure.HasThreadEnded() && !measure.IsRunning()) {
        measure.JoinThread();
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
          DispatchMessageW(&msg);
        return true;
      }
      std::this_thread::yield();
    }
    return false;
  }

  win::testing::TempMachine machine;
  HMODULE language = nullptr;
  std::optional<CAppConfig> store;
  std::optional<CCEMorvikReflectConfig> config;
  PassFailThresholdsContainer passFail;
  std::unique_ptr<TLogFile> log;
  TLenUnit lenUnit;
  std::optional<CFileSystem> fileSystem;
  CCEMorvikReflectDoc document;
  NoView view;
  Engine engineState;
  std::unique_ptr<MeasurementModuleBinding> binding;
  HWND window = nullptr;
  std::unique_ptr<OtdrDeviceManager> manager;
  bool initialised = false;
};

Instrument& TheInstrument()
{
  static Instrument instrument;
  return instrument;
}

void WorkerOverheadPerStep(benchmark::State& state)
{
  Instrument& instrument = TheInstrument();
  if (!instrument.initialised) {
    state.SkipWithError("the instrument did not initialise");
    return;
  }
  Engine& e = instrument.engineState;
  e.cold = state.range(0) != 0;
  int64_t peak = 0;
  double overhead = 0;
  for (auto _ : state) {
    e.stepsLeft = kSteps;
    e.overhead = {};
    e.returned.reset();
    bench::PeakScope scope;
    if (!instrument.Run()) {
      state.SkipWithError("the run did not end");
      return;
    }
    peak = std::max(peak, scope.Peak());
    const double perStep = std::chrono::duration<double>(e.overhead).count() / kSteps;
    overhead += perStep;
    state.SetIterationTime(perStep);
  }
  TSorFile file("mw");
  e.pristine.Write(file);
  const std::vector<uint8_t> bytes(file.GetBuffer(), file.GetBuffer() + file.GetBufferSize());
  bench::ReportRatio(state, "floor", bench::LevelsStreamingFloorSeconds(lastLevels) + bench::FileFloorSeconds(bytes),
                     overhead / static_cast<double>(state.iterations()));
  state.counters["events"] = lastEvents;
  state.counters["points"] = static_cast<double>(e.pristine.DataPoints->GetPointsCount());
  state.counters["peak_MB"] = static_cast<double>(peak) / (1 << 20);
}
BENCHMARK(WorkerOverheadPerStep)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("cold")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

}  // namespace

int main(int argc, char** argv)
{
  bench::SetUpHeapModes();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
