#include "TPassTable.h"

#include <algorithm>

#include "TMeasDeviceRoot.h"
#include "otdr_unit/TParametersMF.h"

TPassTable::TPassTable(int32_t rows, int32_t columns)
    : Rows(std::clamp(rows, 1, kMaxRows)), Columns(std::max(columns, 1))
{
  cells_.resize(static_cast<size_t>(Rows) * static_cast<size_t>(Columns));
}

std::unique_ptr<TPassTable> TPassTable::ForSettings(const TParametersMF& settings)
{
  const TMeasSwitches& o = settings.Switches;
  // The low-power reference (vP) is stored in row 1 like the others, and
  // vM after it needs row 2, so vP counts as a row of its own.
  const int32_t rows = 1 + (o.vG != 0) + (o.vM != 0) + (o.vP != 0);
  // X is a signed 16-bit count; no phases below 1.
  const int32_t columns = static_cast<int16_t>(settings.X);
  return std::make_unique<TPassTable>(rows, columns);
}

std::unique_ptr<TAcqTrace>* TPassTable::Cell(int32_t row, int32_t phase)
{
  if (row < 0 || row >= Rows || phase < 0 || phase >= Columns)
    return nullptr;
  return &cells_[static_cast<size_t>(phase + Columns * row)];
}

TAcqTrace* TPassTable::At(int32_t row, int32_t phase) const
{
  if (row < 0 || row >= Rows || phase < 0 || phase >= Columns)
    return nullptr;
  return cells_[static_cast<size_t>(phase + Columns * row)].get();
}

void TMeasDeviceRoot::PassTableDelete::operator()(TPassTable* table) const { delete table; }
