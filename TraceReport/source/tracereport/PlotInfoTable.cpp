/*
 * Writes the ranges and grid steps of a plot as two rows. The metrics hold the X range, the Y
 * range, the X step and the Y step; X values are converted from km, Y values are printed as dB
 * unchanged.
 */
#include "tracereport/PlotInfoTable.h"

#include "sor/TLenUnit.h"
#include "tracereport/MeasurementParamsTableUtils.h"

namespace treport {

PlotInfoTable::PlotInfoTable(const double (&metrics)[6], TLenUnit& units)
{
  auto f = [&](double km) {
    char buffer[64];
    units.FormatLength(buffer, sizeof buffer, km, false);
    return std::string(buffer);
  };
  const std::string u = units.GetCurrentName();
  AddRow(
      {PlainCell("X: [" + f(metrics[0]) + ", " + f(metrics[1]) + "] " + u + "; " + f(metrics[4]) + " " + u + "/div")});
  AddRow({PlainCell("Y: [" + LevelText(metrics[2]) + ", " + LevelText(metrics[3]) + "] dB; " + LevelText(metrics[5]) +
                    " dB/div")});
}

}  // namespace treport
