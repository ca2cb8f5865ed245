/*
 * Draws a scrollable grid of cells and turns keys, mouse and wheel into moves of a current cell,
 * column and row resizing, or in-place editing. Three coordinates carry the state: cur_ (current
 * cell), anchor_ (the other corner of the selection) and topLeft_ (first scrolled cell shown after
 * the fixed ones). Moves by key, click or wheel go through FocusCell, which asks SelectCell,
 * closes the editor, moves cur_ and scrolls through MoveTopLeft. Changes of count or size clamp
 * topLeft_ first, then refresh the scroll bars and repaint, because the bars are computed from
 * topLeft_. Paint and the hit tests walk the same sizes and topLeft_, so they must agree on the
 * layout.
 */
#include "vcl/TCustomGrid.h"

#include <algorithm>

#include "vcl/Format.h"
#include "vcl/TInplaceEdit.h"
#include "vcl/TScreen.h"

namespace vcl {

TCustomGrid::TCustomGrid(TComponent* AOwner) : TCustomControl(AOwner)
{
  SetControlStyle(ControlStyle() << csOpaque << csDoubleClicks >> csSetCaption);
  SetDefaultColor(clWindow);
  // The size vectors must stay as long as the counts, because ColWidths and RowHeights index them
  // for every index below the count.
  colWidths_.assign(static_cast<size_t>(colCount_), defaultColWidth_);
  rowHeights_.assign(static_cast<size_t>(rowCount_), defaultRowHeight_);
  cur_ = anchor_ = topLeft_ = TGridCoord{fixedCols_, fixedRows_};
  SetTabStop(true);
  SetBounds(0, 0, 320, 120);
}

TCustomGrid::~TCustomGrid()
{
  // The editor is a child window of the grid: it goes first.
  editor_.reset();
}

// ---------------------------------------------------------- properties

void TCustomGrid::SetColCount(int Value)
{
  if (Value < 1)
    Value = 1;
  if (Value == colCount_)
    return;
  const int oldCols = colCount_;
  // At least one column stays scrollable: with 2 fixed columns, a new count of 2 leaves 1 fixed,
  // and a count of 1 leaves none. Otherwise the clamp below would get a lower bound above its
  // upper one, which std::clamp does not allow.
  if (Value <= fixedCols_)
    fixedCols_ = Value - 1;
  // The editor closes while cur_ still names the cell it was opened on; the clamping below may
  // move cur_.
  HideEditor();
  colCount_ = Value;
  // Remaining columns keep their widths and added ones get the default. Widths of removed columns
  // are lost, even if the count grows again.
  colWidths_.resize(static_cast<size_t>(Value), defaultColWidth_);
  auto clampX = [&](TGridCoord& c) { c.X = std::clamp(c.X, fixedCols_, colCount_ - 1); };
  clampX(cur_);
  clampX(anchor_);
  clampX(topLeft_);
  // The hook gets the old counts; the new ones are already in the members. It runs before topLeft_
  // is fitted to the client area.
  SizeChanged(oldCols, rowCount_);
  ClampTopLeft();
  UpdateScrollBars();
  Invalidate();
}

void TCustomGrid::SetRowCount(int Value)
{
  if (Value < 1)
    Value = 1;
  if (Value == rowCount_)
    return;
  const int oldRows = rowCount_;
  // Same rule as for columns: one row must remain that is not fixed, or clampY would get an empty
  // range.
  if (Value <= fixedRows_)
    fixedRows_ = Value - 1;
  HideEditor();
  rowCount_ = Value;
  rowHeights_.resize(static_cast<size_t>(Value), defaultRowHeight_);
  auto clampY = [&](TGridCoord& c) { c.Y = std::clamp(c.Y, fixedRows_, rowCount_ - 1); };
  clampY(cur_);
  clampY(anchor_);
  clampY(topLeft_);
  SizeChanged(colCount_, oldRows);
  ClampTopLeft();
  UpdateScrollBars();
  Invalidate();
}

void TCustomGrid::SetFixedCols(int Value)
{
  if (Value < 0)
    throw EInvalidGridOperation(u"Grid index out of range");
  // Unlike SetColCount, which lowers the fixed count quietly, this refuses a value that would
  // leave no scrollable column.
  if (Value >= colCount_)
    throw EInvalidGridOperation(u"Fixed column count must be less than column count");
  if (Value == fixedCols_)
    return;
  HideEditor();
  fixedCols_ = Value;
  // The current cell starts again at the first cell that is not fixed.
  cur_ = anchor_ = topLeft_ = TGridCoord{fixedCols_, fixedRows_};
  ClampTopLeft();
  UpdateScrollBars();
  Invalidate();
}

void TCustomGrid::SetFixedRows(int Value)
{
  if (Value < 0)
    throw EInvalidGridOperation(u"Grid index out of range");
  if (Value >= rowCount_)
    throw EInvalidGridOperation(u"Fixed row count must be less than row count");
  if (Value == fixedRows_)
    return;
  HideEditor();
  fixedRows_ = Value;
  // Both coordinates restart, so changing the fixed rows also takes the current column and the
  // horizontal scroll position back to the start.
  cur_ = anchor_ = topLeft_ = TGridCoord{fixedCols_, fixedRows_};
  ClampTopLeft();
  UpdateScrollBars();
  Invalidate();
}

void TCustomGrid::SetDefaultColWidth(int Value)
{
  if (Value < 0)
    Value = 0;
  defaultColWidth_ = Value;
  // Widths set one by one through SetColWidths are overwritten too.
  std::fill(colWidths_.begin(), colWidths_.end(), Value);
  ClampTopLeft();
  UpdateScrollBars();
  PlaceEditor();
  Invalidate();
}

void TCustomGrid::SetDefaultRowHeight(int Value)
{
  if (Value < 0)
    Value = 0;
  defaultRowHeight_ = Value;
  std::fill(rowHeights_.begin(), rowHeights_.end(), Value);
  ClampTopLeft();
  UpdateScrollBars();
  PlaceEditor();
  Invalidate();
}

int TCustomGrid::ColWidths(int Index) const
{
  // Reading outside the grid gives the default width, while SetColWidths throws for the same
  // index.
  if (Index < 0 || Index >= colCount_)
    return defaultColWidth_;
  return colWidths_[static_cast<size_t>(Index)];
}

void TCustomGrid::SetColWidths(int Index, int Value)
{
  if (Index < 0 || Index >= colCount_)
    throw EInvalidGridOperation(u"Grid index out of range");
  colWidths_[static_cast<size_t>(Index)] = std::max(0, Value);
  // A narrower column may let more columns fit, which lowers the furthest allowed left column. The
  // bars and the editor's place depend on the result, so they follow.
  ClampTopLeft();
  UpdateScrollBars();
  PlaceEditor();
  Invalidate();
}

int TCustomGrid::RowHeights(int Index) const
{
  if (Index < 0 || Index >= rowCount_)
    return defaultRowHeight_;
  return rowHeights_[static_cast<size_t>(Index)];
}

void TCustomGrid::SetRowHeights(int Index, int Value)
{
  if (Index < 0 || Index >= rowCount_)
    throw EInvalidGridOperation(u"Grid index out of range");
  rowHeights_[static_cast<size_t>(Index)] = std::max(0, Value);
  ClampTopLeft();
  UpdateScrollBars();
  PlaceEditor();
  Invalidate();
}

void TCustomGrid::SetGridLineWidth(int Value)
{
  gridLineWidth_ = std::max(0, Value);
  Invalidate();
}

void TCustomGrid::SetOptions(TGridOptions Value)
{
  options_ = Value;
  if (!options_.Contains(goEditing))
    HideEditor();
  // Row selection covers a single row here, so a range left over from before collapses onto the
  // current cell.
  if (options_.Contains(goRowSelect))
    anchor_ = cur_;
  Invalidate();
}

void TCustomGrid::SetFixedColor(TColor Value)
{
  fixedColor_ = Value;
  Invalidate();
}

void TCustomGrid::SetScrollBars(TScrollStyle Value)
{
  if (Value == scrollBars_)
    return;
  scrollBars_ = Value;
  // The bars are window styles that CreateParams sets, so an existing window has to be made again.
  // Without a window, the new value is picked up at creation.
  if (HandleAllocated())
    RecreateWnd();
}

void TCustomGrid::SetBorderStyle(TBorderStyle Value)
{
  if (Value != bsSingle)
    Value = bsNone;
  if (Value == borderStyle_)
    return;
  borderStyle_ = Value;
  if (HandleAllocated())
    RecreateWnd();
}

void TCustomGrid::SetCol(int Value)
{
  if (Value != cur_.X)
    FocusCell(Value, cur_.Y, true);
}

void TCustomGrid::SetRow(int Value)
{
  if (Value != cur_.Y)
    FocusCell(cur_.X, Value, true);
}

TGridRect TCustomGrid::Selection() const
{
  // The anchor may lie on either side of the current cell. With anchor (4,2) and current cell
  // (1,5) the result is Left 1, Right 4, Top 2, Bottom 5.
  TGridRect r;
  r.Left = std::min(anchor_.X, cur_.X);
  r.Right = std::max(anchor_.X, cur_.X);
  r.Top = std::min(anchor_.Y, cur_.Y);
  r.Bottom = std::max(anchor_.Y, cur_.Y);
  if (options_.Contains(goRowSelect)) {
    r.Left = fixedCols_;
    r.Right = colCount_ - 1;
  }
  return r;
}

void TCustomGrid::SetSelection(const TGridRect& Value)
{
  // Both corners are forced into the scrollable cells. The right bottom corner becomes the current
  // cell, and SelectCell is not asked, so OnSelectCell cannot refuse this change.
  auto clampCoord = [&](int x, int y) {
    return TGridCoord{std::clamp(x, fixedCols_, colCount_ - 1), std::clamp(y, fixedRows_, rowCount_ - 1)};
  };
  HideEditor();
  anchor_ = clampCoord(Value.Left, Value.Top);
  cur_ = clampCoord(Value.Right, Value.Bottom);
  ScrollToCurrent();
  Invalidate();
}

// ------------------------------------------------------------ geometry

int TCustomGrid::ColLeft(int ACol)
{
  // Fixed columns are added first, then the columns from topLeft_.X on. With widths of 64, a line
  // of 1, one fixed column and topLeft_.X at 3, column 5 starts at 65 + 65 + 65 = 195.
  int x = 0;
  for (int i = 0; i < fixedCols_ && i < ACol; ++i)
    x += ColWidths(i) + gridLineWidth_;
  if (ACol < fixedCols_)
    return x;
  // A column scrolled out behind the fixed ones has no position. Callers test for -1, so a real
  // left edge must never be negative.
  if (ACol < topLeft_.X)
    return -1;
  for (int i = topLeft_.X; i < ACol; ++i)
    x += ColWidths(i) + gridLineWidth_;
  return x;
}

int TCustomGrid::RowTop(int ARow)
{
  int y = 0;
  for (int i = 0; i < fixedRows_ && i < ARow; ++i)
    y += RowHeights(i) + gridLineWidth_;
  if (ARow < fixedRows_)
    return y;
  // Same signal as in ColLeft: -1 means the row is scrolled out above.
  if (ARow < topLeft_.Y)
    return -1;
  for (int i = topLeft_.Y; i < ARow; ++i)
    y += RowHeights(i) + gridLineWidth_;
  return y;
}

TRect TCustomGrid::CellRect(int ACol, int ARow)
{
  if (ACol < 0 || ACol >= colCount_ || ARow < 0 || ARow >= rowCount_)
    return TRect();
  int x = ColLeft(ACol), y = RowTop(ARow);
  if (x < 0 || y < 0)
    return TRect();
  // A cell that starts inside the client area is returned at full size, even if its far part is
  // cut off. The rectangle leaves out the grid lines.
  TRect client = ClientRect();
  if (x >= client.Right || y >= client.Bottom)
    return TRect();
  return TRect(x, y, x + ColWidths(ACol), y + RowHeights(ARow));
}

void TCustomGrid::MouseToCell(int X, int Y, int& ACol, int& ARow)
{
  TGridCoord c = MouseCoord(X, Y);
  ACol = c.X;
  ARow = c.Y;
}

TGridCoord TCustomGrid::MouseCoord(int X, int Y)
{
  auto find = [this](int pos, int fixed, int first, int count, bool cols) {
    if (pos < 0)
      return -1;
    int at = 0;
    // The line after a cell counts as part of it, so a point on a grid line hits the cell to its
    // left or above.
    auto size = [&](int i) { return (cols ? ColWidths(i) : RowHeights(i)) + gridLineWidth_; };
    for (int i = 0; i < fixed; ++i) {
      if (pos < at + size(i))
        return i;
      at += size(i);
    }
    for (int i = first; i < count; ++i) {
      if (pos < at + size(i))
        return i;
      at += size(i);
    }
    return -1;
  };
  TGridCoord c{find(X, fixedCols_, topLeft_.X, colCount_, true), find(Y, fixedRows_, topLeft_.Y, rowCount_, false)};
  // A miss in one direction voids both, so a point level with a row but right of the last column
  // is no cell at all.
  if (c.X < 0 || c.Y < 0)
    c = TGridCoord{-1, -1};
  return c;
}

int TCustomGrid::VisibleColCount()
{
  const int width = ClientWidth();
  // Counts only columns that fit whole; the line after the last one need not fit. With a client
  // width of 320, widths of 64, a line of 1 and one fixed column, the right edges are 129, 194,
  // 259 and 324, which gives 3. The result can be 0.
  int x = ColLeft(topLeft_.X), n = 0;
  for (int i = topLeft_.X; i < colCount_; ++i) {
    if (x + ColWidths(i) > width)
      break;
    x += ColWidths(i) + gridLineWidth_;
    ++n;
  }
  return n;
}

int TCustomGrid::VisibleRowCount()
{
  const int height = ClientHeight();
  int y = RowTop(topLeft_.Y), n = 0;
  for (int i = topLeft_.Y; i < rowCount_; ++i) {
    if (y + RowHeights(i) > height)
      break;
    y += RowHeights(i) + gridLineWidth_;
    ++n;
  }
  return n;
}

// The first row from which the last rows fill the room below the fixed
// ones.
int TCustomGrid::MaxTopRow()
{
  int fixedHeight = 0;
  for (int i = 0; i < fixedRows_; ++i)
    fixedHeight += RowHeights(i) + gridLineWidth_;
  int room = ClientHeight() - fixedHeight;
  // Starting at the last row means it can still be scrolled to when even that row is taller than
  // the room.
  int top = rowCount_ - 1, used = 0;
  for (int i = rowCount_ - 1; i >= fixedRows_; --i) {
    // No line is counted after the last row. With 10 rows of 24, a line of 1 and a room of 100,
    // the sums run 24, 49, 74, 99, 124, so row 6 is the furthest top row.
    used += RowHeights(i) + (i == rowCount_ - 1 ? 0 : gridLineWidth_);
    if (used > room)
      break;
    top = i;
  }
  return std::max(top, fixedRows_);
}

int TCustomGrid::MaxLeftCol()
{
  int fixedWidth = 0;
  for (int i = 0; i < fixedCols_; ++i)
    fixedWidth += ColWidths(i) + gridLineWidth_;
  int room = ClientWidth() - fixedWidth;
  // Walks back from the last column in the same way as MaxTopRow does for rows.
  int left = colCount_ - 1, used = 0;
  for (int i = colCount_ - 1; i >= fixedCols_; --i) {
    used += ColWidths(i) + (i == colCount_ - 1 ? 0 : gridLineWidth_);
    if (used > room)
      break;
    left = i;
  }
  return std::max(left, fixedCols_);
}

void TCustomGrid::ClampTopLeft()
{
  // Changes only topLeft_ and raises the event. Bars, editor and repainting are left to the
  // caller, unlike in MoveTopLeft.
  TGridCoord before = topLeft_;
  topLeft_.X = std::clamp(topLeft_.X, fixedCols_, std::max(fixedCols_, MaxLeftCol()));
  topLeft_.Y = std::clamp(topLeft_.Y, fixedRows_, std::max(fixedRows_, MaxTopRow()));
  if (!(before == topLeft_) && OnTopLeftChanged)
    OnTopLeftChanged(this);
}

void TCustomGrid::MoveTopLeft(int ALeft, int ATop)
{
  TGridCoord before = topLeft_;
  // Callers may pass any value, such as one past either end; the range is enforced here.
  topLeft_.X = std::clamp(ALeft, fixedCols_, std::max(fixedCols_, MaxLeftCol()));
  topLeft_.Y = std::clamp(ATop, fixedRows_, std::max(fixedRows_, MaxTopRow()));
  // Without a real change there is no repaint and no event, so scrolling against an end stays
  // quiet.
  if (before == topLeft_)
    return;
  UpdateScrollBars();
  PlaceEditor();
  Invalidate();
  if (OnTopLeftChanged)
    OnTopLeftChanged(this);
}

void TCustomGrid::SetLeftCol(int Value) { MoveTopLeft(Value, topLeft_.Y); }
void TCustomGrid::SetTopRow(int Value) { MoveTopLeft(topLeft_.X, Value); }

// Scrolls so that the current cell shows whole (as far as it fits).
void TCustomGrid::ScrollToCurrent()
{
  int left = topLeft_.X, top = topLeft_.Y;
  if (cur_.Y < top) {
    top = cur_.Y;
  } else {
    const int height = ClientHeight();
    // Moves the top row down one at a time until the current row fits whole. With a client height
    // of 120, rows of 24, a line of 1, one fixed row, top 1 and current row 5, the bottom edge is
    // 149, then 124, then 99, so top becomes 3. A row too tall to fit ends the loop as the top row
    // itself.
    while (top < cur_.Y) {
      int y = 0;
      for (int i = 0; i < fixedRows_; ++i)
        y += RowHeights(i) + gridLineWidth_;
      for (int i = top; i < cur_.Y; ++i)
        y += RowHeights(i) + gridLineWidth_;
      if (y + RowHeights(cur_.Y) <= height)
        break;
      ++top;
    }
  }
  // With row selection the column does not matter, and following it would undo the sideways
  // scrolling done with the Left and Right keys.
  if (!options_.Contains(goRowSelect)) {
    if (cur_.X < left) {
      left = cur_.X;
    } else {
      const int width = ClientWidth();
      while (left < cur_.X) {
        int x = 0;
        for (int i = 0; i < fixedCols_; ++i)
          x += ColWidths(i) + gridLineWidth_;
        for (int i = left; i < cur_.X; ++i)
          x += ColWidths(i) + gridLineWidth_;
        if (x + ColWidths(cur_.X) <= width)
          break;
        ++left;
      }
    }
  }
  MoveTopLeft(left, top);
}

// ---------------------------------------------------------- selection

bool TCustomGrid::SelectCell(int ACol, int ARow)
{
  // Selection is allowed unless the handler clears the flag.
  bool canSelect = true;
  if (OnSelectCell)
    OnSelectCell(this, ACol, ARow, canSelect);
  return canSelect;
}

void TCustomGrid::FocusCell(int ACol, int ARow, bool MoveAnchor)
{
  ACol = std::clamp(ACol, fixedCols_, colCount_ - 1);
  ARow = std::clamp(ARow, fixedRows_, rowCount_ - 1);
  if (ACol < 0 || ARow < 0)
    return;
  // Staying on the same cell needs no permission, but the code below still runs, so the anchor can
  // collapse onto the current cell.
  const bool moves = !(ACol == cur_.X && ARow == cur_.Y);
  if (moves && !SelectCell(ACol, ARow))
    return;
  // Comes after the handler's answer, so a refused move leaves the editor open, and before cur_
  // changes, so it closes on its own cell.
  HideEditor();
  cur_ = TGridCoord{ACol, ARow};
  // The anchor stays behind, and so spans a range, only when the caller asks for it, goRangeSelect
  // is on and goRowSelect is off.
  if (MoveAnchor || !options_.Contains(goRangeSelect) || options_.Contains(goRowSelect))
    anchor_ = cur_;
  ScrollToCurrent();
  Invalidate();
  // ShowEditor takes the focus, so it opens here only if the grid already has it. HideEditor above
  // hands the focus back when the editor held it.
  if (options_.Contains(goAlwaysShowEditor) && Focused())
    ShowEditor();
}

void TCustomGrid::InvalidateCell(int ACol, int ARow)
{
  if (!HandleAllocated())
    return;
  TRect r = CellRect(ACol, ARow);
  if (r.IsEmpty())
    return;
  // Widened by the line width so that the lines right of and below the cell are repainted too.
  RECT rc{r.Left, r.Top, r.Right + gridLineWidth_, r.Bottom + gridLineWidth_};
  InvalidateRect(Handle(), &rc, FALSE);
}

// ------------------------------------------------------------- editing

UnicodeString TCustomGrid::GetEditText(int ACol, int ARow)
{
  UnicodeString value;
  if (OnGetEditText)
    OnGetEditText(this, ACol, ARow, value);
  return value;
}

void TCustomGrid::SetEditText(int ACol, int ARow, const UnicodeString& Value)
{
  if (OnSetEditText)
    OnSetEditText(this, ACol, ARow, Value);
}

bool TCustomGrid::CanEditShow()
{
  // Row selection rules out editing even when goEditing is set.
  return options_.Contains(goEditing) && !options_.Contains(goRowSelect) && cur_.X >= fixedCols_ &&
         cur_.Y >= fixedRows_;
}

bool TCustomGrid::EditorMode() const { return editing_; }

void TCustomGrid::SetEditorMode(bool Value)
{
  if (Value)
    ShowEditor();
  else
    HideEditor();
}

void TCustomGrid::PlaceEditor()
{
  if (!editing_ || !editor_)
    return;
  TRect r = CellRect(cur_.X, cur_.Y);
  if (r.IsEmpty()) {
    // The cell is scrolled out of view. The editor shrinks to nothing but editing goes on, so
    // scrolling back brings it to its place again.
    editor_->SetBounds(0, 0, 0, 0);
    return;
  }
  editor_->SetBoundsRect(r);
}

void TCustomGrid::ShowEditor()
{
  if (editing_ || !CanEditShow())
    return;
  // The cell must be in view first, or CellRect would be empty and the editor would get no size.
  ScrollToCurrent();
  if (!editor_)
    editor_ = std::make_unique<TInplaceEdit>(this);
  // Kept as the text to restore: EndEdit writes it back when the edit is cancelled.
  editText_ = GetEditText(cur_.X, cur_.Y);
  // Must be set before PlaceEditor, which does nothing while editing_ is false.
  editing_ = true;
  editor_->SetParent(this);
  editor_->Font()->Assign(Font());
  PlaceEditor();
  editor_->SetTextQuietly(editText_);
  editor_->Show();
  editor_->SelectAll();
  if (editor_->CanFocus())
    editor_->SetFocus();
}

void TCustomGrid::HideEditor()
{
  if (!editing_)
    return;
  // Cleared first, so a call that comes back here during Hide or SetFocus returns at once.
  editing_ = false;
  // Asked before Hide, since the answer may differ once the editor is hidden.
  const bool hadFocus = editor_ && editor_->Focused();
  if (editor_)
    editor_->Hide();
  if (hadFocus && CanFocus())
    SetFocus();
  Invalidate();
}

void TCustomGrid::EndEdit(bool Accept)
{
  if (!editing_)
    return;
  // Accepting writes nothing here. Cancelling hands the text saved by ShowEditor to SetEditText,
  // while cur_ is still the edited cell.
  if (!Accept)
    SetEditText(cur_.X, cur_.Y, editText_);
  HideEditor();
}

void TCustomGrid::EditorKey(WORD Key, TShiftState Shift)
{
  switch (Key) {
  case VK_RETURN:
    EndEdit(true);
    break;
  case VK_ESCAPE:
    EndEdit(false);
    break;
  default: {
    // Moving keys leave the editor and move the current cell.
    EndEdit(true);
    // KeyDown starts from cur_, which EndEdit has left alone. With goAlwaysShowEditor, the
    // FocusCell it ends in opens the editor again on the new cell if the grid has the focus.
    WORD key = Key;
    KeyDown(key, Shift);
    break;
  }
  }
}

// ------------------------------------------------------------ keyboard

void TCustomGrid::KeyDown(WORD& Key, TShiftState Shift)
{
  TCustomControl::KeyDown(Key, Shift);
  // A key set to 0 by the inherited call counts as handled.
  if (Key == 0)
    return;
  const bool ctrl = Shift.Contains(ssCtrl);
  const bool extend = Shift.Contains(ssShift) && options_.Contains(goRangeSelect);
  const bool rowSelect = options_.Contains(goRowSelect);
  int col = cur_.X, row = cur_.Y;
  // VisibleRowCount is 0 when the top row does not fit whole; a page of at least 1 keeps the
  // paging keys moving.
  const int page = std::max(1, VisibleRowCount());
  switch (Key) {
  case VK_UP:
    row -= 1;
    break;
  case VK_DOWN:
    row += 1;
    break;
  case VK_LEFT:
    // A selected row has no column to move to, so Left and Right scroll the view instead.
    if (rowSelect) {
      SetLeftCol(LeftCol() - 1);
      Key = 0;
      return;
    }
    col -= 1;
    break;
  case VK_RIGHT:
    if (rowSelect) {
      SetLeftCol(LeftCol() + 1);
      Key = 0;
      return;
    }
    col += 1;
    break;
  case VK_PRIOR:
    row -= page;
    break;
  case VK_NEXT:
    row += page;
    break;
  case VK_HOME:
    // Home alone goes to the first scrollable column, with Ctrl also to the first row. With row
    // selection it changes only the row. End mirrors this.
    if (ctrl || rowSelect)
      row = fixedRows_;
    if (!rowSelect)
      col = fixedCols_;
    break;
  case VK_END:
    if (ctrl || rowSelect)
      row = rowCount_ - 1;
    if (!rowSelect)
      col = colCount_ - 1;
    break;
  case VK_TAB:
    // The key is left untouched so that it can still serve to change the focus.
    if (!options_.Contains(goTabs))
      return;
    if (Shift.Contains(ssShift)) {
      if (--col < fixedCols_) {
        col = colCount_ - 1;
        if (--row < fixedRows_)
          row = rowCount_ - 1;
      }
    } else if (++col >= colCount_) {
      // Tab runs on into the next row and from the last cell back to the first. With 5 columns,
      // one of them fixed, (4,2) leads to (1,3), and Shift+Tab goes back the same way.
      col = fixedCols_;
      if (++row >= rowCount_)
        row = fixedRows_;
    }
    // Shift only gives the direction here, so the anchor moves along and no range grows.
    FocusCell(col, row, true);
    Key = 0;
    return;
  case VK_F2:
  case VK_RETURN:
    if (options_.Contains(goEditing)) {
      ShowEditor();
      Key = 0;
    }
    return;
  default:
    return;
  }
  // The key is used up even at an edge where the cell cannot move.
  Key = 0;
  col = std::clamp(col, fixedCols_, colCount_ - 1);
  // Paging may overshoot: in 10 rows, row 8 plus a page of 4 gives 12, which becomes 9.
  row = std::clamp(row, fixedRows_, rowCount_ - 1);
  if (col != cur_.X || row != cur_.Y)
    FocusCell(col, row, !extend);
}

void TCustomGrid::KeyPress(WCHAR& Key)
{
  TCustomControl::KeyPress(Key);
  // Control characters such as Enter, Escape and Backspace do not start an edit.
  if (Key < u' ' || !options_.Contains(goEditing) || editing_)
    return;
  // A typed character starts editing and replaces the text.
  ShowEditor();
  // ShowEditor may have declined, for example with row selection; the key then stays unhandled.
  if (!editing_)
    return;
  editor_->SetText(UnicodeString(std::u16string(1, Key)));
  // Puts the caret behind the one character, so that the next one typed follows it.
  SendMessageW(editor_->Handle(), EM_SETSEL, 1, 1);
  Key = 0;
}

// --------------------------------------------------------------- mouse

int TCustomGrid::FixedHeight() const
{
  // Includes the line after each fixed row, so it is also the y at which the first scrolled row
  // starts.
  int height = 0;
  for (int i = 0; i < fixedRows_; ++i)
    height += RowHeights(i) + gridLineWidth_;
  return height;
}

int TCustomGrid::FixedWidth() const
{
  int width = 0;
  for (int i = 0; i < fixedCols_; ++i)
    width += ColWidths(i) + gridLineWidth_;
  return width;
}

int TCustomGrid::SizingColAt(int X)
{
  for (int i = 0; i < colCount_; ++i) {
    int left = ColLeft(i);
    if (left < 0)
      continue;
    int edge = left + ColWidths(i);
    // The grip reaches from 2 pixels before the cell's edge to 1 pixel past the line. With a left
    // edge of 65, a width of 64 and a line of 1 it covers 127 to 131. Where grips overlap, the
    // lower index wins.
    if (X >= edge - 2 && X <= edge + gridLineWidth_ + 1)
      return i;
  }
  return -1;
}

int TCustomGrid::SizingRowAt(int Y)
{
  for (int i = 0; i < rowCount_; ++i) {
    int top = RowTop(i);
    if (top < 0)
      continue;
    int edge = top + RowHeights(i);
    if (Y >= edge - 2 && Y <= edge + gridLineWidth_ + 1)
      return i;
  }
  return -1;
}

void TCustomGrid::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
  // Read before SetFocus changes it, so a click that first brings the focus to the grid does not
  // open the editor.
  const bool wasFocused = Focused() || (editor_ && editor_->Focused());
  if (!Focused() && CanFocus() && !(editor_ && editor_->Focused()))
    SetFocus();
  if (Button == mbLeft) {
    TGridCoord cell = MouseCoord(X, Y);
    const int fixedHeight = FixedHeight(), fixedWidth = FixedWidth();
    // Sizing is tried before cell selection, and only inside the fixed rows, so lines between
    // ordinary cells cannot be dragged.
    if (options_.Contains(goColSizing) && Y < fixedHeight && SizingColAt(X) >= 0) {
      drag_ = Drag::ColSize;
      sizingIndex_ = SizingColAt(X);
      // The size and mouse position at the press stay fixed during the drag; MouseMove works out
      // each new size from them.
      sizingStart_ = ColWidths(sizingIndex_);
      sizingOrigin_ = X;
    } else if (options_.Contains(goRowSizing) && X < fixedWidth && SizingRowAt(Y) >= 0) {
      drag_ = Drag::RowSize;
      sizingIndex_ = SizingRowAt(Y);
      sizingStart_ = RowHeights(sizingIndex_);
      sizingOrigin_ = Y;
    } else if (cell.X >= fixedCols_ && cell.Y >= fixedRows_) {
      // A plain click on the cell that is already current opens the editor. Shift is left out
      // because it extends a range.
      if (options_.Contains(goEditing) && wasFocused && cell == cur_ && !Shift.Contains(ssShift) &&
          !Shift.Contains(ssDouble)) {
        ShowEditor();
      } else {
        FocusCell(cell.X, cell.Y, !(Shift.Contains(ssShift) && options_.Contains(goRangeSelect)));
        drag_ = Drag::Select;
      }
    }
  }
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TCustomGrid::MouseMove(TShiftState Shift, int X, int Y)
{
  switch (drag_) {
  case Drag::ColSize:
    // Pressed at 130 on a width of 64, a move to 150 gives 84, and a move to 50 would give -16 and
    // so becomes 1. Since the press is the base, moving back restores the size without drift.
    SetColWidths(sizingIndex_, std::max(1, sizingStart_ + X - sizingOrigin_));
    break;
  case Drag::RowSize:
    SetRowHeights(sizingIndex_, std::max(1, sizingStart_ + Y - sizingOrigin_));
    break;
  case Drag::Select: {
    TGridCoord cell = MouseCoord(X, Y);
    // Fixed cells and points outside any cell leave the selection as it is. Skipping the current
    // cell avoids a repaint on each small movement.
    if (cell.X >= fixedCols_ && cell.Y >= fixedRows_ && !(cell == cur_))
      FocusCell(cell.X, cell.Y, !options_.Contains(goRangeSelect));
    break;
  }
  case Drag::None:
    break;
  }
  TCustomControl::MouseMove(Shift, X, Y);
}

void TCustomGrid::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
  drag_ = Drag::None;
  sizingIndex_ = -1;
  TCustomControl::MouseUp(Button, Shift, X, Y);
}

