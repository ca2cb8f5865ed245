/*
 * Draws a table model row by row from the top down. The model is copied and all its rows and
 * columns are measured before anything is drawn, so the column widths are the same on every page
 * and each row's height is known when the page break is decided. The position below the last row
 * goes back through the result, so that a caller can place the next item there.
 */
#include "rengine/Table.h"

#include <limits>

#include "TableSizes.h"
#include "rengine/ReportAssert.h"

namespace rengine {

Table::Table(TableModelPtr model) : _model(std::move(model)) { RENGINE_ASSERT(_model.get()); }

void Table::Print(PrintResult& result, BackendProxy& proxy, const PrintArea& area, const PageContext& context)
{
  const TableData data(*_model);
  const double bandWidth = area.right - area.left;
  const TableSizes sizes = ComputeTableSizes(bandWidth, proxy, context.stylesheet, data);
  const std::vector<double>& heights = sizes.heights;
  const std::vector<double>& widths = sizes.widths;

  double y = area.start.y;
  for (size_t rowNum = 0; rowNum < data.GetRowsCount(); ++rowNum) {
    RENGINE_ASSERT(rowNum < heights.size());
    const double h = heights[rowNum];
    // Rows move whole; a row taller than a page runs past the bottom limit.
    BreakPageIfNeeded(proxy, context, h, y);
    double x = area.left;
    for (size_t colNum = 0; colNum < data.GetColumnsCount(); ++colNum) {
      RENGINE_ASSERT(colNum < widths.size());
      const TableCell& cell = data.GetCell(rowNum, colNum);
      const Rect cellRect{x, y - h, x + widths[colNum], y};
      Rect textRect = cellRect;
      // Text that does not wrap gets practically no right limit, while its borders keep to the
      // column.
      if (!cell.wrap)
        textRect.x1 = x + std::numeric_limits<double>::max();
      DrawTableCell(cell, proxy, textRect, cellRect, context.stylesheet);
      x += widths[colNum];
    }
    y -= h;
  }
  // The page is asked for after the loop, because breaks may have moved the drawing on from the
  // page in area.start.
  const unsigned page = static_cast<unsigned>(proxy.GetActivePage());
  result = PrintResult{area.start, area.left, PagePosition{page, y}, area.right};
}

}  // namespace rengine
