// The shell extension server as the file manager drives it, through its
// class factory in the staged Kivra64 library:
// - FolderColumns: the details view of a folder of 1,000 traces of 32k
//   points with all 41 columns (every file and column through GetItemData;
//   the folder is larger than the trace cache, so every file is parsed).
//   Target: the folder in 1 s or less.
// - StoreValues: the 41 property-store values of one trace of 1,000,000 points
//   (object, stream initialisation, 41 GetValue calls). Target: 10 ms or
//   less.
// - Thumbnails: the thumbnails of a folder of 200 traces of 64k points at
//   96 and 256 pixels (object, stream initialisation, GetThumbnail).
//   Target: 5 ms or less a thumbnail ("s_per_thumbnail").
// Each cold (the allocator's free pages given back before the operation)
// and warm; counters: peak heap and minor page faults of one operation.
// The file manager's process holds PropSys.dll all along, and so does this
// one.
#include <benchmark/benchmark.h>

#include "HeapMeter.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/sor/MemorySorFile.h"
#include "common/sor/ZrvSorData.h"
#include "standin/path.h"
#include "standin/text.h"
#include "win/TempMachine.h"
#include "win/gdi.h"
#include "win/module.h"
#include "win/objbase.h"
#include "win/propsys.h"
#include "win/registry.h"
#include "win/shobjidl.h"
#include "win/thumbcache.h"

using namespace Quendor::Sor;

namespace {

// Serves two roles: the class asked of DllGetClassObject, and the format id of every column passed
// to GetItemData, with the column index as its property id.
constexpr CLSID kKivraClass = {0x8309DE88, 0xAA90, 0x496D, {0xA2, 0x13, 0x7E, 0x69, 0x67, 0xF5, 0x0A, 0xAA}};
[[maybe_unused]] constexpr GUID kSorFormat = {
    0x0F4D0058, 0xC333, 0x494D, {0xBF, 0x61, 0x00, 0x1E, 0x6C, 0xF7, 0x17, 0x7C}};
// The Machine constructor writes files numbered from 0 up to one less than these counts, and the
// benchmarks build the same names, so both sides must use the same constant.
constexpr int kFolderTraces = 1000;
constexpr int kThumbnailTraces = 200;

// A trace of n points with eight events and the maker block.
std::vector<uint8_t> makeTrace(int32_t n)
{
  ZrvSorData trace;
  for (SorBlock* block : trace.getBlocks())
    block->setRevision(200);
  // Set after the loop over all blocks, so the general 200 cannot overwrite it.
  trace.ZRVParams.setRevision(206);
  trace.ZRVParams.setAveragingScaleFactor(16);
  trace.GenParams.CID = "Cable 7";
  trace.SupParams.SN = "Bench";
  trace.FxdParams.TPW = 1;
  trace.FxdParams.PWU = {1000};
  trace.FxdParams.DS = {50000};
  // The declared point count must agree with the size of the point group below; both come from n.
  trace.FxdParams.NPPW = {n};
  trace.FxdParams.GI = 146800;
  trace.FxdParams.AR = n * 5;
  trace.FxdParams.DTS = 1765950000;
  SorBlockDataPointsElement group;
  group.points.resize(static_cast<size_t>(n));
  // A sawtooth: i = 4285 gives 1000 + 29995 = 30995, then i = 4286 wraps to 1000 + 2 = 1002. The
  // highest possible value is 30999, so the cast to 16 bits loses nothing.
  for (int32_t i = 0; i < n; ++i)
    group.points[static_cast<size_t>(i)] = static_cast<uint16_t>(1000 + (i * 7) % 30000);
  trace.DataPts.groups.push_back(std::move(group));
  for (int32_t i = 0; i < 8; ++i) {
    SorBlockKeyEventsElement event;
    event.EN = static_cast<int16_t>(i + 1);
    // Spreads the events evenly from position 0: for n = 65536 they lie at 0, 8192 and so on up to
    // 57344. Multiplying before dividing keeps the spacing right when n is not a multiple of 8.
    event.EPT = i * n / 8;
    event.EL = 200;
    event.ACI = 350;
    trace.KeyEvents.events.push_back(event);
  }
  MemorySorFile out;
  trace.write(out, 200);
  return out.buffer();
}

// Everything the benchmarks share: the files on the machine's C drive, the loaded libraries and
// the class factory. The TempMachine member comes first, so it exists before the constructor body
// uses its root and is destroyed only after the destructor body has unloaded the libraries.
struct Machine {
  win::testing::TempMachine machine{win::MachineKind::Desktop, "bench_kivra_server"};
  HMODULE server = nullptr;
  HMODULE propSys = nullptr;
  IClassFactory* factory = nullptr;

