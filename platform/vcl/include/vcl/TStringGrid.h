// A grid that keeps a text (and an object pointer) for every cell and
// draws the text; editing (goEditing) changes the cells.
#pragma once

#include <vector>

#include "vcl/TCustomGrid.h"

namespace vcl {

class TStringGrid : public TCustomGrid {
public:
  explicit TStringGrid(TComponent* AOwner);

  // A cell outside the grid reads empty; writing one throws
  // EInvalidGridOperation.
  UnicodeString Cells(int ACol, int ARow) const;
  void SetCells(int ACol, int ARow, const UnicodeString& Value);
  TObject* Objects(int ACol, int ARow) const;
  void SetObjects(int ACol, int ARow, TObject* Value);

protected:
  // The cell's text at (Left + 2, Top + 2) in the cell, then OnDrawCell.
  void DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) override;
  UnicodeString GetEditText(int ACol, int ARow) override;
  void SetEditText(int ACol, int ARow, const UnicodeString& Value) override;
  void SizeChanged(int OldColCount, int OldRowCount) override;

private:
  struct Cell {
    UnicodeString text;
    TObject* object = nullptr;
  };
  Cell* At(int ACol, int ARow);
  const Cell* At(int ACol, int ARow) const;

  // Row by row, ColCount() cells each.
  std::vector<Cell> cells_;
  int cols_ = 0;
};

}  // namespace vcl
