/*
 * Lays out an instrument's program folder on the host, loads the measurement engine from it and
 * drives it through functions looked up by name. Open prepares the folder, the machine settings,
 * the clock and the device before it loads and starts the engine, and Measure works only after
 * that. A measurement is either one full call or a preparation followed by steps, after which the
 * analysis library is called from here. Close gives back the libraries and the device; Open and
 * the destructor both use it, so one object can be opened again.
 */
#include "MeasureChain.h"

#include <memory>
#include <system_error>

#include "analysis/TAutoData.h"
#include "analysis/TTH.h"
#include "otdr/device/OtdrDevice.h"
#include "otdr/device/OtdrDriver.h"
#include "sor/TSorData.h"
#include "standin/clock.h"
#include "standin/path.h"
#include "standin/replacing_file.h"

namespace fs = std::filesystem;

class TLogFile;

namespace {

// Each as the library defines it: a call through another type is undefined.
using EngineInitProc = void (*)(const char*, TLogFile*, TLenUnit*);
using InitOTDRProc = int32_t (*)(int32_t, const char*, int32_t);
using MeasPrepareProc = int32_t (*)(int32_t);
using MeasStepProc = int32_t (*)(TSorData**);
using MeasFullProc = int32_t (*)(TSorData**);
using AnalysisProc = int32_t (*)(uint32_t, uint32_t*, TAutoData*);

// The same folder as program_, written as a path on the simulated machine. Open builds program_
// from the same three names under root, so the two must change together.
constexpr const char* kProgramFolder = "\\Hard Disk\\Software\\reflect";
// The value of MeasStep that ends a measurement normally; any other value but 0 is a failure.
constexpr int32_t kEndOfMeasurement = 10001;

bool WriteText(const fs::path& path, const std::string& text)
{
  return win::WriteFileReplacing(path.string(), text.data(), text.size());
}

template <class Proc>
Proc Entry(HMODULE module, const char* name)
{
  // A null module and a missing name both give null, so a caller needs to test only the result.
  return module != nullptr ? reinterpret_cast<Proc>(GetProcAddress(module, name)) : nullptr;
}

// The engine's program folder on the simulated instrument, with the
// libraries it binds by name and the files its Model.ini names.
bool MakeInstrument(const fs::path& program, const OtdrPersonality& personality, const MeasureSettings& settings,
                    std::string& error)
{
  std::error_code ec;
  for (const char* folder : {"etc", "lib", "share"})
    fs::create_directories(program / folder, ec);
  if (ec) {
    error = "cannot make " + program.string();
    return false;
  }
  // The files end in .so, while Open and the configuration texts ask for the same names with .dll:
  // otdrcore.dll stands for otdrcore.so. A renamed library must be renamed there too.
  const struct {
    const char* built;
    fs::path to;
  } libraries[] = {
      {OTDRCORE_FILE, program / "otdrcore.so"},
      {MEASCTL_FILE, program / "lib" / "measctl.so"},
      {LINK_LOCAL_FILE, program / "lib" / "link_local.so"},
      {AUTOANALYSIS_FILE, program / "lib" / "autoanalysis.so"},
  };
  for (const auto& l : libraries) {
    fs::copy_file(l.built, l.to, fs::copy_options::overwrite_existing, ec);
    if (ec) {
      error = std::string("cannot copy ") + l.built;
      return false;
    }
  }
  // The names settings.ini and lasers.ini must match the FILE and FINILAS entries that
  // ModelFileText writes. The first file that fails stops the rest.
  if (!WriteText(program / "etc" / "Model.ini", ModelFileText()) ||
      !WriteText(program / "etc" / "otdr_reflect.ini", EngineConfigText()) ||
      !WriteText(program / "etc" / "settings.ini", SettingsTableText(settings)) ||
      !WriteText(program / "etc" / "lasers.ini", LaserFileText(settings, personality.unitText))) {
    error = "cannot write the configuration files";
    return false;
  }
  return true;
}

// The analysis of a complete measurement, with the request the engine's
// MeasFull makes.
void Analyse(HMODULE analysis, TSorData& trace)
{
  auto service = Entry<AnalysisProc>(analysis, "ServiceFunction");
  // Without the entry point the trace stays as measured, and Measure still succeeds.
  if (service == nullptr)
    return;
  // The data part points at the thresholds beside it, so both are kept in one object that lasts
  // through the call.
  struct Request {
    TAutoData data;
    TTH thresholds;
  } request;
  request.thresholds.SetFreshMeasurement();
  request.data.trace = &trace;
  request.data.thresholds = &request.thresholds;
  uint32_t flags = 0;
  service(0, &flags, &request.data);
}

}  // namespace

TMeasureChain::~TMeasureChain() { Close(); }

