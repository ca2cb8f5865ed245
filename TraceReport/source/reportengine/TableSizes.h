// Sizing and drawing shared by Table and FastTable.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rengine/BackendProxy.h"
#include "rengine/Stylesheet.h"
#include "rengine/TableModel.h"

namespace rengine {

// The model's grid copied at print time: every row has exactly the model's
// column count.
class TableData {
public:
  explicit TableData(const TableModel& model);

  size_t GetRowsCount() const { return _data.size(); }
  size_t GetColumnsCount() const { return _columnsCount; }
  const TableCell& GetCell(size_t row, size_t col) const;

private:
  std::vector<TableRow> _data;
  size_t _columnsCount;
};

struct TableSizes {
  TableSizes(size_t cols, size_t rows);

  std::vector<double> widths;
  std::vector<double> heights;
  // Single-line text width of each cell, by column then row.
  std::vector<std::vector<double>> textWidths;
};

// Column widths from the wrapped cells' texts (at least 15 each), scaled to
// fill the band width; row heights from the tallest cell.
TableSizes ComputeTableSizes(double bandWidth, BackendProxy& proxy, const treport::Stylesheet& stylesheet,
                             const TableData& data);

// The edges of the rectangle that the border bits name.
void DrawCellBorders(uint32_t borders, BackendProxy& proxy, const Rect& borderRect);

// Borders around the border rectangle, then the text in the text rectangle.
void DrawTableCell(const TableCell& cell, BackendProxy& proxy, const Rect& textRect, const Rect& borderRect,
                   const treport::Stylesheet& stylesheet);

}  // namespace rengine
