/*
 * Lists acquisition settings as borderless caption and value rows. The whole list is built first,
 * with captions and values from shared helpers, and then copied into the table, leaving out the
 * maker row when no position is set.
 */
#include "tracereport/VerticalMeasurementParamsTable.h"

#include <vector>

#include "rengine/ReportAssert.h"
#include "sor/TSorData.h"
#include "tracereport/MeasurementParamsTableUtils.h"
#include "tracereport/ResourcesLoader.h"

namespace treport {

VerticalMeasurementParamsTable::VerticalMeasurementParamsTable(const TSorData& trace, TLenUnit& units,
                                                               const ResourcesLoader& captions)
{
  RENGINE_ASSERT(trace.FixedParameters);
  auto caption = [&](unsigned id) { return captions.GetString(id) + ":"; };
  const std::string indent = "   ";
  const std::vector<std::pair<std::string, std::string>> rows = {
      {caption(127), GroupIndexText(trace, units)},
      {caption(132), BackscatterCoefficientText(trace, units)},
      {caption(133), RangeText(trace, units)},
      {caption(141), MakerPositionText(trace, units)},
      {caption(128), StartDistanceText(trace, units)},
      {caption(129), EndDistanceText(trace, units)},
      {caption(130), ResolutionText(trace, units)},
      {caption(131), PulseWidthText(trace, units)},
      {caption(IsAveragingByTime(trace) ? 138 : 139), AveragingText(trace, units)},
      {caption(140), " "},
      {indent + caption(136), LossThresholdText(trace, units)},
      {indent + caption(134), ReflectanceThresholdText(trace, units)},
      {indent + caption(135), EndThresholdText(trace, units)},
      {caption(105), EndToEndLossText(trace, units)},
      {captions.GetString(106), OrlText(trace, units)},
  };
  const std::string makerKey = caption(141);
  // The value -1 stands for no maker position.
  const bool noMakerPosition = MakerPositionValue(trace) == -1;
  for (const auto& row : rows) {
    // The row is recognised by its caption, so captions must differ, or another row would vanish
    // too. CaptionsTest checks this for ids from 127 up.
    if (noMakerPosition && row.first == makerKey) {
      continue;
    }
    AddRow({PlainCell(row.first), PlainCell(row.second)});
  }
}

}  // namespace treport
