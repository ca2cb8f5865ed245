/*
 * Keeps a table's header and body rows in memory and tracks the widest row seen as the column
 * count. Rows of 2, 5 and 3 cells give 5 columns.
 */
#include "rengine/SimpleTableModel.h"

#include <algorithm>

#include "rengine/ReportAssert.h"

namespace rengine {

TableRow SimpleTableModel::GetBodyRow(unsigned rowNum) const
{
  RENGINE_ASSERT(rowNum < _bodyRows.size());
  return _bodyRows[rowNum];
}

void SimpleTableModel::SetHeader(const TableRow& row)
{
  _header = row;
  _hasHeader = true;
  Widen(row);
}

void SimpleTableModel::AddRow(const TableRow& row)
{
  _bodyRows.push_back(row);
  Widen(row);
}

void SimpleTableModel::AddRows(const std::vector<TableRow>& rows)
{
  for (const TableRow& row : rows)
    AddRow(row);
}

void SimpleTableModel::Widen(const TableRow& row)
{
  // The count only grows: replacing a wide header with a narrower one leaves it as it was.
  _columnsCount = std::max(_columnsCount, static_cast<unsigned>(row.size()));
}

}  // namespace rengine
