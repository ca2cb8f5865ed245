/*
 * Presents header and body as one run of rows, with the header, if there is one, as row 0. Under a
 * header, row 3 is therefore body row 2.
 */
#include "rengine/TableModel.h"

#include "rengine/ReportAssert.h"

namespace rengine {

TableModel::~TableModel() = default;

unsigned TableModel::GetRowsCount() const { return GetBodyRowsCount() + (HasHeader() ? 1u : 0u); }

TableRow TableModel::GetRow(unsigned rowNum) const
{
  const unsigned rowsNum = GetRowsCount();
  RENGINE_ASSERT(rowNum < rowsNum);
  TableRow row;
  if (HasHeader())
    row = rowNum == 0 ? GetHeaderRow() : GetBodyRow(rowNum - 1);
  else
    row = GetBodyRow(rowNum);
  // Short rows are filled up with default cells, so callers can index every column.
  row.resize(GetColumnsCount());
  return row;
}

}  // namespace rengine
