#include "PointsTable.h"

#include <cstdint>

#include "CsvFile.h"
#include "CsvFormatters.h"
#include "HeaderTable.h"
#include "sor/TSorData.h"

void AddPointRows(CsvFile& table, const TSorData& trace)
{
  table.AddPair("[km]", "[dB]");
  const int32_t n = trace.DataPoints->GetPointsCount();
  const TSorBlockFixedParameters& fixed = *trace.FixedParameters;
  const TSorBlockDataPoints& points = *trace.DataPoints;
  table.Reserve(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    const double d = TraceDistance(trace, fixed.PointToTime(i));
    // Points before the user offset (and distances that are no number).
    if (!(d >= 0.0))
      continue;
    const double level = points.GetLevel(i);
    table.AddPair(DoubleToText(d, "", 5), DoubleToText(level, "", 3));
  }
}
