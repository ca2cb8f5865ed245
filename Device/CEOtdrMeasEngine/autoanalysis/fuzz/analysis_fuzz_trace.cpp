// Fuzz target: a trace read from memory, analysed as the tools analyse it.
// Whatever the file holds, the analysis must end without a crash, a hang or
// undefined behaviour, and leave an event table within its own record.
#include <cstdint>
#include <cstdlib>

#include "analysis/TAutoAnalyzer.h"
#include "analysis/TraceAccess.h"
#include "sor/TSorData.h"
#include "sor/TSorFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size > (1u << 22))
    return 0;
  TSorData trace;
  TSorFile in("m");
  in.LoadBuffer(static_cast<int32_t>(size), data);
  try {
    trace.Read(in);
  } catch (...) {
    return 0;
  }
  if (in.GetStatus() != SorStatusOk || GetPointCount(trace) <= 0)
    return 0;
  const int32_t held = GetPointCount(trace);
  trace.ComputeLevelRange();
  TAutoAnalyzer analyzer;
  analyzer.AnalyseTrace(&trace, nullptr);
  // The analysis works on the points the file holds and keeps them.
  if (analyzer.PointCount != held || GetPointCount(trace) != held)
    std::abort();
  return 0;
}
