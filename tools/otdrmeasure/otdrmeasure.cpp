// Measures a simulated link through the measurement engine, as the
// instrument application does: the simulated hardware "OTD1:" with the
// link, DllInit, InitOTDR mode 109 with the local link library, MeasPrepare
// and MeasStep until the end (or MeasFull); then the analysed trace, its
// PDF report and its event table.
//   otdrmeasure [--link FILE.link] [--seed N] [--full] [--real-clock] [--out DIR]
#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "EventTablePrinter.h"
#include "MeasureSettings.h"
#include "PdfReportWriter.h"
#include "analysis/TAutoData.h"
#include "analysis/TTH.h"
#include "otdr/LinkDescription.h"
#include "otdr/device/OtdrDevice.h"
#include "otdr/device/OtdrDriver.h"
#include "sor/SorBytes.h"
#include "sor/TLenUnit.h"
#include "sor/TSorData.h"
#include "standin/clock.h"
#include "standin/path.h"
#include "standin/replacing_file.h"

namespace fs = std::filesystem;

namespace {

using EngineInitProc = void (*)(const char*, void*, TLenUnit*);
using InitOTDRProc = int32_t (*)(int32_t, const char*, int32_t);
using MeasPrepareProc = int32_t (*)(int32_t);
using MeasStepProc = int32_t (*)(TSorData**);
using MeasFullProc = int32_t (*)(TSorData**);
using AnalysisProc = int32_t (*)(int32_t, uint32_t*, void*);

constexpr const char* kProgramFolder = "\\Hard Disk\\Software\\reflect";
constexpr int32_t kEndOfMeasurement = 10001;

struct Options {
  std::string link;
  std::string out = "out";
  uint64_t seed = 1;
  bool full = false;
  bool realClock = false;
};

int Usage()
{
  std::fprintf(stderr, "usage: otdrmeasure [--link FILE.link] [--seed N] [--full] [--real-clock] [--out DIR]\n");
  return 2;
}

bool ReadText(const std::string& path, std::string& text)
{
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return false;
  std::ostringstream s;
  s << in.rdbuf();
  text = s.str();
  return true;
}

bool WriteText(const fs::path& path, const std::string& text)
{
  return win::WriteFileReplacing(path.string(), text.data(), text.size());
}

// The engine's program folder on the simulated instrument, with the
// libraries it binds by name.
bool MakeInstrument(const fs::path& root, const MeasureSettings& settings, std::string& error)
{
  const fs::path program = root / "Hard Disk" / "Software" / "reflect";
  std::error_code ec;
  fs::remove_all(root, ec);
  for (const char* folder : {"etc", "lib", "share"})
    fs::create_directories(program / folder, ec);
  if (ec) {
    error = "cannot make " + program.string();
    return false;
  }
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
  if (!WriteText(program / "etc" / "Model.ini", ModelFileText()) ||
      !WriteText(program / "etc" / "otdr_reflect.ini", EngineConfigText()) ||
      !WriteText(program / "etc" / "settings.ini", SettingsTableText(settings))) {
    error = "cannot write the configuration files";
    return false;
  }
  return true;
}

template <class Proc>
Proc Entry(HMODULE module, const char* name)
{
  return reinterpret_cast<Proc>(GetProcAddress(module, name));
}

// The analysis of a complete measurement, with the request the engine's
// MeasFull makes.
void Analyse(HMODULE analysis, TSorData& trace)
{
  auto service = Entry<AnalysisProc>(analysis, "ServiceFunction");
  if (service == nullptr)
    return;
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

// The report of the trace file's bytes, embedded as the file is named.
bool WriteReport(const std::vector<uint8_t>& bytes, const std::string& sorPath, const std::string& pdfPath)
{
  std::vector<TReportTrace> traces(1);
  traces[0].bytes.assign(bytes.begin(), bytes.end());
  traces[0].name = fs::path(sorPath).filename().string();
  const std::string failure = WritePdfReport(traces, false, std::string("Z:") + REPORT_CAPTIONS, REPORT_FONT, pdfPath);
  if (!failure.empty())
    std::fprintf(stderr, "otdrmeasure: %s\n", failure.c_str());
  return failure.empty();
}

}  // namespace

int main(int argc, char** argv)
{
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--full") {
      o.full = true;
    } else if (arg == "--real-clock") {
      o.realClock = true;
    } else if ((arg == "--link" || arg == "--out" || arg == "--seed") && i + 1 < argc) {
      const std::string value = argv[++i];
      if (arg == "--link") {
        o.link = value;
      } else if (arg == "--out") {
        o.out = value;
      } else {
        char* end = nullptr;
        o.seed = std::strtoull(value.c_str(), &end, 10);
        if (end == value.c_str() || *end != '\0')
          return Usage();
      }
    } else {
      return Usage();
    }
  }

  // The link on the simulated port.
  OtdrPersonality personality = DefaultOtdrPersonality();
  if (!o.link.empty() && !ReadText(o.link, personality.linkText)) {
    std::fprintf(stderr, "otdrmeasure: cannot read %s\n", o.link.c_str());
    return 1;
  }
  personality.seed = o.seed;
  LinkDescription link;
  std::string error;
  if (!ParseLinkDescription(personality.linkText, link, error)) {
    std::fprintf(stderr, "otdrmeasure: %s: %s\n", o.link.empty() ? "default link" : o.link.c_str(), error.c_str());
    return 1;
  }
  const MeasureSettings settings = SettingsForLink(link);

  std::error_code ec;
  fs::create_directories(o.out, ec);
  const fs::path out = fs::absolute(o.out);
  if (!MakeInstrument(out / "instrument", settings, error)) {
    std::fprintf(stderr, "otdrmeasure: %s\n", error.c_str());
    return 1;
  }
  win::SetMachineRoot(out / "instrument");
  win::SetMachineKind(win::MachineKind::Instrument);
  // On the virtual clock the simulated time passes only while the module
  // waits for the hardware; it starts at the real time, which dates the trace.
  if (!o.realClock) {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    const uint64_t utc = (uint64_t{now.dwHighDateTime} << 32) | now.dwLowDateTime;
    win::SetClock(std::make_shared<win::ManualClock>(utc));
  }
  RegisterOtdrDevice(std::make_shared<OtdrDevice>(personality));

  const std::string name = link.link.name.empty() ? "measured" : link.link.name;
  HMODULE engine = LoadLibraryA((std::string(kProgramFolder) + "\\otdrcore.dll").c_str());
  if (engine == nullptr) {
    std::fprintf(stderr, "otdrmeasure: cannot load the engine\n");
    return 1;
  }
  auto dllInit = Entry<EngineInitProc>(engine, "DllInit");
  auto initOtdr = Entry<InitOTDRProc>(engine, "InitOTDR");
  auto measPrepare = Entry<MeasPrepareProc>(engine, "MeasPrepare");
  auto measStep = Entry<MeasStepProc>(engine, "MeasStep");
  auto measFull = Entry<MeasFullProc>(engine, "MeasFull");
  if (!dllInit || !initOtdr || !measPrepare || !measStep || !measFull) {
    std::fprintf(stderr, "otdrmeasure: the engine lacks an entry point\n");
    return 1;
  }
  TLenUnit lenUnit;
  dllInit(kProgramFolder, nullptr, &lenUnit);
  int32_t r = initOtdr(109, "link_local.dll", 0);
  if (r != 0)
    r = initOtdr(109, "link_local.dll", 0);
  if (r != 0) {
    std::fprintf(stderr, "otdrmeasure: InitOTDR failed with %d (log: %s)\n", r,
                 (out / "instrument" / "Hard Disk" / "Software" / "reflect" / "share" / "reflect.log").c_str());
    return 1;
  }
  std::printf("== measuring %s: range %.0f km, pulse %d ns, %d x %d shots%s\n", name.c_str(), settings.rangeKm,
              settings.pulseNs, settings.averages, settings.scaleAvr, o.full ? " (MeasFull)" : "");

  TSorData* trace = nullptr;
  int status = 0;
  if (o.full) {
    r = measFull(&trace);
    if (r != 0) {
      std::fprintf(stderr, "otdrmeasure: MeasFull failed with %d\n", r);
      status = 1;
    }
  } else {
    r = measPrepare(601);
    if (r != 0) {
      std::fprintf(stderr, "otdrmeasure: MeasPrepare failed with %d\n", r);
      status = 1;
    }
    int32_t steps = 0;
    while (status == 0 && (r = measStep(&trace)) == 0) {
      ++steps;
      std::printf("   step %d: %d averages\n", steps, trace != nullptr ? trace->FixedParameters->NAV : 0);
    }
    if (status == 0 && r != kEndOfMeasurement) {
      std::fprintf(stderr, "otdrmeasure: MeasStep failed with %d\n", r);
      status = 1;
    }
    if (status == 0 && trace != nullptr) {
      HMODULE analysis = LoadLibraryA((std::string(kProgramFolder) + "\\lib\\autoanalysis.dll").c_str());
      if (analysis != nullptr) {
        Analyse(analysis, *trace);
        FreeLibrary(analysis);
      }
    }
  }
  if (status == 0 && (trace == nullptr || trace->DataPoints->GetPointsCount() <= 0)) {
    std::fprintf(stderr, "otdrmeasure: the measurement gave no trace\n");
    status = 1;
  }
  if (status == 0) {
    const std::string sorPath = (out / (name + ".sor")).string();
    // Written once: the file and the report's embedded copy are the same bytes.
    const std::vector<uint8_t> bytes = WriteSorBytes(*trace);
    // The report first: when it fails, neither file is replaced, so an old
    // report never stands beside a new trace.
    if (bytes.empty()) {
      std::fprintf(stderr, "otdrmeasure: cannot write %s\n", sorPath.c_str());
      status = 1;
    } else if (!WriteReport(bytes, sorPath, sorPath + ".pdf")) {
      std::fprintf(stderr, "otdrmeasure: the report of %s failed\n", sorPath.c_str());
      status = 1;
    } else if (!WriteText(sorPath, std::string(bytes.begin(), bytes.end()))) {
      std::fprintf(stderr, "otdrmeasure: cannot write %s\n", sorPath.c_str());
      status = 1;
    } else {
      std::printf("   analysed trace written to %s\n", sorPath.c_str());
      std::printf("   report written to %s.pdf\n", sorPath.c_str());
      PrintEventTable(*trace, stdout);
    }
  }
  FreeLibrary(engine);
  win::UnregisterStreamDriver(u"OTD1:");
  return status;
}
