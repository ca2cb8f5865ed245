/*
 * Keeps a text and an object pointer for each grid cell in one row-major vector, cells_, whose row
 * width is held in cols_. Lookups go through At, which answers coordinates outside the grid with
 * null; readers turn that into an empty value and setters into an exception. SizeChanged lays the
 * vector out anew when the dimensions change, and drawing and editing work on the same texts.
 */
#include "vcl/TStringGrid.h"

namespace vcl {

TStringGrid::TStringGrid(TComponent* AOwner) : TCustomGrid(AOwner)
{
  cols_ = ColCount();
  cells_.resize(static_cast<size_t>(ColCount()) * RowCount());
}

TStringGrid::Cell* TStringGrid::At(int ACol, int ARow)
{
  if (ACol < 0 || ACol >= ColCount() || ARow < 0 || ARow >= RowCount())
    return nullptr;
  // With 5 columns, column 2 of row 3 is element 3 * 5 + 2 = 17.
  return &cells_[static_cast<size_t>(ARow) * cols_ + ACol];
}

const TStringGrid::Cell* TStringGrid::At(int ACol, int ARow) const
{
  return const_cast<TStringGrid*>(this)->At(ACol, ARow);
}

UnicodeString TStringGrid::Cells(int ACol, int ARow) const
{
  const Cell* c = At(ACol, ARow);
  return c ? c->text : UnicodeString();
}

void TStringGrid::SetCells(int ACol, int ARow, const UnicodeString& Value)
{
  Cell* c = At(ACol, ARow);
  if (!c)
    throw EInvalidGridOperation(u"Grid index out of range");
  if (c->text == Value)
    return;
  c->text = Value;
  InvalidateCell(ACol, ARow);
}

TObject* TStringGrid::Objects(int ACol, int ARow) const
{
  const Cell* c = At(ACol, ARow);
  return c ? c->object : nullptr;
}

void TStringGrid::SetObjects(int ACol, int ARow, TObject* Value)
{
  Cell* c = At(ACol, ARow);
  if (!c)
    throw EInvalidGridOperation(u"Grid index out of range");
  c->object = Value;
}

void TStringGrid::SizeChanged(int OldColCount, int OldRowCount)
{
  // The cells that stay inside keep their texts.
  std::vector<Cell> next(static_cast<size_t>(ColCount()) * RowCount());
  // Cells are moved one by one because a new width shifts every later row: from 5 columns to 4,
  // the start of row 1 goes from element 5 to element 4.
  const int keepCols = std::min(OldColCount, ColCount());
  const int keepRows = std::min(OldRowCount, RowCount());
  for (int r = 0; r < keepRows; ++r)
    for (int c = 0; c < keepCols; ++c)
      next[static_cast<size_t>(r) * ColCount() + c] = std::move(cells_[static_cast<size_t>(r) * cols_ + c]);
  cells_ = std::move(next);
  // Set after the loop, which still needs the old width to find the source cells.
  cols_ = ColCount();
}

void TStringGrid::DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState)
{
  if (DefaultDrawing) {
    UnicodeString text = Cells(ACol, ARow);
    if (!text.IsEmpty())
      Canvas()->TextRect(ARect, ARect.Left + 2, ARect.Top + 2, text);
  }
  TCustomGrid::DrawCell(ACol, ARow, ARect, AState);
}

UnicodeString TStringGrid::GetEditText(int ACol, int ARow)
{
  UnicodeString value = Cells(ACol, ARow);
  if (OnGetEditText)
    OnGetEditText(this, ACol, ARow, value);
  return value;
}

void TStringGrid::SetEditText(int ACol, int ARow, const UnicodeString& Value)
{
  // A cell outside the grid is skipped here, where SetCells would throw.
  if (At(ACol, ARow))
    SetCells(ACol, ARow, Value);
  TCustomGrid::SetEditText(ACol, ARow, Value);
}

}  // namespace vcl