bool TMeasureChain::Open(const fs::path& root, const OtdrPersonality& personality, const MeasureSettings& settings,
                         bool realClock, std::string& error)
{
  // An earlier opening must let go of its libraries and device before its folder is deleted. Root
  // is removed with everything in it, so it must be a folder that holds nothing else of value.
  Close();
  std::error_code ec;
  fs::remove_all(root, ec);
  program_ = root / "Hard Disk" / "Software" / "reflect";
  if (!MakeInstrument(program_, personality, settings, error))
    return false;
  // Set before the engine is loaded, because LoadLibraryA below is given a path on the instrument.
  win::SetMachineRoot(root);
  win::SetMachineKind(win::MachineKind::Instrument);
  // On the virtual clock the simulated time passes only while the module
  // waits for the hardware; it starts at the real time, which dates the trace.
  if (!realClock) {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    // A FILETIME holds one 64-bit count of 100 ns units in two halves: high 1 and low 5 make
    // 4294967301.
    const uint64_t utc = (uint64_t{now.dwHighDateTime} << 32) | now.dwLowDateTime;
    win::SetClock(std::make_shared<win::ManualClock>(utc));
  }
  RegisterOtdrDevice(std::make_shared<OtdrDevice>(personality));
  // Noted at once, so that Close unregisters the device even when a later step of Open fails.
  deviceRegistered_ = true;

  engine_ = LoadLibraryA((std::string(kProgramFolder) + "\\otdrcore.dll").c_str());
  if (engine_ == nullptr) {
    error = "cannot load the engine";
    return false;
  }
  // The three measuring functions are looked up here as well, so that Measure can call them
  // without testing for null.
  auto dllInit = Entry<EngineInitProc>(engine_, "DllInit");
  auto initOtdr = Entry<InitOTDRProc>(engine_, "InitOTDR");
  if (!dllInit || !initOtdr || !Entry<MeasPrepareProc>(engine_, "MeasPrepare") ||
      !Entry<MeasStepProc>(engine_, "MeasStep") || !Entry<MeasFullProc>(engine_, "MeasFull")) {
    error = "the engine lacks an entry point";
    return false;
  }
  // The engine receives the address of a member, which stays valid while this object lives; the
  // destructor unloads the engine before the member goes.
  dllInit(kProgramFolder, nullptr, &lenUnit_);
  int32_t r = initOtdr(109, "link_local.dll", 0);
  // A first failure is forgiven: the same call is made once more, and only the second result
  // counts.
  if (r != 0)
    r = initOtdr(109, "link_local.dll", 0);
  if (r != 0) {
    error = "InitOTDR failed with " + std::to_string(r) + " (log: " + LogPath().string() + ")";
    return false;
  }
  // The analysis library is optional here. If it does not load, Open still succeeds and a stepwise
  // measurement skips the analysis.
  analysis_ = LoadLibraryA((std::string(kProgramFolder) + "\\lib\\autoanalysis.dll").c_str());
  return true;
}

bool TMeasureChain::Measure(bool full, TSorData*& trace, std::string& error,
                            const std::function<void(int32_t, const TSorData&)>& step)
{
  trace = nullptr;
  if (engine_ == nullptr) {
    error = "the engine is not open";
    return false;
  }
  int32_t r = 0;
  if (full) {
    r = Entry<MeasFullProc>(engine_, "MeasFull")(&trace);
    if (r != 0) {
      error = "MeasFull failed with " + std::to_string(r);
      return false;
    }
  } else {
    r = Entry<MeasPrepareProc>(engine_, "MeasPrepare")(601);
    if (r != 0) {
      error = "MeasPrepare failed with " + std::to_string(r);
      return false;
    }
    auto measStep = Entry<MeasStepProc>(engine_, "MeasStep");
    int32_t steps = 0;
    // Three results of 0 and then 10001 call step with 1, 2 and 3; the call that reports the end
    // is not counted.
    while ((r = measStep(&trace)) == 0) {
      ++steps;
      if (step && trace != nullptr)
        step(steps, *trace);
    }
    if (r != kEndOfMeasurement) {
      error = "MeasStep failed with " + std::to_string(r);
      return false;
    }
    if (trace != nullptr && analysis_ != nullptr)
      Analyse(analysis_, *trace);
  }
  if (trace == nullptr || trace->DataPoints->GetPointsCount() <= 0) {
    error = "the measurement gave no trace";
    return false;
  }
  return true;
}

fs::path TMeasureChain::LogPath() const { return program_ / "share" / "reflect.log"; }

// Each handle is cleared after use, so a second call does nothing. The device goes last, once the
// engine that uses it is released. A trace from Measure is kept by the engine and must not be used
// after this.
void TMeasureChain::Close()
{
  if (analysis_ != nullptr)
    FreeLibrary(analysis_);
  analysis_ = nullptr;
  if (engine_ != nullptr)
    FreeLibrary(engine_);
  engine_ = nullptr;
  if (deviceRegistered_)
    win::UnregisterStreamDriver(u"OTD1:");
  deviceRegistered_ = false;
}
