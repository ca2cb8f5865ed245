#include "PointsTable.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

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
  // "12.34567" and "-12.345": about eight bytes a cell.
  table.Reserve(static_cast<size_t>(n), 8);
  char distanceText[FixedTextRoom];
  char levelText[FixedTextRoom];
  for (int32_t i = 0; i < n;) {
    // The points of one group take their times from one run.
    const TSorBlockFixedParameters::PointTimeRun run = fixed.RunOfPoint(i);
    const int32_t end = static_cast<int32_t>(std::min<int64_t>(run.end, n));
    for (; i < end; ++i) {
      const double d = TraceDistance(trace, run.TimeOf(i));
      // Points before the user offset (and distances that are no number).
      if (!(d >= 0.0))
        continue;
      const double level = points.GetLevel(i);
      table.AddPair(std::string_view(distanceText, FixedText(d, 5, distanceText)),
                    std::string_view(levelText, FixedText(level, 3, levelText)));
    }
  }
}
