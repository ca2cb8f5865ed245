// The simulated desktop measurement module: the entry points and services
// the desktop's instrument link calls, answered from a description file.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>

#include "MeasService.h"
#include "Sd_otdr/TMeasTrace.h"
#include "Sd_otdr/TParametersMF.h"
#include "SyntheticTrace.h"
#include "ZRVDevInfo.h"
#include "link/TPort.h"
#include "otdr_unit/TRangeView.h"
#include "otdr_unit/TUnitOTDR.h"
#include "sor/TSorFile.h"
#include "standin/path.h"
#include "standin/text.h"
#include "utility/TIni.h"
#include "utility/TString.h"

namespace {

struct Module {
  std::mutex lock;
  std::string description;  // Windows path of fdll_sim.ini
  TString name;
  int service2 = 2;
  std::unique_ptr<TUnitOTDR> unit;
  TZRVDevInfo* record = nullptr;
  int coolingFlag = 0;
  int averaging = 0;
  std::string parameterText;
  // The pass being measured: the whole acquisition and how far it is.
  std::unique_ptr<TSorData> full;
  int step = 0;
};

Module& State()
{
  static Module m;
  return m;
}

// Reads the switches again at every use, so that a test may change them
// between calls.
struct Switches {
  TString name;
  int initError = 0;
  bool noUnit = false;
  std::set<int> refused;
  double power = -50.0;
  double powerLinear = -50.0;
  int pace = 200;
  // The measurement.
  std::string linkFile;  // a link description beside the library; empty: the built-in one
  int steps = 10;        // live updates per pass
  int stepMs = 200;      // process-clock time of one update
  int progressKind = TMeasProgress::Counted;
  bool noData = false;  // never reports new data
  int stepError = 0;    // the update whose call fails
  int analysisState = 0;
  bool chosenSettings = true;  // the range and pulse of the parameter file
};

Switches ReadSwitches()
{
  Switches s;
  TIni ini(State().description.c_str());
  ini.Load();
  TIniSection& m = *ini.AddSection("module");
  s.name = m.GetString("name", "Simulated OTDR");
  s.initError = m.GetInt("init_error", 0);
  s.noUnit = m.GetInt("no_unit", 0) != 0;
  std::string list = m.GetString("refuse", "");
  for (char* p = list.data(); *p != '\0';) {
    char* end = nullptr;
    const long code = std::strtol(p, &end, 10);
    if (end == p) {
      ++p;
      continue;
    }
    s.refused.insert(static_cast<int>(code));
    p = end;
  }
  s.power = m.GetDouble("power", -50.0);
  s.powerLinear = m.GetDouble("power_linear", s.power);
  s.pace = m.GetInt("power_pace", 200);
  s.linkFile = m.GetString("link", "");
  s.steps = m.GetInt("steps", 10);
  s.stepMs = m.GetInt("step_ms", 200);
  s.progressKind = m.GetInt("progress", TMeasProgress::Counted);
  s.noData = m.GetInt("no_data", 0) != 0;
  s.stepError = m.GetInt("step_error", 0);
  s.analysisState = m.GetInt("analysis_state", 0);
  s.chosenSettings = m.GetInt("chosen_settings", 1) != 0;
  return s;
}

std::unique_ptr<TUnitOTDR> ReadUnit()
{
  auto unit = std::make_unique<TUnitOTDR>();
  TIni ini(State().description.c_str());
  if (ini.Load() != 0 || unit->ReadFromIni(ini, "") != 1)
    return nullptr;
  return unit;
}

// Averaging count and time of one pass: the range's two-way time, its
// sub-acquisitions and the scale.
double PassSeconds(const lumivex::TParametersMF& p)
{
  const int serial = p.Resolution.Serial > 0 ? p.Resolution.Serial : 1;
  return p.LmaxNs * 1e-9 * serial * (p.ScaleAVR > 0 ? p.ScaleAVR : 1);
}

#ifndef FDLL_BARE
constexpr const char* kBuiltInLink =
    "link name=simulated\n"
    "acquisition wavelength=1550 pulse=100 spacing=1 range=8000 averages=1024 launch=-7 noise=0.002 "
    "bandwidth=100 seed=7\n"
    "front reflectance=-50\n"
    "fibre length=2000\n"
    "connector loss=0.4 reflectance=-45\n"
    "fibre length=2500\n"
    "splice loss=0.15\n"
    "fibre length=1500\n"
    "end reflectance=-14\n";

// The link's acquisition line with key set to value (replaced or added).
std::string WithAcquisitionKey(const std::string& text, const std::string& key, const std::string& value)
{
  std::istringstream in(text);
  std::string result;
  for (std::string line; std::getline(in, line);) {
    const size_t word = line.find_first_not_of(" \t");
    if (word != std::string::npos && line.compare(word, 11, "acquisition") == 0) {
      const std::string comment = line.find('#') != std::string::npos ? line.substr(line.find('#')) : "";
      std::istringstream tokens(line.substr(0, line.find('#')));
      std::string kept;
      for (std::string token; tokens >> token;)
        if (token.compare(0, key.size() + 1, key + "=") != 0)
          kept += (kept.empty() ? "" : " ") + token;
      line = kept + " " + key + "=" + value + (comment.empty() ? "" : " " + comment);
    }
    result += line + "\n";
  }
  return result;
}

// The range and pulse chosen in the parameter file in force, as the
// instrument measures with them: a trace as long as the range asked, of no
// more points than the instrument holds.
std::string WithChosenSettings(std::string text, TIniSection& meas)
{
  constexpr double MostPoints = 64000;
  const double rangeKm = meas.GetDouble("Lmax", 0);
  if (rangeKm > 0 && rangeKm <= 400) {
    LinkDescription given;
    std::string ignored;
    double spacing = 1.0;
    if (ParseLinkDescription(text, given, ignored))
      spacing = given.spacingM;
    const double rangeM = rangeKm * 1000;
    if (rangeM / spacing > MostPoints)
      spacing = rangeM / MostPoints;
    text = WithAcquisitionKey(text, "range", std::to_string(rangeM));
    text = WithAcquisitionKey(text, "spacing", std::to_string(spacing));
  }
  const double pulse = meas.GetDouble("Pulse(nS)", 0);
  if (pulse > 0 && pulse <= 20000)
    text = WithAcquisitionKey(text, "pulse", std::to_string(pulse));
  return text;
}

// The file of a trace measured before at this wavelength (key trace_NNNN
// of [module]), beside the library; empty when none is named.
std::string RecordedTrace(int wavelength)
{
  if (wavelength <= 0)
    return {};
  TIni ini(State().description.c_str());
  ini.Load();
  const std::string key = "trace_" + std::to_string(wavelength);
  const std::string name = ini.AddSection("module")->GetString(key.c_str(), "");
  // Only a plain name: the files lie beside the library.
  if (name.empty() || name.find_first_of("\\/:") != std::string::npos || name.find("..") != std::string::npos)
    return {};
  return name;
}

// A file beside the library, named as the library's own path is (a
// Windows path), as the host names it.
std::string HostPathBeside(const std::string& name)
{
  const std::string& d = State().description;
  return win::ToHostPath(win::Utf8ToUtf16(d.substr(0, d.find_last_of("\\/") + 1) + name)).string();
}

bool ReadRecordedTrace(const std::string& name, TSorData& trace)
{
  TSorFile file("rb", HostPathBeside(name).c_str());
  if (file.GetStatus() != SorStatusOk)
    return false;
  trace.Read(file);
  return file.GetStatus() == SorStatusOk && trace.DataPoints != nullptr && trace.DataPoints->GetPointsCount() > 0;
}

std::unique_ptr<TSorData> AcquireFull(const Switches& s)
{
  std::string text = kBuiltInLink;
  if (!s.linkFile.empty()) {
    std::ifstream in(HostPathBeside(s.linkFile), std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
  }
  // The laser chosen in the parameter file in force names the trace's
  // wavelength, as the instrument's own would.
  int wavelength = 0;
  if (State().record != nullptr && State().record->MeasFile[0] != '\0') {
    TIni parameters(State().record->MeasFile);
    if (parameters.Load() == 0) {
      TIniSection& meas = *parameters.AddSection("MEAS");
      wavelength = meas.GetInt("WL", 0);
      if (s.chosenSettings)
        text = WithChosenSettings(text, meas);
    }
  }
  auto trace = std::make_unique<TSorData>();
  if (const std::string recorded = RecordedTrace(wavelength); !recorded.empty()) {
    if (!ReadRecordedTrace(recorded, *trace))
      return nullptr;
    return trace;
  }
  LinkDescription description;
  std::string error;
  if (!ParseLinkDescription(text, description, error))
    return nullptr;
  FillSorData(AcquireSyntheticTrace(description), 0, 0, *trace);
  if (wavelength > 0)
    trace->GeneralParameters->NW = static_cast<decltype(trace->GeneralParameters->NW)>(wavelength);
  return trace;
}

// The trace as far as the pass has come: the first part of the points,
// the rest at the lowest level, and the averages done so far.
void ShowSoFar(const TSorData& full, int step, int steps, TMeasTrace& trace)
{
  trace.Assign(&full);
  const int32_t total = full.FixedParameters->NAV;
  const int32_t points = trace.DataPoints->GetPointsCount();
  const int32_t shown = steps > 0 ? static_cast<int32_t>(static_cast<int64_t>(points) * step / steps) : points;
  const float lowest = trace.DataPoints->GetMinLevel();
  for (int32_t i = shown; i < points; ++i)
    trace.DataPoints->SetLevelF(i, lowest);
  trace.FixedParameters->NAV = steps > 0 ? static_cast<int32_t>(static_cast<int64_t>(total) * step / steps) : total;
  auto* zrv = trace.ZRVParameters.get();
  if (zrv != nullptr) {
    if (zrv->Modes.empty())
      zrv->Modes.resize(1);
    zrv->Modes[0].AVMM = steps > 0 ? total / steps : total;
  }
  trace.ComputeLevelRange();
}
#endif

}  // namespace

class TLogFile;

extern "C" {

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID)
{
  if (reason != DLL_PROCESS_ATTACH)
    return TRUE;
  char path[MAX_PATH] = {};
  GetModuleFileNameA(module, path, MAX_PATH);
  std::string description = path;
  const size_t dot = description.rfind('.');
  if (dot != std::string::npos)
    description.resize(dot);
  // fdll_bare reads the same description as fdll_sim.
  const size_t slash = description.find_last_of("\\/");
  State().description = description.substr(0, slash + 1) + "fdll_sim.ini";
  return TRUE;
}

// The type the host calls it through, though the log goes unused.
__declspec(dllexport) void _DllInit(TLogFile*) {}

__declspec(dllexport) int _ServiceFunction(int code, void* in, void* out)
{
  Module& m = State();
  const Switches s = ReadSwitches();
  if (s.refused.count(code) != 0 || out == nullptr)
    return 0;
  std::lock_guard<std::mutex> hold(m.lock);
  switch (code) {
  case MeasService::ModuleName:
    m.name = s.name;
    *static_cast<TString**>(out) = &m.name;
    return 1;
  case MeasService::ModuleValue:
    *static_cast<void**>(out) = &m.service2;
    return 1;
  case MeasService::UnitDescription:
    if (s.noUnit)
      return 0;
    if (m.unit == nullptr)
      m.unit = ReadUnit();
    if (m.unit == nullptr)
      return 0;
    *static_cast<TUnitOTDR**>(out) = m.unit.get();
    return 1;
  case MeasService::TimeOfAverages: {
    auto* p = static_cast<lumivex::TParametersMF*>(out);
    const int count = in != nullptr ? *static_cast<int*>(in) : 0;
    p->AVR = static_cast<int16_t>(count);
    p->TimeS = static_cast<int16_t>(count * PassSeconds(*p));
    return 1;
  }
  case MeasService::AveragesInTime: {
    auto* p = static_cast<lumivex::TParametersMF*>(out);
    const int seconds = in != nullptr ? *static_cast<int*>(in) : 0;
    const double pass = PassSeconds(*p);
    p->TimeS = static_cast<int16_t>(seconds);
    p->AVR = static_cast<int16_t>(pass > 0 ? seconds / pass : 0);
    return 1;
  }
  case MeasService::OpticalPower: {
    if (in == nullptr)
      return 0;
    const int mode = *static_cast<int*>(out);
    if (mode == 0)
      return 1;  // the probe: power can be read
    m.lock.unlock();
    Sleep(static_cast<DWORD>(s.pace > 0 ? s.pace : 0));
    m.lock.lock();
    const double dbm = mode == -1 ? s.powerLinear : s.power;
    *static_cast<int*>(in) = static_cast<int>(dbm * 1000.0);
    return 1;
  }
  case MeasService::ModelText: {
    const int codeByte = in != nullptr ? *static_cast<int*>(in) : 0;
    m.parameterText = "[Model]\r\nNomTakt=30\r\n; protocol " + std::to_string(codeByte) + "\r\n";
    *static_cast<const char**>(out) = m.parameterText.c_str();
    return 1;
  }
  case MeasService::IdentityRecord:
    m.record = *static_cast<TZRVDevInfo**>(out);
    return 1;
  default:
    return 0;
  }
}

#ifndef FDLL_BARE
__declspec(dllexport) int _InitDevice(TPort* port, TZRVDevInfo* record)
{
  Module& m = State();
  const Switches s = ReadSwitches();
  std::lock_guard<std::mutex> hold(m.lock);
  m.record = record;
  if (port == nullptr || record == nullptr)
    return 1;
  if (s.initError != 0)
    return s.initError;
  m.unit = ReadUnit();
  return 0;
}

__declspec(dllexport) int _InitMeasure(TMeasTrace* trace, int averaging)
{
  std::lock_guard<std::mutex> hold(State().lock);
  State().averaging = averaging;
  return trace != nullptr ? 0 : 1;
}

// One step of a measurement pass. State 1 starts it, 5 finishes it at once,
// 6 ends it where it stands; 3 reports new data and 7 the end.
__declspec(dllexport) int _MeasStep(TMeasTrace* trace, TRangeView* view, int* state)
{
  if (trace == nullptr || state == nullptr)
    return 1;
  Module& m = State();
  const Switches s = ReadSwitches();
  std::unique_lock<std::mutex> hold(m.lock);
  // A pass starts with state 1, or with 5 when a stop came before its first
  // step: either way it measures with the settings now in force, never
  // finishes the previous pass's trace.
  if ((*state == 1 || *state == 5) && m.step == 0) {
    m.full = AcquireFull(s);
    if (m.full == nullptr)
      return 2;
    trace->Progress.Kind = s.progressKind;
    trace->Progress.Total = s.steps;
    trace->Progress.AnalysisState = s.analysisState;
  }
  if (m.full == nullptr)
    return 2;
  if (*state == 6) {
    m.step = 0;
    *state = 7;
    return 0;
  }
  if (*state == 5) {
    // A normal stop completes the averaging at once: one last update.
    ShowSoFar(*m.full, s.steps, s.steps, *trace);
    m.step = s.steps;
    *state = 3;
    return 0;
  }
  if (m.step >= s.steps) {
    if (s.noData)
      ShowSoFar(*m.full, s.steps, s.steps, *trace);
    m.step = 0;
    *state = 7;
    return 0;
  }
  hold.unlock();
  Sleep(static_cast<DWORD>(s.stepMs > 0 ? s.stepMs : 0));
  hold.lock();
  m.step += 1;
  if (s.stepError != 0 && m.step == s.stepError) {
    m.step = 0;
    return 3;
  }
  // A set-up probe (live view mode -1) shows only its finished trace, as
  // the instrument's own does: one update per probe.
  const bool probe = view != nullptr && view->viewMode == -1;
  if (!s.noData && (!probe || m.step == s.steps)) {
    ShowSoFar(*m.full, m.step, s.steps, *trace);
    *state = 3;
  }
  return 0;
}

// Not called by the desktop; present because the desktop binds it.
__declspec(dllexport) int _MeasFull() { return 1; }

__declspec(dllexport) int _SetCooling(uint8_t flag)
{
  std::lock_guard<std::mutex> hold(State().lock);
  State().coolingFlag = flag;
  return 1;
}
#endif

}  // extern "C"
