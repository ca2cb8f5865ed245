/*
 * Writes the distance and the level per grid division as two lines in the top right corner. The
 * values come from the plot's window, so they follow its scale. Each line is measured first and
 * then placed by its width, which aligns both at the right.
 */
#include "UnitsPerDivText.h"

#include <cstdio>

#include "Plot.h"
#include "PlotText.h"
#include "sor/TLenUnit.h"

namespace treport {

std::string UnitsPerDivText::DistanceLine(const Plot& plot) const
{
  char buffer[64];
  units.FormatLength(buffer, sizeof buffer, plot.GetUnitsPerDivision().first, false);
  return std::string(buffer) + " " + units.GetCurrentName() + "/div";
}

std::string UnitsPerDivText::LevelLine(const Plot& plot) const
{
  char buffer[64];
  // Three decimals are fixed, so 2.5 reads 2.500.
  std::snprintf(buffer, sizeof buffer, "%.*lf", 3, static_cast<double>(plot.GetUnitsPerDivision().second));
  return std::string(buffer) + " " + units.GetLevelUnitName() + "/div";
}

void UnitsPerDivText::Draw(const Plot& plot, HDC dc)
{
  const RECT& r = plot.GetTargetRect();
  const std::u16string line1 = WidenAscii(DistanceLine(plot));
  const SIZE s1 = MeasureText(line1.c_str());
  CPlotText first;
  first.SetPosition(r.right - s1.cx - 8, 5);
  first.SetText(line1);
  first.Draw(plot, dc);
  const std::u16string line2 = WidenAscii(LevelLine(plot));
  const SIZE s2 = MeasureText(line2.c_str());
  CPlotText second;
  // The second line starts below the first: a height of 16 puts it at 24, three pixels under the
  // first line's end at 21.
  second.SetPosition(r.right - s2.cx - 8, s1.cy + 8);
  second.SetText(line2);
  second.Draw(plot, dc);
}

}  // namespace treport
