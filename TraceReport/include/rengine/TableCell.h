// One cell of a table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rengine/PageGeometry.h"

namespace rengine {

// Border bits.
enum : uint32_t {
  BorderLeft = 1,
  BorderBottom = 2,
  BorderRight = 4,
  BorderTop = 8,
  BorderAll = 15,
};

struct TableCell {
  TableCell() = default;
  TableCell(std::string cellText) : text(std::move(cellText)) {}

  std::string text;
  Alignment alignment;
  // Only bottom and top count: they add to the text height (negatives as 0).
  Margins insets;
  int style = 1;
  uint32_t borders = BorderAll;
  // Wrapped cells size their column and wrap inside it; the others neither
  // widen the column nor wrap, and may run past the cell's right edge.
  bool wrap = true;
};

using TableRow = std::vector<TableCell>;

}  // namespace rengine
