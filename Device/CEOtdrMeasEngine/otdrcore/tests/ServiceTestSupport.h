// The engine set up in this process over fixture files, with the entries of
// a measurement module and an analysis module played by the test: what they
// answer is scripted, what they were asked is recorded.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "analysis/TAutoData.h"
#include "otdrcore/ModuleEntries.h"
#include "otdrcore/OtdrEngine.h"
#include "otdrcore/TInstrument.h"
#include "otdrcore/TMeasParamLists.h"
#include "otdrcore/TModuleManager.h"
#include "sor/TLenUnit.h"
#include "sor/TSorData.h"
#include "utility/TLogFile.h"

namespace service_test {

struct ServiceCall {
  DeviceHandle device;
  int32_t code;
  void* in;
  void* out;
};

struct AnalysisCall {
  int32_t code;
  TSorData* trace;
  TTH* thresholds;
  TSorData* base;
};

// The module and the analysis the engine's entries lead to.
struct ModuleScript {
  std::function<int32_t(int32_t code, void* in, void* out)> service;
  std::function<int32_t(TSorData& trace)> measFull;
  std::function<void(TAutoData& request)> analysis;
  std::vector<ServiceCall> services;
  std::vector<AnalysisCall> analyses;
  int32_t initMeasureCalls = 0;
  int32_t measFullCalls = 0;
};

inline ModuleScript script;

inline int32_t ScriptService(DeviceHandle device, int32_t code, int32_t* in, void* out)
{
  script.services.push_back({device, code, in, out});
  return script.service ? script.service(code, in, out) : 0;
}

inline int32_t ScriptInitMeasure(DeviceHandle, TSorData*, int32_t)
{
  ++script.initMeasureCalls;
  return 0;
}

inline int32_t ScriptMeasFull(DeviceHandle, TSorData* trace, int32_t, const char*)
{
  ++script.measFullCalls;
  return script.measFull ? script.measFull(*trace) : 0;
}

inline int32_t ScriptAnalysis(uint32_t code, uint32_t*, TAutoData* request)
{
  auto& r = *request;
  script.analyses.push_back({static_cast<int32_t>(code), r.trace, r.thresholds, r.base});
  if (script.analysis)
    script.analysis(r);
  return 0;
}

constexpr DeviceHandle kDevice = 77;

class EngineWithScript : public ::testing::Test {
protected:
  // The fixture configuration (two single-mode lasers, the 500-series
  // settings table), the engine set up and the scripted module bound.
  void SetUp() override
  {
    script = ModuleScript{};
    for (const char* name : {"Model.ini", "settings.ini", "lasers.ini", "unit.ini"})
      machine.EtcFixture(name);
    machine.EtcText("otdr_reflect.ini", "[modules]\nauto=\n");
    PrepareFiles();
    log = std::make_unique<TLogFile>("/Hard Disk/Software/reflect/share/log.txt", true, 0);
    EngineSetUp(otdrcore_test::kProgramFolder, log.get(), &lenUnit);
    BindScript();
  }
  void TearDown() override
  {
    EngineTearDown();
    log.reset();
    script = ModuleScript{};
  }
  // Files to put in place before the engine reads them.
  virtual void PrepareFiles() {}

  void BindScript()
  {
    TInstrument& in = Instrument();
    in.MD_ServiceFunction = ScriptService;
    in.MD_InitMeasure = ScriptInitMeasure;
    in.MD_MeasFull = ScriptMeasFull;
    in.Device = kDevice;
    Engine().Modules->AnalysisService = ScriptAnalysis;
    Engine().Connected = 1;
  }
  void UnbindModule()
  {
    TInstrument& in = Instrument();
    in.MD_ServiceFunction = nullptr;
    in.MD_InitMeasure = nullptr;
    in.MD_MeasFull = nullptr;
  }

  TInstrument& Instrument() { return *Engine().Instrument; }
  TMeasParamLists& Services() { return *Engine().Services; }
  TUnitOTDR& Unit() { return *Engine().Instrument->Unit; }
  std::string Param(int32_t p) { return Services().GetParamText(p).Text; }
  std::string Log() const { return machine.LogText(); }
  std::vector<int32_t> ServiceCodes() const
  {
    std::vector<int32_t> codes;
    for (const ServiceCall& c : script.services)
      codes.push_back(c.code);
    return codes;
  }

  otdrcore_test::EngineMachine machine;
  std::unique_ptr<TLogFile> log;
  TLenUnit lenUnit;
};

}  // namespace service_test
