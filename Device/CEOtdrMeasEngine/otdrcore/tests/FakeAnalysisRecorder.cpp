// An analysis module that records the request it was given.
#include <cstring>

#include "FakeCycleControl.h"
#include "analysis/TAutoData.h"
#include "analysis/TTH.h"

// C linkage keeps the names unmangled for GetProcAddress, and default visibility exports them.
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
FakeAnalysisRecord record;
}

FAKE_EXPORT void FakeAnalysisReport(FakeAnalysisRecord* out)
{
  if (out != nullptr)
    *out = record;
}

class TLogFile;

FAKE_EXPORT void DllInit(TLogFile*) {}

FAKE_EXPORT int32_t ServiceFunction(uint32_t code, uint32_t*, TAutoData* request)
{
  ++record.calls;
  record.code = static_cast<int32_t>(code);
  const TAutoData* r = request;
  record.trace = r->trace;
  const TTH* th = r->thresholds;
  // Without thresholds just the call count, code and trace are updated; the other fields keep the
  // values of an earlier call.
  if (th == nullptr)
    return 0;
  // Gives 1 when the thresholds start after the request's first byte and less than 1024 bytes on.
  record.thresholdsInRequest = reinterpret_cast<const char*>(th) > reinterpret_cast<const char*>(r) &&
                               reinterpret_cast<const char*>(th) < reinterpret_cast<const char*>(r) + 1024;
  record.THLoss = th->THLoss;
  record.THRef = th->THRef;
  record.THEnd = th->THEnd;
  record.dBkm = th->dBkm;
  record.Event = th->Event;
  record.FixedThresholds = th->FixedThresholds;
  // Copies at most 31 characters, so the last byte stays zero.
  std::strncpy(record.fileName, th->GetFileName().c_str(), sizeof record.fileName - 1);
  record.dTHLoss = r->dth.dTHLoss;
  return 0;
}
