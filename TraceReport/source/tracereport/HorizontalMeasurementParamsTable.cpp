/*
 * Lays out three rows of three cells, label and value in one text; the last cell of the first row
 * is empty to keep the grid.
 */
#include "tracereport/HorizontalMeasurementParamsTable.h"

#include "rengine/ReportAssert.h"
#include "sor/TSorData.h"
#include "tracereport/MeasurementParamsTableUtils.h"

namespace treport {

HorizontalMeasurementParamsTable::HorizontalMeasurementParamsTable(const TSorData& trace, TLenUnit& units)
{
  RENGINE_ASSERT(trace.FixedParameters);
  // AveragingText tests the same two mode flags, so label and value agree: a duration after
  // "Time=", a count after "Nav=".
  const std::string averaging = IsAveragingByTime(trace) ? "Time=" : "Nav=";
  AddRow(
      {PlainCell("Lmax=" + RangeText(trace, units)), PlainCell("dL=" + ResolutionText(trace, units)), PlainCell("")});
  AddRow({PlainCell("L1=" + StartDistanceText(trace, units)), PlainCell("TP=" + PulseWidthText(trace, units)),
          PlainCell("n=" + GroupIndexText(trace, units))});
  AddRow({PlainCell("L2=" + EndDistanceText(trace, units)), PlainCell(averaging + AveragingText(trace, units)),
          PlainCell("BC=" + BackscatterCoefficientText(trace, units))});
}

}  // namespace treport
