// The cells of a table, row by row; the header row, when there is one, is row 0.
#pragma once

#include <memory>

#include "rengine/TableCell.h"

namespace rengine {

class TableModel {
public:
  virtual ~TableModel();

  virtual bool HasHeader() const = 0;
  virtual TableRow GetHeaderRow() const { return {}; }
  virtual TableRow GetBodyRow(unsigned rowNum) const = 0;
  virtual unsigned GetBodyRowsCount() const = 0;
  virtual unsigned GetColumnsCount() const = 0;

  unsigned GetRowsCount() const;
  // Exactly GetColumnsCount() cells: extra ones cut, missing ones default.
  TableRow GetRow(unsigned rowNum) const;
};

using TableModelPtr = std::unique_ptr<TableModel>;

}  // namespace rengine
