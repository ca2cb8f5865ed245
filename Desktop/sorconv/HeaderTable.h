// The header table of an export: date and acquisition settings as label and
// value rows, and the distance conversion the other tables share.
#pragma once

#include <algorithm>
#include <cstdint>

#include "sor/TSorData.h"

class CsvFile;

// km from the user offset of a time in 100 ps, one way:
// (t - UO) x 299792.5 / (GI x 0.00001) x 1e-10.
double TraceDistance(const TSorData& trace, double time);

// visit(i, TraceDistance of point i's time) for every point of the first
// data group, in order; the points of one pulse-width group take their
// times from one run instead of walking the groups for each.
template <typename Visit>
void ForEachPointDistance(const TSorData& trace, Visit&& visit)
{
  const int32_t n = trace.DataPoints->GetPointsCount();
  const TSorBlockFixedParameters& fixed = *trace.FixedParameters;
  for (int32_t i = 0; i < n;) {
    const TSorBlockFixedParameters::PointTimeRun run = fixed.RunOfPoint(i);
    const int32_t end = static_cast<int32_t>(std::min<int64_t>(run.end, n));
    for (; i < end; ++i)
      visit(i, TraceDistance(trace, run.TimeOf(i)));
  }
}

// Points of the first data group whose distance is not negative (nor NaN).
int32_t CountNonNegativePoints(const TSorData& trace);

void AddHeaderRows(CsvFile& table, const TSorData& trace);
