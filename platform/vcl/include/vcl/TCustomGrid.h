// A grid of cells drawn by the library: fixed rows and columns at the top
// and left that do not scroll, a current cell (Col, Row) with a rectangular
// selection, keyboard and mouse navigation, column and row sizing with the
// mouse, scrolling, and an in-place editor (goEditing).
//
// Cells are drawn one by one through DrawCell, which fills the cell and
// calls OnDrawCell; lines of GridLineWidth pixels lie right of and below
// each cell (CellRect leaves them out).
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "vcl/TBorderStyle.h"
#include "vcl/TCustomControl.h"

namespace vcl {

class TInplaceEdit;

struct TGridCoord {
  int X = 0;
  int Y = 0;
  friend bool operator==(const TGridCoord&, const TGridCoord&) = default;
};

// Left/Top and Right/Bottom are column and row numbers, both included.
struct TGridRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  bool Contains(int ACol, int ARow) const { return ACol >= Left && ACol <= Right && ARow >= Top && ARow <= Bottom; }
  friend bool operator==(const TGridRect&, const TGridRect&) = default;
};

enum TGridOption {
  goFixedVertLine,
  goFixedHorzLine,
  goVertLine,
  goHorzLine,
  goRangeSelect,
  goDrawFocusSelected,
  goRowSizing,
  goColSizing,
  goRowMoving,
  goColMoving,
  goEditing,
  goTabs,
  goRowSelect,
  goAlwaysShowEditor,
  goThumbTracking,
};
using TGridOptions = Set<TGridOption>;

enum TGridDrawStateItem { gdSelected, gdFocused, gdFixed, gdHotTrack, gdPressed };
using TGridDrawState = Set<TGridDrawStateItem>;

enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

class EInvalidGridOperation : public Exception {
public:
  explicit EInvalidGridOperation(const UnicodeString& message) : Exception(message) {}
};

using TSelectCellEvent = std::function<void(TObject* Sender, int ACol, int ARow, bool& CanSelect)>;
using TDrawCellEvent = std::function<void(TObject* Sender, int ACol, int ARow, TRect Rect, TGridDrawState State)>;
using TGetEditEvent = std::function<void(TObject* Sender, int ACol, int ARow, UnicodeString& Value)>;
using TSetEditEvent = std::function<void(TObject* Sender, int ACol, int ARow, const UnicodeString& Value)>;

class TCustomGrid : public TCustomControl {
public:
  explicit TCustomGrid(TComponent* AOwner);
  ~TCustomGrid() override;

  int ColCount() const { return colCount_; }
  void SetColCount(int Value);
  int RowCount() const { return rowCount_; }
  void SetRowCount(int Value);
  // Fewer than ColCount (RowCount), else EInvalidGridOperation; the
  // current cell moves to the first cell that is not fixed.
  int FixedCols() const { return fixedCols_; }
  void SetFixedCols(int Value);
  int FixedRows() const { return fixedRows_; }
  void SetFixedRows(int Value);
  // Setting a default size gives it to every column (row).
  int DefaultColWidth() const { return defaultColWidth_; }
  void SetDefaultColWidth(int Value);
  int DefaultRowHeight() const { return defaultRowHeight_; }
  void SetDefaultRowHeight(int Value);
  int ColWidths(int Index) const;
  void SetColWidths(int Index, int Value);
  int RowHeights(int Index) const;
  void SetRowHeights(int Index, int Value);
  int GridLineWidth() const { return gridLineWidth_; }
  void SetGridLineWidth(int Value);
  TGridOptions Options() const { return options_; }
  void SetOptions(TGridOptions Value);
  TColor FixedColor() const { return fixedColor_; }
  void SetFixedColor(TColor Value);
  TScrollStyle ScrollBars() const { return scrollBars_; }
  void SetScrollBars(TScrollStyle Value);
  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle Value);
  bool DefaultDrawing = true;

  // The current cell. Setting it asks OnSelectCell and moves the selection
  // there (a whole row with goRowSelect).
  int Col() const { return cur_.X; }
  void SetCol(int Value);
  int Row() const { return cur_.Y; }
  void SetRow(int Value);
  TGridRect Selection() const;
  void SetSelection(const TGridRect& Value);

  // The first scrolled column and row shown.
  int LeftCol() const { return topLeft_.X; }
  void SetLeftCol(int Value);
  int TopRow() const { return topLeft_.Y; }
  void SetTopRow(int Value);
  // Scrolled columns (rows) shown whole.
  int VisibleColCount();
  int VisibleRowCount();

  // The cell without its lines, in client coordinates; empty when not
  // shown.
  TRect CellRect(int ACol, int ARow);
  // The cell at a client point; -1, -1 outside every cell.
  void MouseToCell(int X, int Y, int& ACol, int& ARow);
  TGridCoord MouseCoord(int X, int Y);

  bool EditorMode() const;
  void SetEditorMode(bool Value);
  TInplaceEdit* InplaceEditor() const { return editor_.get(); }

  TSelectCellEvent OnSelectCell;
  TDrawCellEvent OnDrawCell;
  TGetEditEvent OnGetEditText;
  TSetEditEvent OnSetEditText;
  TNotifyEvent OnTopLeftChanged;

protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void Paint() override;
  void WndProc(TMessage& Message) override;
  void Resize() override;
  void KeyDown(WORD& Key, TShiftState Shift) override;
  void KeyPress(WCHAR& Key) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) override;

  // Draws one cell: the grid has filled it (DefaultDrawing); this calls
  // OnDrawCell.
  virtual void DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState);
  virtual bool SelectCell(int ACol, int ARow);
  virtual UnicodeString GetEditText(int ACol, int ARow);
  virtual void SetEditText(int ACol, int ARow, const UnicodeString& Value);
  virtual bool CanEditShow();
  // The counts changed (cells of a string grid follow).
  virtual void SizeChanged(int OldColCount, int OldRowCount);
  // Moves the current cell; MoveAnchor false extends the selection.
  void FocusCell(int ACol, int ARow, bool MoveAnchor);
  void InvalidateCell(int ACol, int ARow);
  void InvalidateGrid() { Invalidate(); }
  void ShowEditor();
  void HideEditor();
  // Ends editing: the editor's text stays in the cell (Accept) or the text
  // from before editing comes back.
  void EndEdit(bool Accept);

private:
  friend class TInplaceEdit;

  int ColLeft(int ACol);
  int RowTop(int ARow);
  int MaxTopRow();
  int MaxLeftCol();
  void ClampTopLeft();
  void MoveTopLeft(int ALeft, int ATop);
  void ScrollToCurrent();
  void UpdateScrollBars();
  void OnScroll(bool Vertical, WORD Code);
  void PlaceEditor();
  // The column (row) whose right (bottom) line is under X (Y) within 2
  // pixels; -1 when none.
  int SizingColAt(int X);
  // The room of the fixed rows (columns), lines included.
  int FixedHeight() const;
  int FixedWidth() const;
  int SizingRowAt(int Y);
  void EditorKey(WORD Key, TShiftState Shift);

  int colCount_ = 5;
  int rowCount_ = 5;
  int fixedCols_ = 1;
  int fixedRows_ = 1;
  int defaultColWidth_ = 64;
  int defaultRowHeight_ = 24;
  std::vector<int> colWidths_;
  std::vector<int> rowHeights_;
  int gridLineWidth_ = 1;
  TGridOptions options_{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect};
  TColor fixedColor_ = clBtnFace;
  TScrollStyle scrollBars_ = ssBoth;
  TBorderStyle borderStyle_ = bsSingle;

  TGridCoord cur_;
  TGridCoord anchor_;
  TGridCoord topLeft_;

  enum class Drag { None, Select, ColSize, RowSize };
  Drag drag_ = Drag::None;
  int sizingIndex_ = -1;
  int sizingStart_ = 0;
  int sizingOrigin_ = 0;

  bool updatingBars_ = false;
  std::unique_ptr<TInplaceEdit> editor_;
  bool editing_ = false;
  UnicodeString editText_;  // the cell's text when editing began
};

}  // namespace vcl
