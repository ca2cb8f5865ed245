// The simulated desktop measurement module: the entry points and services
// the desktop's instrument link calls, answered from a description file.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "TParametersMF.h"
#include "TUnitOTDR.h"
#include "ZRVDevInfo.h"
#include "link/TPort.h"
#include "utility/TIni.h"
#include "utility/TString.h"

namespace {

// State shared by the entry points. It also owns what the services hand out by address, so the
// name, unit and text outlive the call that returned them.
struct Module {
  std::mutex lock;
  std::string description;  // Windows path of fdll_sim.ini
  TString name;
  int service2 = 2;
  // A pointer obtained from service 3 holds until _InitDevice replaces the unit.
  std::unique_ptr<TUnitOTDR> unit;
  TZRVDevInfo* record = nullptr;
  int coolingFlag = 0;
  int averaging = 0;
  std::string parameterText;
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
  // Takes numbers with any separators between them: in "3, 8" strtol reads 3, fails at the comma,
  // which is skipped, and then reads 8 past the blank.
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
  return s;
}

std::unique_ptr<TUnitOTDR> ReadUnit()
{
  auto unit = std::make_unique<TUnitOTDR>();
  TIni ini(State().description.c_str());
  // The two calls report success differently: Load with 0, ReadFromIni with 1.
  if (ini.Load() != 0 || unit->ReadFromIni(ini, "") != 1)
    return nullptr;
  return unit;
}

// Averaging count and time of one pass: the range's two-way time, its
// sub-acquisitions and the scale.
double PassSeconds(const lumivex::TParametersMF& p)
{
  // Factors that are zero or negative count as 1. An LmaxNs of 100000 with Serial 7 and no scale
  // gives 0.0007 s.
  const int serial = p.Resolution.Serial > 0 ? p.Resolution.Serial : 1;
  return p.LmaxNs * 1e-9 * serial * (p.ScaleAVR > 0 ? p.ScaleAVR : 1);
}

}  // namespace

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
  // C:\sim\fdll_bare.dll becomes C:\sim\fdll_sim.ini. Without a slash, npos + 1 wraps to 0 and the
  // bare file name remains.
  State().description = description.substr(0, slash + 1) + "fdll_sim.ini";
  return TRUE;
}

__declspec(dllexport) void _DllInit(void*) {}

// Returns 1 when the service answered and 0 when it is refused, unknown or has no out pointer.
// What in and out point to depends on the code.
__declspec(dllexport) int _ServiceFunction(int code, void* in, void* out)
{
  Module& m = State();
  const Switches s = ReadSwitches();
  if (s.refused.count(code) != 0 || out == nullptr)
    return 0;
  std::lock_guard<std::mutex> hold(m.lock);
  switch (code) {
  case 1:
    m.name = s.name;
    *static_cast<TString**>(out) = &m.name;
    return 1;
  case 2:
    *static_cast<void**>(out) = &m.service2;
    return 1;
  case 3:
    if (s.noUnit)
      return 0;
    // The unit is read on first demand, so this service also works when _InitDevice has not been
    // called.
    if (m.unit == nullptr)
      m.unit = ReadUnit();
    if (m.unit == nullptr)
      return 0;
    *static_cast<TUnitOTDR**>(out) = m.unit.get();
    return 1;
  // Turns an averaging count into seconds. The structure is input as well as output: the caller
  // must have filled the fields PassSeconds uses.
  case 8: {
    auto* p = static_cast<lumivex::TParametersMF*>(out);
    const int count = in != nullptr ? *static_cast<int*>(in) : 0;
    p->AVR = static_cast<int16_t>(count);
    p->TimeS = static_cast<int16_t>(count * PassSeconds(*p));
    return 1;
  }
  // The reverse of service 8, with fractions dropped: 3 s at 0.0007 s a pass gives 4285 averages.
  case 16: {
    auto* p = static_cast<lumivex::TParametersMF*>(out);
    const int seconds = in != nullptr ? *static_cast<int*>(in) : 0;
    const double pass = PassSeconds(*p);
    p->TimeS = static_cast<int16_t>(seconds);
    p->AVR = static_cast<int16_t>(pass > 0 ? seconds / pass : 0);
    return 1;
  }
  // Here the roles are swapped: out carries the mode and in receives the power in thousandths of a
  // dBm, so -50.0 becomes -50000.
  case 15: {
    if (in == nullptr)
      return 0;
    const int mode = *static_cast<int*>(out);
    if (mode == 0)
      return 1;  // the probe: power can be read
    // The lock is released during the wait so that other calls can proceed, and taken again
    // because the guard unlocks it on return.
    m.lock.unlock();
    Sleep(static_cast<DWORD>(s.pace > 0 ? s.pace : 0));
    m.lock.lock();
    const double dbm = mode == -1 ? s.powerLinear : s.power;
    *static_cast<int*>(in) = static_cast<int>(dbm * 1000.0);
    return 1;
  }
  case 18: {
    const int codeByte = in != nullptr ? *static_cast<int*>(in) : 0;
    m.parameterText = "[Model]\r\nNomTakt=30\r\n; protocol " + std::to_string(codeByte) + "\r\n";
    *static_cast<const char**>(out) = m.parameterText.c_str();
    return 1;
  }
  // Here out is read, not written: it points to the record pointer to keep.
  case 29:
    m.record = *static_cast<TZRVDevInfo**>(out);
    return 1;
  default:
    return 0;
  }
}

#ifndef FDLL_BARE
// Returns 0 for success, unlike _ServiceFunction. The record is stored even when the call then
// fails, and the unit is read afresh so that an edited description takes effect.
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

__declspec(dllexport) int _InitMeasure(void* trace, int averaging)
{
  std::lock_guard<std::mutex> hold(State().lock);
  State().averaging = averaging;
  return trace != nullptr ? 0 : 1;
}

// Not called by the desktop; present because the desktop binds it.
__declspec(dllexport) int _MeasFull() { return 1; }

// Answers 1 for success, where _InitMeasure answers 0.
__declspec(dllexport) int _SetCooling(uint8_t flag)
{
  std::lock_guard<std::mutex> hold(State().lock);
  State().coolingFlag = flag;
  return 1;
}
#endif

}  // extern "C"
