// A table model that holds its cells.
#pragma once

#include <vector>

#include "rengine/TableModel.h"

namespace rengine {

class SimpleTableModel : public TableModel {
public:
  bool HasHeader() const override { return _hasHeader; }
  TableRow GetHeaderRow() const override { return _header; }
  TableRow GetBodyRow(unsigned rowNum) const override;
  unsigned GetBodyRowsCount() const override { return static_cast<unsigned>(_bodyRows.size()); }
  unsigned GetColumnsCount() const override { return _columnsCount; }

  // Each builder raises the column count to the widest row seen.
  void SetHeader(const TableRow& row);
  void AddRow(const TableRow& row);
  void AddRows(const std::vector<TableRow>& rows);

private:
  void Widen(const TableRow& row);

  std::vector<TableRow> _bodyRows;
  bool _hasHeader = false;
  TableRow _header;
  unsigned _columnsCount = 0;
};

}  // namespace rengine
