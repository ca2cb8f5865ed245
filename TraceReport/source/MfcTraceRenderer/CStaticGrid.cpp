/*
 * Plots dotted lines pixel by pixel, first the rows and then the columns, from line and dot counts
 * held in the object. The loops over lines start at 1 and stop at the line count, so the outer
 * edges get no line of their own.
 */
#include "CStaticGrid.h"

#include <cmath>

#include "DcStateGuard.h"
#include "Plot.h"

namespace treport {

void CStaticGrid::Draw(const Plot& plot, HDC dc)
{
  DcStateGuard guard(dc);
  const RECT& r = plot.GetTargetRect();
  const float w = static_cast<float>(r.right - r.left);
  const float h = static_cast<float>(r.bottom - r.top);
  // Nine lines make ten divisions, so five dots in each give 50 dots along a line, in both
  // directions.
  const unsigned dots = (_verticalLines + 1) * _dotsPerDivision;
  const float rowStep = h / static_cast<float>(_horizontalLines + 1);
  const float dotStepX = w / static_cast<float>(dots);
  for (unsigned i = 1; i <= _horizontalLines; ++i) {
    // Adding 0.5 before floor rounds to the nearest pixel: a row step of 40.5 puts the first row
    // at 41.
    const int y = static_cast<int>(std::floor(static_cast<float>(i) * rowStep + 0.5f));
    for (unsigned j = 1; j <= dots; ++j) {
      SetPixel(dc, static_cast<int>(std::floor(static_cast<float>(j) * dotStepX + 0.5f)), y, _colour);
    }
  }
  const float columnStep = w / static_cast<float>(_verticalLines + 1);
  const float dotStepY = h / static_cast<float>(dots);
  for (unsigned i = 1; i <= _verticalLines; ++i) {
    const int x = static_cast<int>(std::floor(static_cast<float>(i) * columnStep + 0.5f));
    for (unsigned j = 1; j <= dots; ++j) {
      SetPixel(dc, x, static_cast<int>(std::floor(static_cast<float>(j) * dotStepY + 0.5f)), _colour);
    }
  }
}

}  // namespace treport
