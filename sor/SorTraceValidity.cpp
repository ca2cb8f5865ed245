#include "sor/SorTraceValidity.h"

#include <cmath>
#include <cstdint>

#include "sor/TSorData.h"

std::string WhyTraceIsUnusable(const TSorData& trace)
{
  const int32_t held = trace.DataPoints ? trace.DataPoints->GetPointsCount() : 0;
  if (held <= 0)
    return "the trace holds no data points";
  // Without a group index every distance is infinite.
  const double groupIndex = trace.FixedParameters->GetGroupIndex();
  if (!(groupIndex > 0) || !std::isfinite(groupIndex))
    return "the trace has no group index, distances cannot be computed";
  // The declared count sets the time axis: points declared but not held
  // stretch it over data that is not there.
  int64_t declared = 0;
  for (const int32_t n : trace.FixedParameters->NPPW) {
    if (n < 0)
      return "the trace declares a negative number of points";
    declared += n;
  }
  if (declared > held)
    return "the trace declares " + std::to_string(declared) + " points but holds " + std::to_string(held);
  return {};
}