bool TCustomGrid::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos)
{
  if (TCustomControl::DoMouseWheel(Shift, WheelDelta, MousePos))
    return true;
  // WHEEL_DELTA is 120, so 240 gives 2 steps, while 60 gives 0 and is reported as not handled.
  int steps = WheelDelta / WHEEL_DELTA;
  if (steps == 0)
    return false;
  // Turning the wheel away from the user is positive and moves up. The current cell itself moves,
  // so OnSelectCell can refuse it.
  FocusCell(cur_.X, cur_.Y - steps, true);
  return true;
}

// ------------------------------------------------------------ scrolling

void TCustomGrid::UpdateScrollBars()
{
  // Without a window there are no bars to set; CreateWnd calls this again once there is one.
  if (!HandleAllocated() || updatingBars_)
    return;
  // Showing or hiding a bar changes the client area, which comes back here.
  updatingBars_ = true;
  auto set = [this](int bar, bool wanted, int fixed, int count, int pos, int page, bool fits) {
    if (!wanted)
      return;
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    // Bar positions count from the first scrollable row or column. With 10 rows, 1 fixed and
    // topLeft_.Y at 3, the range is 0 to 8 and the position 2. OnScroll adds the fixed count back.
    si.nMax = fits ? 0 : count - fixed - 1;
    si.nPage = fits ? 0 : static_cast<UINT>(std::max(1, page));
    si.nPos = fits ? 0 : pos - fixed;
    SetScrollInfo(Handle(), bar, &si, TRUE);
    // Nothing to scroll: no bar.
    ShowScrollBar(Handle(), bar, fits ? FALSE : TRUE);
  };
  try {
    // The horizontal bar is set after the vertical one and can take height from it, so a second
    // pass measures both again.
    for (int pass = 0; pass < 2; ++pass) {
      set(SB_VERT, scrollBars_ == ssVertical || scrollBars_ == ssBoth, fixedRows_, rowCount_, topLeft_.Y,
          VisibleRowCount(), MaxTopRow() <= fixedRows_);
      set(SB_HORZ, scrollBars_ == ssHorizontal || scrollBars_ == ssBoth, fixedCols_, colCount_, topLeft_.X,
          VisibleColCount(), MaxLeftCol() <= fixedCols_);
    }
  } catch (...) {
    // If the flag stayed set, every later call would return at once and the bars would never
    // change again.
    updatingBars_ = false;
    throw;
  }
  updatingBars_ = false;
}

