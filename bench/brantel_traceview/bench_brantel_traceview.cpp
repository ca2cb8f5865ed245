// The preview window drawing a trace of a million points at two widths
// (items: pixel columns drawn; the time should follow the width, not the
// points), and the events table filled with 100 events (items: rows), on a
// temporary instrument machine with the language library made once per run.
// Beside each time, the floor of the same run (floor_ms) and the ratio to
// it (x_floor): for the preview drawing alone, the trace drawn once as a
// line through each pixel column's lowest and highest point on a cleared
// bitmap of the preview's size; for the table each row's numbers written
// once as text.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FloorRatio.h"
#include "PlotFloor.h"
#include "SyntheticTrace.h"
#include "appcore/ApplicationMembers.h"
#include "appcore/CEMorvikReflectConfig.h"
#include "appcore/EventsView.h"
#include "appcore/PassFailThresholdsContainer.h"
#include "appcore/Ref.h"
#include "appcore/TraceViewResources.h"
#include "devui/AppConfig.h"
#include "sor/TLenUnit.h"
#include "traceview/EventsTable.h"
#include "traceview/PrevDialog.h"
#include "win/TempMachine.h"
#include "win/module.h"

extern const char UI_LIBRARY_RU[];

namespace {

namespace fs = std::filesystem;

// One machine, settings and language library for the whole run.
struct Instrument {
  Instrument() : machine(win::MachineKind::Instrument, "bench_brantel_traceview")
  {
    fs::copy_file(UI_LIBRARY_RU, machine.Root() / "uistrings_ru.so", fs::copy_options::overwrite_existing);
    language = LoadLibraryW(u"\\uistrings_ru.dll");
    AfxSetResourceHandle(language);
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\ZRV", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    RegCloseKey(key);
    store.emplace(u"Software\\ZRV");
    config.emplace(*store);
    SetApplicationMembers(&*config, &passFail);
    owner.CreateEx(0, u"Static", u"", WS_POPUP | WS_VISIBLE, CRect(0, 0, 320, 240), nullptr, 0);
  }
  win::testing::TempMachine machine;
  HMODULE language = nullptr;
  std::optional<CAppConfig> store;
  std::optional<CCEMorvikReflectConfig> config;
  PassFailThresholdsContainer passFail;
  CWnd owner;
};

Instrument& TheInstrument()
{
  static Instrument instrument;
  return instrument;
}

// 100 km at 0.1 m: a million points.
std::unique_ptr<CRef> MillionPointTrace()
{
  const char* link =
      "link name=long\n"
      "acquisition wavelength=1550 pulse=1000 spacing=0.1 range=100000 averages=16 launch=-4 noise=0.001 "
      "bandwidth=50 seed=3\n"
      "front reflectance=-45\nfibre length=60000\nsplice loss=0.3\nfibre length=39000\nend reflectance=-14\n";
  LinkDescription description;
  std::string error;
  ParseLinkDescription(link, description, error);
  auto ref = std::make_unique<CRef>();
  FillSorData(AcquireSyntheticTrace(description), 1700000000u, 0, *ref->Data);
  ref->Data->ComputeLevelRange();
  ref->colour = RGB(0, 0, 255);
  return ref;
}

void BM_PreviewOfMillionPoints(benchmark::State& state)
{
  Instrument& instrument = TheInstrument();
  static std::unique_ptr<CRef> ref = MillionPointTrace();
  CPrevDialog preview(&instrument.owner);
  preview.Create(IDD_PREVIEW, &instrument.owner);
  const int width = static_cast<int>(state.range(0));
  preview.MoveWindow(0, 0, width, 60);
  bench::OperationClock clock;
  for (auto _ : state) {
    clock.Start();
    preview.DrawTrace(ref.get(), nullptr, nullptr);
    clock.Stop();
  }
  state.SetItemsProcessed(state.iterations() * width);
  state.counters["points"] = ref->Data->DataPoints->GetPointsCount();
  CRect client;
  preview.GetClientRect(&client);
  clock.Report(state, "floor",
               bench::PlotFloorSeconds({ref->Data->DataPoints->FirstGroup()->Points}, client.Width(), client.Height()));
  preview.DestroyWindow();
}
BENCHMARK(BM_PreviewOfMillionPoints)->Arg(70)->Arg(280)->Unit(benchmark::kMillisecond);

class ListedEvents : public CEventsView {
public:
  explicit ListedEvents(int count)
  {
    for (int i = 0; i < count; ++i) {
      KeyEventRecord e;
      e.position = 0.5 * i;
      e.code = i == count - 1 ? "1E9999LS" : (i % 3 == 0 ? "1F9999LS" : "0F9999LS");
      e.loss = 0.05 * (i % 7);
      e.reflectance = i % 3 == 0 ? -45.0 : 0.0;
      e.attenuation = 0.19 + 0.001 * (i % 5);
      records.push_back(e);
    }
  }
  int GetEventsNum() const override { return static_cast<int>(records.size()); }
  KeyEventRecord GetEvent(int i) const override { return records[static_cast<size_t>(i)]; }
  const std::vector<KeyEventRecord>& Records() const { return records; }
  void DeleteEvent(int) override {}
  void ModifyEvent(int, const KeyEventRecord&) override {}
  void ReplaceEvent(int, const KeyEventRecord&) override {}
  int AddEvent(const KeyEventRecord&) override { return -1; }
  int AddCalculatedEvent(const KeyEventRecord&, double, double) override { return -1; }
  int ViewToDataIndex(int i) const override { return i; }
  bool IsDataIndexInView(int) const override { return true; }
  int DataToViewIndex(int i) const override { return i; }
  bool IsTerminalEvent(int i) const override { return i == GetEventsNum() - 1; }

private:
  std::vector<KeyEventRecord> records;
};

// Each row's number, code, position, loss, reflectance and attenuation
// written once as text.
double RowsFloorSeconds(const ListedEvents& view)
{
  char text[160];
  return bench::MedianSeconds([&] {
    for (size_t i = 0; i < view.Records().size(); ++i) {
      const KeyEventRecord& e = view.Records()[i];
      const int n = std::snprintf(text, sizeof(text), "%zu\t%s\t%.4f\t%.3f\t%.2f\t%.3f", i + 1, e.code.c_str(),
                                  e.position, e.loss, e.reflectance, e.attenuation);
      benchmark::DoNotOptimize(n);
      benchmark::DoNotOptimize(text);
    }
  });
}

void BM_FillEventsTable(benchmark::State& state)
{
  Instrument& instrument = TheInstrument();
  TLenUnit lenUnit;
  CEventsTable table(&lenUnit, &instrument.passFail, &*instrument.config);
  table.Create(&instrument.owner, CEventsTable::IDD, CBRS_NOALIGN, CEventsTable::IDD);
  table.Init(&instrument.owner);
  const int count = static_cast<int>(state.range(0));
  ListedEvents view(count);
  TSorData data;
  bench::OperationClock clock;
  for (auto _ : state) {
    clock.Start();
    table.RefillEvents(view, data);
    clock.Stop();
  }
  state.SetItemsProcessed(state.iterations() * count);
  clock.Report(state, "floor", RowsFloorSeconds(view));
  table.DestroyWindow();
}
BENCHMARK(BM_FillEventsTable)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
