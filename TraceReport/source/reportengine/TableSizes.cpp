/*
 * Measures a table and draws its cells. TableData first copies the model's rows; ComputeTableSizes
 * then goes over that grid twice, for the widths and then for the heights, because the height of a
 * wrapped text depends on the final width of its column. Each cell's font is selected before its
 * text is measured or drawn, since the proxy works with the font set last.
 */
#include "TableSizes.h"

#include <algorithm>
#include <limits>

#include "rengine/ReportAssert.h"

namespace rengine {

TableData::TableData(const TableModel& model) : _columnsCount(model.GetColumnsCount())
{
  const unsigned rows = model.GetRowsCount();
  _data.reserve(rows);
  for (unsigned r = 0; r < rows; ++r)
    _data.push_back(model.GetRow(r));
}

// The reference points into this object's own copy and is valid only as long as the TableData
// lives.
const TableCell& TableData::GetCell(size_t row, size_t col) const
{
  RENGINE_ASSERT(row < _data.size());
  RENGINE_ASSERT(col < _data[row].size());
  return _data[row][col];
}

// A table without rows or columns is refused. Each column starts at 15, which also keeps the sum
// that the widths are later divided by above zero.
TableSizes::TableSizes(size_t cols, size_t rows)
{
  // clang-format off
  RENGINE_ASSERT(( cols > 0 ) && ( rows > 0 ));
  // clang-format on
  widths.assign(cols, 15.0);
  heights.assign(rows, 0.0);
  textWidths.assign(cols, std::vector<double>(rows, 0.0));
}

TableSizes ComputeTableSizes(double bandWidth, BackendProxy& proxy, const treport::Stylesheet& stylesheet,
                             const TableData& data)
{
  const size_t cols = data.GetColumnsCount();
  const size_t rows = data.GetRowsCount();
  TableSizes sizes(cols, rows);

  for (size_t col = 0; col < cols; ++col) {
    for (size_t row = 0; row < rows; ++row) {
      const TableCell& cell = data.GetCell(row, col);
      proxy.SetFontIfChanged(stylesheet.GetFont(cell.style));
      const double w = proxy.GetTextWidth(cell.text.c_str());
      // The width is recorded for every cell, but only a wrapped cell widens its column.
      sizes.textWidths[col][row] = w;
      if (cell.wrap)
        sizes.widths[col] = std::max(sizes.widths[col], w);
    }
  }

  // The columns fill the band exactly, wider or narrower than their texts.
  double sum = 0.0;
  for (double w : sizes.widths)
    sum += w;
  // Widths of 15, 45 and 60 add up to 120: a band of 240 doubles them to 30, 90 and 120, and a
  // band of 60 halves them, so a final width can be below 15.
  for (double& w : sizes.widths)
    w *= bandWidth / sum;

  for (size_t row = 0; row < rows; ++row) {
    for (size_t col = 0; col < cols; ++col) {
      const TableCell& cell = data.GetCell(row, col);
      proxy.SetFontIfChanged(stylesheet.GetFont(cell.style));
      const double limit = cell.wrap ? sizes.widths[col] : std::numeric_limits<double>::max();
      // Negative insets count as zero and cannot make a row lower than its text.
      const double h = proxy.GetTextHeight(cell.text.c_str(), limit) + std::max(cell.insets.top, 0.0) +
                       std::max(cell.insets.bottom, 0.0);
      sizes.heights[row] = std::max(sizes.heights[row], h);
    }
  }
  return sizes;
}

void DrawCellBorders(uint32_t borders, BackendProxy& proxy, const Rect& borderRect)
{
  // y0 is the bottom edge and y1 the top one, as the page's vertical axis points up.
  const double x0 = borderRect.x0, y0 = borderRect.y0, x1 = borderRect.x1, y1 = borderRect.y1;
  if (borders & BorderLeft)
    proxy.DrawLine(Point{x0, y1}, Point{x0, y0});
  if (borders & BorderBottom)
    proxy.DrawLine(Point{x0, y0}, Point{x1, y0});
  if (borders & BorderRight)
    proxy.DrawLine(Point{x1, y0}, Point{x1, y1});
  if (borders & BorderTop)
    proxy.DrawLine(Point{x1, y1}, Point{x0, y1});
}

void DrawTableCell(const TableCell& cell, BackendProxy& proxy, const Rect& textRect, const Rect& borderRect,
                   const treport::Stylesheet& stylesheet)
{
  DrawCellBorders(cell.borders, proxy, borderRect);
  proxy.SetFontIfChanged(stylesheet.GetFont(cell.style));
  proxy.DrawText(textRect, cell.text, cell.alignment);
}

}  // namespace rengine
