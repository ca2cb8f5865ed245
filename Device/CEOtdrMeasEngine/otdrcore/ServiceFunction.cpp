/*
 * Answers numbered service calls. EngineServiceFunction looks for a code among the local handlers
 * first, then among the codes passed on to the measurement module. The in and out pointers are
 * untyped and each handler decides what they mean: in usually points to an int32_t, while out
 * often points to another pointer, to a trace, a request or a text. Handlers share state in the
 * engine, so order can matter: KeepReference has to come before CompareWithReference, for example.
 */
#include "otdrcore/ServiceFunction.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "analysis/TAutoData.h"
#include "otdr_unit/TUnitOTDR.h"
#include "otdr_unit/TruncToInt.h"
#include "otdrcore/AutoSetup.h"
#include "otdrcore/OtdrEngine.h"
#include "otdrcore/TInstrument.h"
#include "otdrcore/TMeasParamLists.h"
#include "otdrcore/TModuleManager.h"
#include "sor/TSorData.h"

namespace {

using ServiceHandler = int32_t (*)(void* in, void* out);

constexpr const char* kPresetSection = "XMxxxx";

// Analysis codes the services ask for.
constexpr int32_t kAnalyse = 1;
constexpr int32_t kCompareWithBase = 2;

// Module service codes reached directly.
constexpr int32_t kModuleUnit = 3;
constexpr int32_t kModuleUnitOffsetOnce = 19;
constexpr int32_t kModuleLengthDetection = 30;

// Maker block flags of a trace.
constexpr uint16_t kFastTrace = 0x0001;
constexpr uint16_t kAveragedByTime = 0x8000;

// Parameter numbers of the fallback settings, as SetParam takes them.
constexpr int32_t kLaser = 1 - 1;
constexpr int32_t kResolution = 5 - 1;
constexpr int32_t kTimeChoice = 8 - 1;
constexpr int32_t kTimeMode = 9 - 1;
constexpr int32_t kRangeNearest = 72 - 1;
constexpr int32_t kPulseNearest = 73 - 1;
constexpr int32_t kAveragesNearest = 74 - 1;

// Null after a tear-down, so handlers test the pointer before using it.
TInstrument* Instrument() { return Engine().Instrument.get(); }
TMeasParamLists* Services() { return Engine().Services.get(); }

// The text stays valid until the next service that answers with text.
void TextAnswer(void* out, const char* text)
{
  OtdrEngine& e = Engine();
  // Kept in the engine so that the pointer given out stays valid after this call returns.
  e.TextResult = TString(text);
  if (out != nullptr)
    *static_cast<const char**>(out) = e.TextResult.c_str();
}

// A missing instrument or unbound entry answers 0, just as an unknown service code does, so the
// caller cannot tell these apart.
int32_t Forward(int32_t moduleCode, void* in, void* out)
{
  TInstrument* instrument = Instrument();
  if (instrument == nullptr || instrument->MD_ServiceFunction == nullptr)
    return 0;
  return instrument->MD_ServiceFunction(instrument->Device, moduleCode, static_cast<int32_t*>(in), out);
}

// out is the address of a trace pointer, not the trace itself; a null at either level comes back
// as null.
TSorData* GivenTrace(void* out) { return out != nullptr ? *static_cast<TSorData**>(out) : nullptr; }

// A trace slot of the engine, created when missing; false when it cannot be.
bool Ensure(std::unique_ptr<TSorData>& trace)
{
  if (trace)
    return true;
  try {
    trace = std::make_unique<TSorData>();
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// The given trace is assigned to the engine's comparison trace, analysed there against the
// reference, and assigned back, so the caller finds the result in its own object. Without a trace
// the answer is 0, and only a missing reference has a code of its own.
int32_t CompareWithReference(void*, void* out)
{
  OtdrEngine& e = Engine();
  if (!e.Reference)
    return kServiceNoReference;
  TSorData* given = GivenTrace(out);
  if (given == nullptr || !Ensure(e.Comparison))
    return 0;
  e.Comparison->Assign(given);
  TAutoData& request = e.AnalysisRequest;
  // The request lives in the engine between calls, so the pointers of an earlier comparison are
  // replaced before it is used.
  request.trace = e.Comparison.get();
  request.thresholds = nullptr;
  request.base = e.Reference.get();
  if (e.Modules)
    e.Modules->RunAnalysis(kCompareWithBase, &request);
  given->Assign(e.Comparison.get());
  return 0;
}

// Answers in two ways: the text goes through out and the number is the return value. The parameter
// number is passed on as given, whereas SetParam subtracts 1.
int32_t ParamText(void* in, void* out)
{
  TMeasParamLists* services = Services();
  if (services == nullptr || in == nullptr)
    return -1;
  const TMeasParamLists::ParamText t = services->GetParamText(*static_cast<int32_t*>(in));
  TextAnswer(out, t.Text.c_str());
  return t.Number;
}

int32_t KeepReference(void*, void* out)
{
  OtdrEngine& e = Engine();
  TSorData* given = GivenTrace(out);
  // With no trace given, an earlier reference stays in place and the answer is still 0.
  if (given != nullptr && Ensure(e.Reference))
    e.Reference->Assign(given);
  return 0;
}

int32_t SetParam(void* in, void* out)
{
  TMeasParamLists* services = Services();
  if (services == nullptr || in == nullptr || out == nullptr)
    return 0;
  const int32_t p = *static_cast<int32_t*>(in);
  // Callers count from 1 and the lists from 0, so 5 is passed on as 4. Numbers outside 1 to 99 are
  // ignored without an error.
  if (p >= 1 && p <= 99)
    services->SetParam(p - 1, *static_cast<int32_t*>(out));
  return 0;
}

int32_t GiveReference(void*, void* out)
{
  if (out != nullptr)
    *static_cast<TSorData**>(out) = Engine().Reference.get();
  return 0;
}

bool UnitHasWavelength(uint16_t nw)
{
  const TInstrument* instrument = Instrument();
  const TUnitOTDR* unit = instrument != nullptr ? instrument->Unit.get() : nullptr;
  // The unit is tested in the loop condition, so without one the loop never runs and the answer is
  // false.
  for (int32_t i = 0; unit != nullptr && i < unit->LaserTableSize(); ++i)
    if (unit->Laser(i)->NW == nw)
      return true;
  return false;
}

// A trace averaged by count whose maker block has no averaging divisor
// holds no count to take: refused before any setting changes.
bool AveragesUnreadable(const TSorData& trace)
{
  // False means only that this check has no objection; a trace with missing blocks goes on to the
  // lists' own TakeFromTrace.
  if (!trace.ZRVParameters || !trace.FixedParameters || !trace.GeneralParameters)
    return false;
  const uint16_t flags = trace.ZRVParameters->Flags;
  // The divisor matters only for averaging by count, so either flag ends the check. Flags of
  // 0x8000 pass even when NASF is 0.
  if ((flags & kFastTrace) != 0 || (flags & kAveragedByTime) != 0)
    return false;
  if (!UnitHasWavelength(static_cast<uint16_t>(trace.GeneralParameters->NW)))
    return false;
  // A nonzero override stands in for the divisor, so both must be 0 for a refusal.
  return trace.AveragingOverride == 0 && trace.ZRVParameters->NASF == 0;
}

int32_t TakeFromTrace(void*, void* out)
{
  TMeasParamLists* services = Services();
  const TSorData* given = GivenTrace(out);
  if (services == nullptr || given == nullptr || AveragesUnreadable(*given))
    return kServiceTraceUnreadable;
  return services->TakeFromTrace(*given);
}

// out points to a pointer to the caller's request. A missing request or module manager is skipped
// silently, with 0 as the answer in either case.
int32_t RunAnalysisOn(int32_t code, void* out)
{
  OtdrEngine& e = Engine();
  TAutoData* request = out != nullptr ? *static_cast<TAutoData**>(out) : nullptr;
  if (request != nullptr && e.Modules)
    e.Modules->RunAnalysis(code, request);
  return 0;
}

int32_t Analyse(void* in, void* out)
{
  if (in == nullptr)
    return 0;
  return RunAnalysisOn(*static_cast<int32_t*>(in), out);
}

int32_t AnalyseTrace(void*, void* out) { return RunAnalysisOn(kAnalyse, out); }

int32_t IdentificationText(void*, void* out)
{
  // This is the line EngineInitOTDR wrote for the device it found; a tear-down empties it.
  TextAnswer(out, Engine().TextBuffer);
  return 0;
}

int32_t WriteModuleFile(void* in, void*)
{
  TMeasParamLists* services = Services();
  if (services != nullptr && in != nullptr)
    services->WriteModuleFile(*static_cast<int32_t*>(in));
  return 0;
}

int32_t LoadModelPreset(void*, void*)
{
  if (TMeasParamLists* services = Services())
    services->LoadPresetFromModelFile();
  return 0;
}

int32_t UnitScale(void* in, void*)
{
  const TInstrument* instrument = Instrument();
  // The result goes back through in, not out: an SC of 1.25 is stored as 125.
  if (in != nullptr && instrument != nullptr && instrument->Unit)
    *static_cast<int32_t*>(in) = TruncToInt(instrument->Unit->SC * 100.0);
  return 0;
}

int32_t UnitOffsetOnce(void*, void*)
{
  // The module takes its argument by address, so the 1 needs a variable. The module's answer is
  // dropped.
  int32_t on = 1;
  Forward(kModuleUnitOffsetOnce, &on, nullptr);
  return 0;
}

// Here out is input: two doubles, start and then end. A zero in *in switches the window off
// although both values are still stored. EngineMeasPrepare also switches it off, so this call has
// to follow the preparation.
int32_t ViewWindow(void* in, void* out)
{
  if (in == nullptr || out == nullptr)
    return 0;
  OtdrEngine& e = Engine();
  const double* window = static_cast<const double*>(out);
  e.ViewSet = *static_cast<int32_t*>(in) != 0;
  e.ViewStart = window[0];
  e.ViewEnd = window[1];
  return 0;
}

// Settings for a fibre of unknown length, for every laser.
void WriteFallbackSettings(TMeasParamLists& services, const TUnitOTDR& unit, bool byTime)
{
  for (int32_t i = 0; i < unit.LaserTableSize(); ++i) {
    // The laser is chosen first, so that the settings after it are meant for laser i; the module
    // file is then written once per laser.
    services.SetParam(kLaser, i);
    services.SetParam(kRangeNearest, 10);
    services.SetParam(kPulseNearest, 10);
    if (byTime) {
      services.SetParam(kTimeMode, 1);
      services.SetParam(kTimeChoice, 0);
    } else {
      services.SetParam(kTimeMode, 0);
      services.SetParam(kAveragesNearest, 2);
    }
    services.SetParam(kResolution, 0);
    services.WriteModuleFile(0);
  }
}

int32_t AutoSetup(void* in, void*)
{
  OtdrEngine& e = Engine();
  if (in == nullptr)
    return 0;
  // RunAutoSetup takes no arguments, so the option is stored before the call. It is used again
  // below, where 0 selects averaging by time for the fallback.
  e.AutoSetupOption = *static_cast<int32_t*>(in);
  const int32_t r = RunAutoSetup();
  // A nonzero answer is passed straight to the caller; only 0 leads to the fallback settings.
  if (r != 0)
    return r;
  TMeasParamLists* services = Services();
  const TInstrument* instrument = Instrument();
  if (services != nullptr && instrument != nullptr && instrument->Unit)
    WriteFallbackSettings(*services, *instrument->Unit, e.AutoSetupOption == 0);
  return 0;
}

const char* GivenPath(void* out) { return out != nullptr ? *static_cast<const char**>(out) : nullptr; }

int32_t StorePreset(void*, void* out)
{
  TMeasParamLists* services = Services();
  const TInstrument* instrument = Instrument();
  const char* path = GivenPath(out);
  // The unit is required because its ID goes into the saved file.
  if (services != nullptr && instrument != nullptr && instrument->Unit && path != nullptr)
    services->Settings->SaveLaserFile(path, instrument->Unit->ID.c_str(), kPresetSection);
  return 0;
}

int32_t LoadPreset(void*, void* out)
{
  TMeasParamLists* services = Services();
  const char* path = GivenPath(out);
  if (services == nullptr || path == nullptr)
    return 0;
  return services->LoadPresetFile(path);
}

int32_t LaserText(void* in, void* out)
{
  const TMeasParamLists* services = Services();
  if (services == nullptr || in == nullptr || out == nullptr)
    return 0;
  // out works both ways: it brings in the laser index as text and takes away the answer, so the
  // index must be read before TextAnswer overwrites the pointer. "2" selects laser 2, while null
  // or "abc" selects 0.
  const char* index = *static_cast<const char**>(out);
  int32_t laser = 0;
  if (index == nullptr || std::sscanf(index, "%d", &laser) != 1)
    laser = 0;
  TextAnswer(out, services->GetLaserText(*static_cast<int32_t*>(in), laser).c_str());
  return 0;
}

// (NW, PLC) of every light source, in a new array the caller frees.
int32_t LightSources(void* in, void* out)
{
  const TInstrument* instrument = Instrument();
  if (in == nullptr || out == nullptr || instrument == nullptr || !instrument->Unit)
    return 0;
  const TUnitOTDR& unit = *instrument->Unit;
  const size_t count = unit.Sources.size();
  // Two sources take four values, and *in then receives 2, the number of pairs. The array comes
  // from new[], so it has to be freed with delete[], even when the count is 0.
  uint16_t* pairs = new uint16_t[2 * count];
  for (size_t i = 0; i < count; ++i) {
    pairs[2 * i] = unit.Sources[i].NW;
    pairs[2 * i + 1] = unit.Sources[i].PLC;
  }
  *static_cast<int32_t*>(in) = static_cast<int32_t>(count);
  *static_cast<uint16_t**>(out) = pairs;
  return 1;
}

// Length detection, then the active laser's two result words of the
// module's description, bit for bit.
int32_t LengthDetectionWords(void* in, void* out)
{
  // Only an answer of exactly 1 goes on, and *in must also be nonzero after the call.
  if (Forward(kModuleLengthDetection, in, out) != 1)
    return 0;
  if (in == nullptr || *static_cast<int32_t*>(in) == 0)
    return 0;
  TInstrument* instrument = Instrument();
  if (instrument == nullptr || instrument->MD_ServiceFunction == nullptr)
    return 0;
  TUnitOTDR* unit = nullptr;
  // The unit is asked from the module after the detection has run, not taken from
  // instrument->Unit. in serves again as the argument, so the module may change its value once
  // more.
  if (instrument->MD_ServiceFunction(instrument->Device, kModuleUnit, static_cast<int32_t*>(in), &unit) == 0 ||
      unit == nullptr)
    return 0;
  const TLaserRecord* laser = unit->Laser(unit->ActiveLaser);
  // The caller must supply a pointer to room for two 32-bit words.
  uint32_t* words = out != nullptr ? *static_cast<uint32_t**>(out) : nullptr;
  if (laser == nullptr || words == nullptr)
    return 0;
  // memcpy moves the bits without a numeric conversion, so the caller has to reinterpret each
  // word.
  std::memcpy(&words[0], &laser->MeasuredBackscatter, sizeof words[0]);
  std::memcpy(&words[1], &laser->MeasuredStartLoss, sizeof words[1]);
  return 1;
}

// Adding a local service takes a handler with this signature and one row in the table.
struct ServiceRow {
  int32_t code;
  ServiceHandler handler;
};
constexpr ServiceRow kServices[] = {
    {701, CompareWithReference}, {702, ParamText},       {704, KeepReference}, {705, SetParam},
    {707, GiveReference},        {708, TakeFromTrace},   {714, Analyse},       {715, IdentificationText},
    {716, WriteModuleFile},      {718, LoadModelPreset}, {719, UnitScale},     {720, UnitOffsetOnce},
    {721, AnalyseTrace},         {722, ViewWindow},      {723, AutoSetup},     {724, StorePreset},
    {725, LoadPreset},           {739, LaserText},       {743, LightSources},  {749, LengthDetectionWords},
};

// Codes answered by the measurement module's own service.
struct ForwardRow {
  int32_t code;
  int32_t moduleCode;
};
// Code 747 and service 749 both reach module code 30, but 749 also copies the two result words.
constexpr ForwardRow kForwards[] = {
    {726, 15},  // level readings
    {741, 24},  // optical switch
    {742, 17},  // alternate settings
    {745, 27},  // length detection, mode 0
    {746, 28},  // set the detected length
    {747, 30},  // length detection, mode 1
    {748, 3},   // the module's unit description
};

}  // namespace

int32_t EngineServiceFunction(int32_t code, void* in, void* out)
{
  // Local handlers are searched first, so a code listed in both tables would never reach the
  // module.
  for (const ServiceRow& row : kServices)
    if (row.code == code)
      return row.handler(in, out);
  for (const ForwardRow& row : kForwards)
    if (row.code == code)
      return Forward(row.moduleCode, in, out);
  return 0;
}
