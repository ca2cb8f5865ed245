#include "PointsTable.h"

#include <cstdint>

#include "CsvFile.h"
#include "HeaderTable.h"
#include "sor/TSorData.h"

void AddPointRows(CsvFile& table, const TSorData& trace)
{
  table.AddPair("[km]", "[dB]");
  const TSorBlockDataPoints& points = *trace.DataPoints;
  // "12.34567" and "-12.345": about eight bytes a cell.
  table.Reserve(static_cast<size_t>(points.GetPointsCount()), 8);
  ForEachPointDistance(trace, [&](int32_t i, double d) {
    // Points before the user offset (and distances that are no number).
    if (!(d >= 0.0))
      return;
    table.AddFixedPair(d, 5, points.GetLevel(i), 3);
  });
}