void TCustomGrid::OnScroll(bool Vertical, WORD Code)
{
  const int pos = Vertical ? topLeft_.Y : topLeft_.X;
  const int fixed = Vertical ? fixedRows_ : fixedCols_;
  const int last = Vertical ? MaxTopRow() : MaxLeftCol();
  const int page = std::max(1, Vertical ? VisibleRowCount() : VisibleColCount());
  // The new position may run past either end; MoveTopLeft clamps it.
  int next = pos;
  switch (Code) {
  case SB_LINEUP:
    next = pos - 1;
    break;
  case SB_LINEDOWN:
    next = pos + 1;
    break;
  case SB_PAGEUP:
    next = pos - page;
    break;
  case SB_PAGEDOWN:
    next = pos + page;
    break;
  case SB_TOP:
    next = fixed;
    break;
  case SB_BOTTOM:
    next = last;
    break;
  case SB_THUMBTRACK:
    // Without goThumbTracking the view waits until the thumb is released, which arrives as
    // SB_THUMBPOSITION.
    if (!options_.Contains(goThumbTracking))
      return;
    [[fallthrough]];
  case SB_THUMBPOSITION: {
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    // The position is fetched from the bar because the scroll message itself carries only 16 bits
    // of it.
    si.fMask = SIF_TRACKPOS;
    GetScrollInfo(Handle(), Vertical ? SB_VERT : SB_HORZ, &si);
    next = fixed + si.nTrackPos;
    break;
  }
  default:
    return;
  }
  if (Vertical)
    MoveTopLeft(topLeft_.X, next);
  else
    MoveTopLeft(next, topLeft_.Y);
}

