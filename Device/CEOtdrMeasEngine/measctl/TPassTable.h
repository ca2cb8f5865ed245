// The acquired traces of one measurement, by gain level (row 0 the main
// acquisition, row 1 the first reference, row 2 the second) and interleave
// phase (column). Every cell owns its trace.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "TAcqTrace.h"

class TParametersMF;

class TPassTable {
public:
  static constexpr int32_t kMaxRows = 3;

  // rows and columns below 1 are taken as 1, rows above kMaxRows as kMaxRows.
  TPassTable(int32_t rows, int32_t columns);
  // The table a measurement with these settings needs: a row for each
  // reference that can be stored, a column for each interleave phase.
  static std::unique_ptr<TPassTable> ForSettings(const TParametersMF& settings);

  // The slot of a cell; null outside the table.
  std::unique_ptr<TAcqTrace>* Cell(int32_t row, int32_t phase);
  // The trace of a cell; null when empty or outside the table.
  TAcqTrace* At(int32_t row, int32_t phase) const;

  int32_t Rows = 1;
  int32_t Columns = 1;
  int32_t Phase = 0;

private:
  std::vector<std::unique_ptr<TAcqTrace>> cells_;
};
