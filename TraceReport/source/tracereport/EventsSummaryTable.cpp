/*
 * Builds two right-aligned rows, end-to-end loss above return loss; both values read 0.000 when
 * the trace has no key events.
 */
#include "tracereport/EventsSummaryTable.h"

#include "sor/TLenUnit.h"
#include "tracereport/MeasurementParamsTableUtils.h"
#include "tracereport/ResourcesLoader.h"

namespace treport {

EventsSummaryTable::EventsSummaryTable(const TSorData& trace, TLenUnit& units, const ResourcesLoader& captions)
{
  AddRow({RightCell(captions.GetString(105) + ": " + EndToEndLossText(trace, units) + " " + units.GetLevelUnitName())});
  AddRow({RightCell(captions.GetString(106) + " " + OrlText(trace, units) + " " + units.GetLevelUnitName())});
}

}  // namespace treport
