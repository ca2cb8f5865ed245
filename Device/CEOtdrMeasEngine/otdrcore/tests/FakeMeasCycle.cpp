// The measurement exports of a fake module: each step answers the next
// scripted state and leaves the scripted trace.
#include <cstring>

#include "FakeCycleControl.h"
#include "otdr_unit/TRangeView.h"
#include "otdrcore/ModuleEntries.h"
#include "sor/TSorData.h"

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
FakeCycleBehaviour behaviour;
FakeCycleReport report;
int32_t next = 0;

void Leave(TSorData* trace, int32_t averages, int32_t points)
{
  // 0 points leaves the trace untouched, while a negative count sets the averages and empties the
  // points.
  if (trace == nullptr || points == 0)
    return;
  trace->FixedParameters->NAV = averages;
  trace->DataPoints->FirstGroup()->Points.assign(static_cast<size_t>(points > 0 ? points : 0), 1000);
}
}  // namespace

FAKE_EXPORT void FakeCycleControl(const FakeCycleBehaviour* b, FakeCycleReport* r)
{
  if (b != nullptr) {
    behaviour = *b;
    // A new script restarts the report and the step index together; a call with null behaviour
    // just reads the report.
    report = FakeCycleReport{};
    next = 0;
  }
  if (r != nullptr)
    *r = report;
}

FAKE_EXPORT int32_t MD_InitMeasure(DeviceHandle, TSorData*, int32_t kind)
{
  ++report.initMeasureCalls;
  report.lastKind = kind;
  return behaviour.initMeasureResult;
}

FAKE_EXPORT int32_t MD_MeasStep(DeviceHandle, TSorData* trace, TRangeView* view, int32_t* state)
{
  const int32_t i = report.stepCalls++;
  // The first 64 calls are recorded one by one, before the state word is overwritten; later ones
  // still raise stepCalls and update the view limits.
  if (i < 64) {
    report.wordsSeen[i] = *state;
    report.viewModes[i] = view->viewMode;
    report.viewPoints[i] = view->viewPoints;
  }
  report.viewStart = view->viewStart;
  report.viewEnd = view->viewEnd;
  FakeCycleStep step;
  // stepCount must stay within the 32 entries of steps. Past the script the default step answers
  // state 7 and status 0 and leaves the trace alone.
  if (next < behaviour.stepCount)
    step = behaviour.steps[next++];
  *state = step.state;
  Leave(trace, step.averages, step.points);
  return step.status;
}

FAKE_EXPORT int32_t MD_MeasFull(DeviceHandle, TSorData* trace, int32_t mode, const char* file)
{
  ++report.fullCalls;
  report.fullMode = mode;
  std::strncpy(report.fullFile, file == nullptr ? "" : file, sizeof report.fullFile - 1);
  // The trace is left even when fullStatus reports a failure.
  Leave(trace, 16, 100);
  return behaviour.fullStatus;
}
