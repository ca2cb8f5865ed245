#include "rengine/FastTable.h"

#include <cmath>
#include <limits>

#include "TableSizes.h"
#include "rengine/ReportAssert.h"

namespace rengine {

namespace {

// Longest padded text of one cell, in characters.
constexpr size_t MaxPaddedCellLength = 511;

// Whether a wrapped cell of the row takes more lines in its column than on
// one line: the row's height was measured so, and drawn as one line such a
// row runs past the band (a header wider than its column: "Отражение, d").
bool WrapsInItsColumns(const TableData& data, const TableSizes& sizes, size_t row, BackendProxy& proxy,
                       const treport::Stylesheet& stylesheet)
{
  for (size_t col = 0; col < data.GetColumnsCount(); ++col) {
    const TableCell& cell = data.GetCell(row, col);
    if (!cell.wrap || sizes.textWidths[col][row] <= sizes.widths[col])
      continue;
    proxy.SetFontIfChanged(stylesheet.GetFont(cell.style));
    const char* text = cell.text.c_str();
    if (proxy.GetTextHeight(text, sizes.widths[col]) > proxy.GetTextHeight(text, std::numeric_limits<double>::max()))
      return true;
  }
  return false;
}

// Each cell in its own column, wrapped there; the row's borders around the
// whole row as for a row of one line.
void DrawWrappedRow(const TableData& data, const TableSizes& sizes, size_t row, BackendProxy& proxy,
                    const PrintArea& area, double y, const treport::Stylesheet& stylesheet)
{
  const double h = sizes.heights[row];
  DrawCellBorders(data.GetCell(row, 0).borders, proxy, Rect{area.left, y - h, area.right, y});
  double x = area.left;
  for (size_t col = 0; col < data.GetColumnsCount(); ++col) {
    TableCell cell = data.GetCell(row, col);
    cell.borders = 0;
    cell.style = 1;
    Rect textRect{x, y - h, x + sizes.widths[col], y};
    if (!cell.wrap)
      textRect.x1 = std::numeric_limits<double>::max();
    DrawTableCell(cell, proxy, textRect, textRect, stylesheet);
    x += sizes.widths[col];
  }
}

}  // namespace

FastTable::FastTable(TableModelPtr model) : _model(std::move(model)) { RENGINE_ASSERT(_model.get()); }

void FastTable::Print(PrintResult& result, BackendProxy& proxy, const PrintArea& area, const PageContext& context)
{
  const TableData data(*_model);
  const double bandWidth = area.right - area.left;
  const TableSizes sizes = ComputeTableSizes(bandWidth, proxy, context.stylesheet, data);
  const std::vector<double>& heights = sizes.heights;
  const std::vector<double>& widths = sizes.widths;
  // Measured in whatever font the sizing left current.
  const double spaceWidth = proxy.GetTextWidth(" ");
  RENGINE_ASSERT(spaceWidth > 0.0);

  double y = area.start.y;
  for (size_t rowNum = 0; rowNum < data.GetRowsCount(); ++rowNum) {
    RENGINE_ASSERT(rowNum < heights.size());
    const double h = heights[rowNum];
    BreakPageIfNeeded(proxy, context, h, y);
    if (WrapsInItsColumns(data, sizes, rowNum, proxy, context.stylesheet)) {
      DrawWrappedRow(data, sizes, rowNum, proxy, area, y, context.stylesheet);
      y -= h;
      continue;
    }

    std::string line;
    for (size_t colNum = 0; colNum < data.GetColumnsCount(); ++colNum) {
      RENGINE_ASSERT(colNum < widths.size());
      const double gap = widths[colNum] - sizes.textWidths[colNum][rowNum];
      std::string cellText = data.GetCell(rowNum, colNum).text;
      size_t spaces = gap > 0.0 ? static_cast<size_t>(std::floor(gap / spaceWidth)) : 0;
      // A text that fills its column still stands apart from the next one.
      if (spaces == 0 && !cellText.empty() && colNum + 1 < data.GetColumnsCount())
        spaces = 1;
      cellText.append(spaces, ' ');
      // A padded cell is cut at its limit (counted in UTF-8 characters).
      size_t chars = 0, cut = 0;
      for (; cut < cellText.size(); ++cut) {
        if ((static_cast<unsigned char>(cellText[cut]) & 0xC0) != 0x80 && chars++ == MaxPaddedCellLength)
          break;
      }
      cellText.resize(cut);
      line += cellText;
    }

    const TableCell& first = data.GetCell(rowNum, 0);
    TableCell rowCell;
    rowCell.text = line;
    rowCell.alignment = first.alignment;
    rowCell.borders = first.borders;
    rowCell.insets = first.insets;
    rowCell.style = 1;
    rowCell.wrap = true;
    const Rect textRect{area.left, y - h, std::numeric_limits<double>::max(), y};
    const Rect borderRect{area.left, y - h, area.right, y};
    DrawTableCell(rowCell, proxy, textRect, borderRect, context.stylesheet);
    y -= h;
  }
  const unsigned page = static_cast<unsigned>(proxy.GetActivePage());
  result = PrintResult{area.start, area.left, PagePosition{page, y}, area.right};
}

}  // namespace rengine