void TCustomGrid::Resize()
{
  // A larger client area shows more rows and columns, so topLeft_ may now lie past the furthest
  // allowed cell.
  ClampTopLeft();
  UpdateScrollBars();
  PlaceEditor();
  Invalidate();
  TCustomControl::Resize();
}

// -------------------------------------------------------------- window

void TCustomGrid::CreateParams(TCreateParams& Params)
{
  TCustomControl::CreateParams(Params);
  // WS_CLIPCHILDREN keeps Paint from drawing over the editor, which is a child window.
  Params.Style |= WS_TABSTOP | WS_CLIPCHILDREN;
  if (scrollBars_ == ssVertical || scrollBars_ == ssBoth)
    Params.Style |= WS_VSCROLL;
  if (scrollBars_ == ssHorizontal || scrollBars_ == ssBoth)
    Params.Style |= WS_HSCROLL;
  if (borderStyle_ == bsSingle)
    Params.ExStyle |= WS_EX_CLIENTEDGE;
  // Windows sends double-click messages only to window classes with this style.
  Params.WindowClass.style |= CS_DBLCLKS;
}

void TCustomGrid::CreateWnd()
{
  TCustomControl::CreateWnd();
  // Calls made before the window existed returned early, so the bars get their first values here.
  UpdateScrollBars();
}

