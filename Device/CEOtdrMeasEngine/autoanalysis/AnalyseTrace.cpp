// The analysis driver: thresholds, measured data, detection, the key-event
// table, the version stamp and the recomputation of every event.
#include <string>

#include "analysis/EventParameters.h"
#include "analysis/EventTable.h"
#include "analysis/LineFitMemo.h"
#include "analysis/TAutoAnalyzer.h"
#include "analysis/TSorFilter.h"
#include "analysis/TraceAccess.h"

namespace {

constexpr char VersionStamp[] = " VA=141103";
constexpr size_t StampLength = sizeof VersionStamp - 1;

void TakeTraceThresholds(TTH& th, const TSorData& trace)
{
  th.THLoss = trace.FixedParameters->LT * 0.001;
  th.THRef = -(trace.FixedParameters->RT * 0.001);
  th.THEnd = trace.FixedParameters->ET * 0.001;
  th.dBkm = trace.ZRVParameters->CT * 0.001;
}

// One stamp per trace: an older one is cut out, the current one appended.
void StampVersion(TSorBlockSupplierParameters& sp)
{
  std::string sr = sp.SR.c_str() != nullptr ? sp.SR.c_str() : "";
  const size_t at = sr.find(" VA");
  if (!sr.empty() && at != std::string::npos)
    sr.erase(at, StampLength);
  sr += VersionStamp;
  sp.SR = sr.c_str();
}

}  // namespace

bool TAutoAnalyzer::AnalyseTrace(TSorData* trace, const TTH* thresholds)
{
  Refusal.clear();
  if (trace == nullptr)
    return false;
  if (const int32_t points = GetPointCount(*trace); points > AnalysisMaxPoints) {
    Refusal = "the trace has " + std::to_string(points) + " points, more than the " +
              std::to_string(AnalysisMaxPoints) + " the analysis takes";
    return false;
  }
  if (thresholds != nullptr) {
    Thresholds = *thresholds;
  } else {
    Thresholds.SetDefaults();
    TakeTraceThresholds(Thresholds, *trace);
  }
  if (trace->ZRVParameters->IsFiltered() && trace->AltDataPoints) {
    TSorFilter filter(trace);
    filter.Analyse(0);
  }
  Trace = trace;
  DetectEvents();
  {
    // The levels are final: the table's lines are fitted once.
    const LineFitMemo lines(*trace);
    FillKeyEvents(true);
    StampVersion(*trace->SupplierParameters);
    RebuildEventLinks(*trace);
    trace->KeyEvents->Renumber();
    CalcAllEvents(*trace, *trace->KeyEvents);
  }
  ShareTailStepLosses();
  DropUnreportedEvents();
  CodeEndOnFinalLoss();
  ReleaseLinearPoints(*trace);
  return true;
}

void TAutoAnalyzer::AnalyseWithTraceThresholds(TSorData* trace)
{
  if (trace == nullptr)
    return;
  TTH local("ThresH.ini");
  TakeTraceThresholds(local, *trace);
  local.FixedThresholds = 1;
  AnalyseTrace(trace, &local);
}