  Machine()
  {
    // The folder C under the root is what the benchmarks open as C:\, so this one is C:\folder.
    std::filesystem::create_directories(machine.Root() / "C" / "folder");
    win::SetRegistryHive(machine.Root() / "registry.hive");
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // The file manager's process has the property system loaded all along.
    propSys = LoadLibraryW(win::ToWindowsPath(PROPSYS_PATH).c_str());
    server = LoadLibraryW(win::ToWindowsPath(KIVRA64_PATH).c_str());
    // The factory comes straight from the library's export, so creating objects needs no class
    // registration.
    auto get = reinterpret_cast<LPFNGETCLASSOBJECT>(GetProcAddress(server, "DllGetClassObject"));
    get(kKivraClass, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    const std::vector<uint8_t> small = makeTrace(32 * 1024);
    // All files hold the same bytes under different names. Each temporary stream closes at the end
    // of its statement, so the file is complete before the next one is opened.
    for (int i = 0; i < kFolderTraces; ++i)
      std::ofstream(machine.Root() / "C" / "folder" / ("trace" + std::to_string(i) + ".sor"), std::ios::binary)
          .write(reinterpret_cast<const char*>(small.data()), static_cast<std::streamsize>(small.size()));
    std::filesystem::create_directories(machine.Root() / "C" / "thumbs");
    const std::vector<uint8_t> medium = makeTrace(64 * 1024);
    for (int i = 0; i < kThumbnailTraces; ++i)
      std::ofstream(machine.Root() / "C" / "thumbs" / ("trace" + std::to_string(i) + ".sor"), std::ios::binary)
          .write(reinterpret_cast<const char*>(medium.data()), static_cast<std::streamsize>(medium.size()));
    // As many points as a group of a trace file holds.
    const std::vector<uint8_t> large = makeTrace(1000000);
    std::ofstream(machine.Root() / "C" / "large.sor", std::ios::binary)
        .write(reinterpret_cast<const char*>(large.data()), static_cast<std::streamsize>(large.size()));
  }
  ~Machine()
  {
    // The factory's code lives in the server library, so its reference must go before FreeLibrary.
    // Objects made by create() must already have been released by then.
    factory->Release();
    FreeLibrary(server);
    FreeLibrary(propSys);
    CoUninitialize();
    win::SetRegistryHive({});
  }
  template <class I>
  I* create(const IID& iid)
  {
    I* object = nullptr;
    factory->CreateInstance(nullptr, iid, reinterpret_cast<void**>(&object));
    return object;
  }
};

Machine& machine()
{
  // Built on the first call and kept until the program exits. Each benchmark calls this before its
  // loop, so writing the files is neither timed nor counted in its page faults.
  static Machine m;
  return m;
}

bench::HeapMode modeOf(const benchmark::State& state)
{
  return state.range(0) != 0 ? bench::HeapMode::Cold : bench::HeapMode::Warm;
}

void FolderColumns(benchmark::State& state)
{
  Machine& m = machine();
  int64_t peak = 0;
  const int64_t faults = bench::MinorFaults();
  for (auto _ : state) {
    // Comes before PeakScope, so the preparation is outside the measured peak.
    bench::PrepareOperation(state, modeOf(state));
    bench::PeakScope scope;
    IColumnProvider* provider = m.create<IColumnProvider>(IID_IColumnProvider);
    SHCOLUMNINIT init = {};
    provider->Initialize(&init);
    DWORD columns = 0;
    SHCOLUMNINFO info;
    // Column indexes run from 0 until the provider refuses one, which leaves columns equal to
    // their number.
    while (provider->GetColumnInfo(columns, &info) == S_OK)
      ++columns;
    int64_t filled = 0;
    for (int i = 0; i < kFolderTraces; ++i) {
      SHCOLUMNDATA data = {};
      const std::u16string path = u"C:\\folder\\trace" + win::Utf8ToUtf16(std::to_string(i)) + u".sor";
      // The copy writes no terminator; the zeroed structure supplies it. The longest path here,
      // C:\folder\trace999.sor, has 22 characters.
      std::copy(path.begin(), path.end(), data.wszFile);
      for (DWORD c = 0; c < columns; ++c) {
        SHCOLUMNID id = {kKivraClass, c};
        VARIANT v;
        VariantInit(&v);
        if (provider->GetItemData(&id, &data, &v) == S_OK)
          ++filled;
        // Frees what the cell's value holds, such as a string; without it every cell would add to
        // the heap peak.
        VariantClear(&v);
      }
    }
    provider->Release();
    benchmark::DoNotOptimize(filled);
    peak = std::max(peak, scope.Peak());
  }
  state.counters["cells"] = static_cast<double>(kFolderTraces) * 41;
  state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
  // An average over all iterations, whereas the peak is the largest of any single one.
  state.counters["faults"] =
      static_cast<double>(bench::MinorFaults() - faults) / static_cast<double>(state.iterations());
}

void StoreValues(benchmark::State& state)
{
  Machine& m = machine();
  int64_t peak = 0;
  const int64_t faults = bench::MinorFaults();
  for (auto _ : state) {
    bench::PrepareOperation(state, modeOf(state));
    bench::PeakScope scope;
    IStream* stream = nullptr;
    SHCreateStreamOnFileEx(u"C:\\large.sor", STGM_READ, 0, FALSE, nullptr, &stream);
    IInitializeWithStream* init = m.create<IInitializeWithStream>(IID_IInitializeWithStream);
    init->Initialize(stream, STGM_READ);
    // Drops only the caller's reference; an object that reads the stream later has to hold its
    // own.
    stream->Release();
    IPropertyStore* store = nullptr;
    // The store is another interface of the same object. It must be obtained before init is
    // released, because its reference then keeps the object alive until store->Release().
    init->QueryInterface(IID_IPropertyStore, reinterpret_cast<void**>(&store));
    init->Release();
    int values = 0;
    for (DWORD i = 0; i < 41; ++i) {
      PROPERTYKEY key;
      store->GetAt(i, &key);
      PROPVARIANT v;
      PropVariantInit(&v);
      store->GetValue(key, &v);
      // Adds 1 for each property that has a value.
      values += v.vt != VT_EMPTY;
      PropVariantClear(&v);
    }
    store->Release();
    benchmark::DoNotOptimize(values);
    peak = std::max(peak, scope.Peak());
  }
  state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
  state.counters["faults"] =
      static_cast<double>(bench::MinorFaults() - faults) / static_cast<double>(state.iterations());
}

void Thumbnails(benchmark::State& state)
{
  Machine& m = machine();
  const UINT size = static_cast<UINT>(state.range(1));
  int64_t peak = 0;
  const int64_t faults = bench::MinorFaults();
  for (auto _ : state) {
    bench::PrepareOperation(state, modeOf(state));
    bench::PeakScope scope;
    int drawn = 0;
    for (int i = 0; i < kThumbnailTraces; ++i) {
      const std::u16string path = u"C:\\thumbs\\trace" + win::Utf8ToUtf16(std::to_string(i)) + u".sor";
      IStream* stream = nullptr;
      SHCreateStreamOnFileEx(path.c_str(), STGM_READ, 0, FALSE, nullptr, &stream);
      IInitializeWithStream* init = m.create<IInitializeWithStream>(IID_IInitializeWithStream);
      init->Initialize(stream, STGM_READ);
      stream->Release();
      IThumbnailProvider* provider = nullptr;
      init->QueryInterface(IID_IThumbnailProvider, reinterpret_cast<void**>(&provider));
      init->Release();
      HBITMAP bitmap = nullptr;
      WTS_ALPHATYPE alpha;
      if (provider->GetThumbnail(size, &bitmap, &alpha) == S_OK && bitmap)
        ++drawn;
      // The caller owns the returned bitmap. Deleting it here keeps the peak to that of one
      // thumbnail at a time instead of piling up 200.
      DeleteObject(bitmap);
      provider->Release();
    }
    benchmark::DoNotOptimize(drawn);
    peak = std::max(peak, scope.Peak());
  }
  // The rate is 200 thumbnails times the iterations over the elapsed time, and kInvert turns it
  // into seconds for one: an iteration of 1 s gives 200 per second, shown as 0.005.
  state.counters["s_per_thumbnail"] =
      benchmark::Counter(kThumbnailTraces, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
  state.counters["faults"] =
      static_cast<double>(bench::MinorFaults() - faults) / static_cast<double>(state.iterations());
}

// The argument 1 selects the cold heap and 0 the warm one, as modeOf reads it. Real time makes
// waiting for files count, not just processor time.
BENCHMARK(FolderColumns)->ArgName("cold")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(StoreValues)->ArgName("cold")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
// The second argument is the thumbnail size in pixels, read as state.range(1).
BENCHMARK(Thumbnails)
    ->ArgNames({"cold", "size"})
    ->Args({1, 96})
    ->Args({0, 96})
    ->Args({1, 256})
    ->Args({0, 256})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
  // Runs before any benchmark, and so before the shared Machine is built and its traces are
  // allocated.
  bench::SetUpHeapModes();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