void TCustomGrid::WndProc(TMessage& Message)
{
  switch (Message.Msg) {
  case WM_GETDLGCODE:
    // Asks dialog key handling to pass arrows and characters to the grid. Tab is claimed only with
    // goTabs, so otherwise it still moves the focus.
    Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS | (options_.Contains(goTabs) ? DLGC_WANTTAB : 0);
    return;
  case WM_ERASEBKGND:
    // Reports the background as erased, because Paint fills the whole client area itself; erasing
    // first would flicker.
    Message.Result = 1;
    return;
  case WM_HSCROLL:
  case WM_VSCROLL:
    // LParam is 0 for the window's own bars; a scroll bar control sends its handle there.
    if (Message.LParam == 0) {
      OnScroll(Message.Msg == WM_VSCROLL, LOWORD(Message.WParam));
      Message.Result = 0;
      return;
    }
    break;
  case WM_SETFOCUS:
  case WM_KILLFOCUS:
    // The focused cell is drawn differently with and without focus.
    Invalidate();
    break;
  case WM_SETCURSOR:
    // Over a line that a drag would move: the split cursor.
    if (LOWORD(Message.LParam) == HTCLIENT && drag_ == Drag::None) {
      POINT p{};
      GetCursorPos(&p);
      ::ScreenToClient(Handle(), &p);
      TCursor cursor = crDefault;
      if (options_.Contains(goColSizing) && p.y < FixedHeight() && SizingColAt(p.x) >= 0)
        cursor = crHSplit;
      if (options_.Contains(goRowSizing) && p.x < FixedWidth() && SizingRowAt(p.y) >= 0)
        cursor = crVSplit;
      if (cursor != crDefault && Screen) {
        ::SetCursor(Screen->Cursors(cursor));
        // TRUE stops further handling, which could set another cursor.
        Message.Result = TRUE;
        return;
      }
    }
    break;
  default:
    break;
  }
  TCustomControl::WndProc(Message);
}

