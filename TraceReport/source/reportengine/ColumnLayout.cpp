/*
 * Prints its children side by side, each from the same start position, in columns whose widths
 * follow their stretch factors. The result ends at the lowest point a child reached, on whichever
 * page that is.
 */
#include "rengine/ColumnLayout.h"

#include "rengine/ReportAssert.h"

namespace rengine {

void ColumnLayout::Add(PrintablePtr printable, unsigned stretch)
{
  RENGINE_ASSERT(stretch > 0);
  _printables.Add(std::move(printable));
  _stretches.push_back(stretch);
  RENGINE_ASSERT(_stretches.size() == _printables.GetPrintablesNum());
}

void ColumnLayout::Print(PrintResult& result, BackendProxy& proxy, const PrintArea& area, const PageContext& context)
{
  RENGINE_ASSERT(_printables.GetPrintablesNum() > 0);
  RENGINE_ASSERT(_stretches.size() == _printables.GetPrintablesNum());
  const double width = area.right - area.left;
  RENGINE_ASSERT(width > 0.0);

  const size_t n = _printables.GetPrintablesNum();
  double stretchSum = 0.0;
  for (unsigned s : _stretches)
    stretchSum += s;
  // One spacing per column, the last one's on the right edge included.
  const double unit = (width - static_cast<double>(n) * _spacing) / stretchSum;

  // With a width of 200, a spacing of 10 and stretches 1 and 3, unit is (200 - 20) / 4 = 45: the
  // columns span 0 to 45 and 55 to 190, and the last spacing reaches 200.
  double x = area.left;
  PagePosition end = area.start;
  for (size_t i = 0; i < n; ++i) {
    const double columnWidth = _stretches[i] * unit;
    PrintResult child;
    _printables.GetPrintable(i).PrintAt(child, proxy, PrintArea{area.start, x, x + columnWidth}, context);
    end = Lower(end, child.end);
    x = x + columnWidth + _spacing;
  }
  result = PrintResult{area.start, area.left, end, area.right};
}

}  // namespace rengine