// ------------------------------------------------------------ painting

void TCustomGrid::DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState)
{
  if (OnDrawCell)
    OnDrawCell(this, ACol, ARow, ARect, AState);
}

void TCustomGrid::SizeChanged(int, int) {}

void TCustomGrid::Paint()
{
  TCanvas* c = Canvas();
  const TRect client = ClientRect();
  const TGridRect sel = Selection();
  const bool focused = Focused();
  const bool rowSelect = options_.Contains(goRowSelect);
  auto fill = [c](const TRect& r, TColor color) {
    if (r.IsEmpty())
      return;
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(color);
    c->FillRect(r);
  };
  // The columns and rows on the screen, with their left (top) edges.
  std::vector<std::pair<int, int>> cols, rows;
  for (int i = 0, x = 0; i < colCount_ && x < client.Right; ++i) {
    // After the fixed columns the walk jumps to the first one shown, while x runs on. With 1 fixed
    // column and topLeft_.X at 5, the list holds 0, 5, 6 and so on.
    if (i == fixedCols_)
      i = std::max(i, topLeft_.X);
    if (i >= colCount_)
      break;
    cols.emplace_back(i, x);
    x += ColWidths(i) + gridLineWidth_;
  }
  for (int i = 0, y = 0; i < rowCount_ && y < client.Bottom; ++i) {
    if (i == fixedRows_)
      i = std::max(i, topLeft_.Y);
    if (i >= rowCount_)
      break;
    rows.emplace_back(i, y);
    y += RowHeights(i) + gridLineWidth_;
  }
  int right = 0, bottom = 0;
  for (const auto& [row, y] : rows) {
    for (const auto& [col, x] : cols) {
      TRect r(x, y, x + ColWidths(col), y + RowHeights(row));
      const bool fixed = col < fixedCols_ || row < fixedRows_;
      TGridDrawState state;
      if (fixed)
        state << gdFixed;
      if (!fixed && sel.Contains(col, row))
        state << gdSelected;
      if (!fixed && focused && col == cur_.X && row == cur_.Y)
        state << gdFocused;
      // Lines right of and below the cell.
      const bool vert = options_.Contains(fixed ? goFixedVertLine : goVertLine);
      const bool horz = options_.Contains(fixed ? goFixedHorzLine : goHorzLine);
      const TColor lineColor = fixed ? clBlack : clSilver;
      const TColor cellColor = fixed ? fixedColor_ : Color();
      if (gridLineWidth_ > 0) {
        // This strip also covers the corner where the lines meet. A line that is switched off is
        // filled in the cell colour, as nothing else erases that space.
        fill(TRect(r.Right, r.Top, r.Right + gridLineWidth_, r.Bottom + gridLineWidth_), vert ? lineColor : cellColor);
        fill(TRect(r.Left, r.Bottom, r.Right, r.Bottom + gridLineWidth_), horz ? lineColor : cellColor);
      }
      // Set again for each cell, because the highlight colour or a draw handler may have changed
      // the canvas font.
      c->Font()->Assign(Font());
      if (DefaultDrawing) {
        // The focused cell stays without highlight, so it stands out in a selected range, unless
        // whole rows are selected or goDrawFocusSelected is set.
        const bool highlight = state.Contains(gdSelected) &&
                               !(state.Contains(gdFocused) && !rowSelect && !options_.Contains(goDrawFocusSelected));
        if (highlight) {
          fill(r, clHighlight);
          c->Font()->SetColor(clHighlightText);
        } else {
          fill(r, cellColor);
        }
      } else {
        // Without default drawing the cell is not filled; only the brush is prepared for the
        // handler.
        c->Brush()->SetColor(cellColor);
      }
      DrawCell(col, row, r, state);
      // Drawn after DrawCell, so the handler's output does not cover the focus frame.
      if (DefaultDrawing && state.Contains(gdFocused) && !rowSelect && !editing_) {
        c->Brush()->SetColor(Color());
        c->DrawFocusRect(r);
      }
      right = std::max(right, r.Right + gridLineWidth_);
      bottom = std::max(bottom, r.Bottom + gridLineWidth_);
    }
  }
  // What lies beyond the last column and row.
  fill(TRect(right, 0, client.Right, client.Bottom), Color());
  // Ends at right, because the strip filled before it already spans the full height beyond that.
  fill(TRect(0, bottom, right, client.Bottom), Color());
}

}  // namespace vcl
