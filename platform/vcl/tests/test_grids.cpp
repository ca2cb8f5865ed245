// The string grid on a shown window: cells, counts, navigation by keys and
// mouse with OnSelectCell, range and row selection, the cells' drawing
// callbacks, in-place editing, scrolling and column sizing; and a picture
// of a form holding the library's controls.
#include <gtest/gtest.h>

#include "vcl_control_fixture.h"
#include "vcl_print.h"

#include <string>
#include <vector>

#include "vcl/ComCtrls.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Grids.h"
#include "vcl/TForm.h"
#include "vcl/TScreen.h"

using namespace vcl;
using vcltest::FormTest;
using vcltest::Pump;

namespace {

// Drives a string grid on a form through its setters, window messages and simulated keys and
// mouse, then reads back what it holds and shows. The usual path is to make the grid, set options
// and handlers, show the form, give the grid focus and send input. Input has to be pumped before
// its effect is checked, while setters are checked at once. Handlers collect what the grid reports
// in locals of the test.
class GridTest : public FormTest {
protected:
  // The form owns the grid, so tests never delete it. Whatever is not set here keeps its default,
  // and the tests count on those defaults: one fixed row and column, 64 pixel columns and the
  // current cell at (1, 1).
  TStringGrid* MakeGrid(int cols, int rows)
  {
    auto* g = new TStringGrid(form.get());
    g->SetParent(form.get());
    g->SetBounds(10, 10, 400, 200);
    g->SetColCount(cols);
    g->SetRowCount(rows);
    return g;
  }
  // The screen point in the middle of a cell.
  POINT CellPoint(TStringGrid* g, int col, int row)
  {
    // The cell has to be in view, because one that is scrolled away has an empty rectangle and so
    // no middle.
    TRect r = g->CellRect(col, row);
    return At(g, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  }
};

// Lets a selection be checked against a TRect literal. The edges are cell numbers and both ends
// count, so (1, 1, 2, 2) is four cells. Tests write EXPECT_TRUE(a == b) because EXPECT_EQ compares
// inside gtest's templates, where an operator of this unnamed namespace is not found.
bool operator==(const TGridRect& a, const TRect& b)
{
  return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
}

}  // namespace

TEST_F(GridTest, CellsKeepTheirTextsWhenTheGridChangesSize)
{
  TStringGrid* g = MakeGrid(3, 3);
  g->SetCells(0, 0, u"corner");
  g->SetCells(2, 2, u"last");
  g->SetCells(1, 2, u"kept");
  // Lives on the stack and goes before the grid does, so the grid must hold the pointer without
  // owning it.
  TObject marker;
  g->SetObjects(1, 1, &marker);
  EXPECT_EQ(g->Cells(2, 2), u"last");
  EXPECT_EQ(g->Objects(1, 1), &marker);
  // Column 2 is dropped with its text, while rows 3 to 5 are added empty. Cells inside both sizes
  // must not shift.
  g->SetColCount(2);
  g->SetRowCount(6);
  EXPECT_EQ(g->Cells(0, 0), u"corner");
  EXPECT_EQ(g->Cells(1, 2), u"kept");
  EXPECT_EQ(g->Cells(1, 5), u"");
  EXPECT_EQ(g->Objects(1, 1), &marker);
  g->SetColCount(3);
  EXPECT_EQ(g->Cells(2, 2), u"");  // gone with its column
  // Outside: empty to read, an error to write.
  EXPECT_EQ(g->Cells(7, 0), u"");
  // The grid is 3 by 6 here, so column 3 is the first one outside.
  EXPECT_THROW(g->SetCells(3, 0, u"x"), EInvalidGridOperation);
  EXPECT_THROW(g->SetCells(0, -1, u"x"), EInvalidGridOperation);
  // Fixed ones fewer than the counts.
  EXPECT_THROW(g->SetFixedCols(3), EInvalidGridOperation);
  EXPECT_THROW(g->SetFixedRows(6), EInvalidGridOperation);
  // New fixed counts put the current cell on the first cell not fixed.
  g->SetRow(4);
  g->SetFixedCols(0);
  g->SetFixedRows(0);
  EXPECT_EQ(g->Col(), 0);
  EXPECT_EQ(g->Row(), 0);
  EXPECT_EQ(g->TopRow(), 0);
}

TEST_F(GridTest, SizesGiveTheCellRectanglesAndTheCellsUnderPoints)
{
  TStringGrid* g = MakeGrid(5, 4);
  g->SetDefaultColWidth(50);
  g->SetDefaultRowHeight(20);
  g->SetColWidths(1, 30);
  g->SetRowHeights(2, 16);
  ShowForm();
  // Lines of one pixel right of and below each cell.
  EXPECT_EQ(g->CellRect(0, 0), TRect(0, 0, 50, 20));
  // Column 0 takes 50 pixels and its line pixel 50, so column 1 starts at 51 and ends before 81.
  // After the line at 81, column 2 starts at 82. Down the rows, 21 + 21 puts row 2 at 42, and its
  // height of 16 ends it at 58.
  EXPECT_EQ(g->CellRect(1, 0), TRect(51, 0, 81, 20));
  EXPECT_EQ(g->CellRect(2, 2), TRect(82, 42, 132, 58));
  int col = 0, row = 0;
  g->MouseToCell(81, 41, col, row);  // on the lines: still that cell
  EXPECT_EQ(col, 1);
  EXPECT_EQ(row, 1);
  g->MouseToCell(82, 42, col, row);
  EXPECT_EQ(col, 2);
  EXPECT_EQ(row, 2);
  // The five columns with their lines end at 235. The point is level with row 0, yet both results
  // become -1, not just the column.
  g->MouseToCell(390, 5, col, row);  // beyond the last column
  EXPECT_EQ(col, -1);
  EXPECT_EQ(row, -1);
}

TEST_F(GridTest, KeysMoveTheCurrentCellAndAskOnSelectCell)
{
  TStringGrid* g = MakeGrid(4, 5);
  std::vector<std::pair<int, int>> asked;
  g->OnSelectCell = [&](TObject* sender, int ACol, int ARow, bool& CanSelect) {
    EXPECT_EQ(sender, g);
    asked.emplace_back(ACol, ARow);
    // Only (3, 2) is refused, so the walk below is stopped by this answer and not by the edge of
    // the grid.
    CanSelect = !(ACol == 3 && ARow == 2);
  };
  ShowForm();
  g->SetFocus();
  Pump();
  EXPECT_EQ(g->Col(), 1);
  EXPECT_EQ(g->Row(), 1);
  for (BYTE k : {VK_DOWN, VK_RIGHT, VK_RIGHT}) {
    input.Key(k);
    Pump();
  }
  // (3, 2) refused: the current cell stays at (2, 2).
  EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{1, 2}, {2, 2}, {3, 2}}));
  EXPECT_EQ(g->Col(), 2);
  EXPECT_EQ(g->Row(), 2);
  // The fixed cells are never current; the edges hold.
  input.Key(VK_UP);
  // From row 2 the first Up reaches row 1; the other two have nowhere to go, since row 0 is fixed.
  input.Key(VK_UP);
  input.Key(VK_UP);
  Pump();
  EXPECT_EQ(g->Row(), 1);
  input.Chord({VK_CONTROL}, VK_END);
  Pump();
  EXPECT_EQ(g->Col(), 3);
  EXPECT_EQ(g->Row(), 4);
  // Home without Ctrl stays in the row and goes to the first column that is not fixed.
  input.Key(VK_HOME);
  Pump();
  EXPECT_EQ(g->Col(), 1);
  EXPECT_EQ(g->Row(), 4);
  // The program's moves are asked too.
  asked.clear();
  g->SetRow(2);
  EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{1, 2}}));
}

TEST_F(GridTest, ShiftAndDragExtendTheSelectionAndRowSelectTakesRows)
{
  TStringGrid* g = MakeGrid(5, 6);
  ShowForm();
  g->SetFocus();
  // The selection is anchored at (1, 1) and the current cell is its moving end, which goes to (1,
  // 2) and then (2, 2).
  input.Chord({VK_SHIFT}, VK_DOWN);
  input.Chord({VK_SHIFT}, VK_RIGHT);
  Pump();
  EXPECT_TRUE(g->Selection() == TRect(1, 1, 2, 2));
  input.Key(VK_DOWN);  // without Shift: one cell again
  Pump();
  EXPECT_TRUE(g->Selection() == TRect(2, 3, 2, 3));
  // A drag from cell to cell.
  input.MouseMove(CellPoint(g, 3, 4));
  input.MouseDown();
  Pump();
  input.MouseMove(CellPoint(g, 1, 2));
  Pump();
  input.MouseUp();
  Pump();
  // The drag ran up and to the left, but the selection still comes with its smaller edges first.
  // The current cell is where the drag ended, not where it began.
  EXPECT_TRUE(g->Selection() == TRect(1, 2, 3, 4));
  EXPECT_EQ(g->Col(), 1);
  EXPECT_EQ(g->Row(), 2);

  g->SetOptions(g->Options() << goRowSelect);
  input.Click(CellPoint(g, 2, 5));
  Pump();
  // The click was in column 2, but the selection spans the whole row without the fixed column.
  EXPECT_TRUE(g->Selection() == TRect(1, 5, 4, 5));
  EXPECT_EQ(g->Row(), 5);
}

TEST_F(GridTest, DrawCellGetsEveryShownCellWithItsState)
{
  TStringGrid* g = MakeGrid(3, 3);
  g->SetCells(1, 1, u"M");
  struct Drawn {
    int col, row;
    TRect rect;
    TGridDrawState state;
  };
  std::vector<Drawn> drawn;
  g->OnDrawCell = [&](TObject* sender, int ACol, int ARow, TRect Rect, TGridDrawState State) {
    EXPECT_EQ(sender, g);
    drawn.push_back({ACol, ARow, Rect, State});
  };
  ShowForm();
  g->SetFocus();
  Pump();
  // Forgets the cells drawn while the form was shown and focused. UpdateWindow below paints before
  // it returns, so the list then holds exactly one full paint.
  drawn.clear();
  InvalidateRect(g->Handle(), nullptr, FALSE);
  UpdateWindow(g->Handle());
  ASSERT_EQ(drawn.size(), 9u);
  for (const Drawn& d : drawn) {
    SCOPED_TRACE(testing::Message() << d.col << "," << d.row);
    EXPECT_EQ(d.rect, g->CellRect(d.col, d.row));
    const bool fixed = d.col == 0 || d.row == 0;
    EXPECT_EQ(d.state.Contains(gdFixed), fixed);
    EXPECT_EQ(d.state.Contains(gdSelected), d.col == 1 && d.row == 1);
    EXPECT_EQ(d.state.Contains(gdFocused), d.col == 1 && d.row == 1);
  }
  // The default drawing: the text in the cell, the fixed cells in their
  // colour, the other selected cells highlighted.
  TRect r = g->CellRect(1, 1);
  bool ink = false;
  // Searches an area for one pixel of the text colour, so the test does not depend on where the
  // font puts its strokes. The handler itself draws nothing, so any ink comes from the grid.
  for (int x = r.Left + 2; x < r.Left + 14; ++x)
    for (int y = r.Top + 2; y < r.Top + 16; ++y)
      if (vcltest::PixelAt(g->Handle(), x, y) == GetSysColor(COLOR_WINDOWTEXT))
        ink = true;
  EXPECT_TRUE(ink);
  EXPECT_EQ(vcltest::PixelAt(g->Handle(), 5, 5), GetSysColor(COLOR_BTNFACE));
  g->SetSelection(TGridRect{1, 1, 2, 2});
  UpdateWindow(g->Handle());
  TRect other = g->CellRect(1, 2);
  // Cell (1, 2) is selected but has no text, so a pixel near its corner shows the plain
  // background.
  EXPECT_EQ(vcltest::PixelAt(g->Handle(), other.Right - 2, other.Bottom - 2), GetSysColor(COLOR_HIGHLIGHT));
}

TEST_F(GridTest, EditingTypesIntoTheCellAndEscapeTakesItBack)
{
  TStringGrid* g = MakeGrid(3, 3);
  g->SetOptions(g->Options() << goEditing);
  g->SetCells(1, 1, u"old");
  std::vector<std::u16string> edits;
  g->OnSetEditText = [&](TObject*, int ACol, int ARow, const UnicodeString& Value) {
    EXPECT_EQ(ACol, 1);
    EXPECT_EQ(ARow, 1);
    edits.push_back(Value.u16());
  };
  ShowForm();
  g->SetFocus();
  Pump();
  input.Text(u"ab");
  Pump();
  ASSERT_TRUE(g->EditorMode());
  EXPECT_EQ(g->Cells(1, 1), u"ab");
  // Typing opens the editor and replaces "old". Each character is written to the cell and reported
  // at once, which is why Escape has to put the earlier text back.
  EXPECT_EQ(edits, (std::vector<std::u16string>{u"a", u"ab"}));
  EXPECT_TRUE(g->InplaceEditor()->Focused());
  input.Key(VK_ESCAPE);
  Pump();
  EXPECT_FALSE(g->EditorMode());
  EXPECT_EQ(g->Cells(1, 1), u"old");
  EXPECT_TRUE(g->Focused());

  // F2 edits the text as it is; Enter keeps it; Down leaves the editor.
  input.Key(VK_F2);
  Pump();
  ASSERT_TRUE(g->EditorMode());
  EXPECT_EQ(g->InplaceEditor()->Text(), u"old");
  // End puts the caret behind the text, so "er" is added to "old" instead of replacing a
  // selection.
  input.Key(VK_END);
  input.Text(u"er");
  input.Key(VK_RETURN);
  Pump();
  EXPECT_FALSE(g->EditorMode());
  EXPECT_EQ(g->Cells(1, 1), u"older");
  input.Text(u"z");
  Pump();
  input.Key(VK_DOWN);
  Pump();
  EXPECT_FALSE(g->EditorMode());
  EXPECT_EQ(g->Cells(1, 1), u"z");
  EXPECT_EQ(g->Row(), 2);

  // Without goEditing typing changes nothing.
  g->SetOptions(g->Options() >> goEditing);
  // The current cell is now (1, 2), so an edit here would also fail the handler's check for row 1.
  input.Text(u"q");
  Pump();
  EXPECT_FALSE(g->EditorMode());
  EXPECT_EQ(g->Cells(1, 2), u"");
}

TEST_F(GridTest, MovingPastTheBottomScrollsAndKeepsTheFixedRow)
{
  TStringGrid* g = MakeGrid(3, 40);
  g->SetDefaultRowHeight(20);
  int moves = 0;
  g->OnTopLeftChanged = [&](TObject*) { ++moves; };
  ShowForm();
  const int shown = g->VisibleRowCount();
  ASSERT_GT(shown, 2);
  ASSERT_LT(shown, 39);
  EXPECT_EQ(g->TopRow(), 1);
  // Scrolls only as far as needed. With 8 rows shown, rows 1 to 8 are in view; going to row 11
  // shows 4 to 11, so the top row is 4 whatever the count. The jump is reported once, not per row.
  g->SetRow(shown + 3);
  EXPECT_EQ(g->TopRow(), 4);
  EXPECT_EQ(moves, 1);
  TRect current = g->CellRect(1, g->Row());
  EXPECT_FALSE(current.IsEmpty());
  EXPECT_LE(current.Bottom, g->ClientHeight());
  EXPECT_TRUE(g->CellRect(1, 2).IsEmpty());             // scrolled away
  EXPECT_EQ(g->CellRect(1, 0), TRect(65, 0, 129, 20));  // the fixed row stays
  // The scroll bar follows, and moves the rows.
  SCROLLINFO si{};
  // GetScrollInfo needs the size and the mask filled in before the call.
  si.cbSize = sizeof(si);
  si.fMask = SIF_POS | SIF_RANGE;
  GetScrollInfo(g->Handle(), SB_VERT, &si);
  // The bar counts from the first row that is not fixed: top row 4 is position 3, and the 39
  // scrolling rows give positions 0 to 38.
  EXPECT_EQ(si.nPos, 3);
  EXPECT_EQ(si.nMax, 38);
  SendMessageW(g->Handle(), WM_VSCROLL, SB_LINEUP, 0);
  EXPECT_EQ(g->TopRow(), 3);
  SendMessageW(g->Handle(), WM_VSCROLL, SB_BOTTOM, 0);
  // At the bottom the last row, 39, is the last one fully shown.
  EXPECT_EQ(g->TopRow() + g->VisibleRowCount(), 40);
  g->SetRow(1);
  EXPECT_EQ(g->TopRow(), 1);
}

TEST_F(GridTest, ColumnBordersOfTheFixedRowSizeColumnsWithGoColSizing)
{
  TStringGrid* g = MakeGrid(4, 3);
  ShowForm();
  auto drag = [&] {
    // The right edge of a cell's rectangle is the pixel of its line. It is read anew on each drag,
    // so the drag follows the column's current width.
    POINT p = At(g, g->CellRect(1, 0).Right, 10);
    input.MouseMove(p);
    input.MouseDown();
    Pump();
    input.MouseMove(POINT{p.x + 25, p.y});
    Pump();
    input.MouseUp();
    Pump();
  };
  drag();
  EXPECT_EQ(g->ColWidths(1), 64);  // not without the option
  g->SetOptions(g->Options() << goColSizing);
  // Over the line the split cursor shows; over a cell it does not.
  input.MouseMove(At(g, g->CellRect(1, 0).Right, 10));
  Pump();
  EXPECT_EQ(GetCursor(), Screen->Cursors(crHSplit));
  input.MouseMove(At(g, g->CellRect(1, 1).Left + 10, g->CellRect(1, 1).Top + 5));
  Pump();
  EXPECT_NE(GetCursor(), Screen->Cursors(crHSplit));
  drag();
  EXPECT_EQ(g->ColWidths(1), 89);
  // Column 0 with its line takes 65 pixels, and column 1 takes 64 + 25 = 89 plus its line.
  EXPECT_EQ(g->CellRect(2, 0).Left, 65 + 90);
}

TEST_F(GridTest, PictureOfAFormWithTheControls)
{
  auto owned = std::make_unique<TForm>(nullptr);
  TForm* form = owned.get();
  form->SetBounds(40, 30, 480, 380);
  form->SetCaption(u"Trace window");
  auto* top = new TPanel(form);
  top->SetParent(form);
  top->SetAlign(alTop);
  top->SetHeight(41);
  top->SetCaption(u"Shift trace vertically");
  top->SetBevelInner(bvLowered);
  auto* bar = new TStatusBar(form);
  bar->SetParent(form);
  for (int w : {55, 60, 90, 70})
    bar->Panels()->Add()->SetWidth(w);
  bar->Panels()->Items(0)->SetText(u"Ready");
  bar->Panels()->Items(2)->SetText(u"1.2345 km");
  auto* left = new TPanel(form);
  left->SetParent(form);
  left->SetAlign(alLeft);
  left->SetWidth(150);
  left->SetCaption(u"");
  auto* split = new TSplitter(form);
  split->SetParent(form);
  // Controls aligned left are placed in the order of their left edges. Starting at 200, beyond the
  // 150 wide panel, docks the splitter to the right of it.
  split->SetLeft(200);
  split->SetAlign(alLeft);
  auto* pages = new TPageControl(form);
  pages->SetParent(form);
  pages->SetAlign(alClient);
  for (const char16_t* caption : {u"Events", u"Sections"}) {
    auto* sheet = new TTabSheet(form);
    sheet->SetPageControl(pages);
    sheet->SetCaption(caption);
  }
  auto* grid = new TStringGrid(pages->Pages(0));
  grid->SetParent(pages->Pages(0));
  grid->SetAlign(alClient);
  grid->SetColCount(5);
  grid->SetRowCount(8);
  grid->SetFixedCols(0);
  grid->SetDefaultRowHeight(16);
  const int widths[] = {63, 84, 64, 84, 86};
  const char16_t* heads[] = {u"Begin", u"Distance, km", u"End", u"Distance, km", u"Temperature"};
  for (int c = 0; c < 5; ++c) {
    grid->SetColWidths(c, widths[c]);
    grid->SetCells(c, 0, heads[c]);
    // Each cell gets its own text from row and column, from "B0" in row 1 to "H4" in row 7. Row 0
    // keeps the headings.
    for (int r = 1; r < 8; ++r)
      grid->SetCells(
          c, r,
          UnicodeString(std::u16string(1, static_cast<char16_t>(u'A' + r))) + UnicodeString(std::to_string(c).c_str()));
  }
  grid->SetOptions(grid->Options() << goRowSelect);
  grid->SetRow(3);
  auto* progress = new TProgressBar(left);
  progress->SetParent(left);
  progress->SetBounds(8, 8, 130, 16);
  progress->SetPosition(60);
  auto* track = new TTrackBar(left);
  track->SetParent(left);
  track->SetBounds(8, 32, 130, 40);
  track->SetPosition(4);
  auto* tree = new TTreeView(left);
  tree->SetParent(left);
  tree->SetBounds(8, 80, 130, 120);
  TTreeNode* data = tree->Items()->Add(nullptr, u"Data");
  tree->Items()->AddChild(data, u"trace1.sor");
  tree->Items()->AddChild(data, u"trace2.sor");
  data->Expand(false);
  auto* box = new TPaintBox(left);
  box->SetParent(left);
  box->SetBounds(8, 208, 130, 40);
  box->OnPaint = [box](TObject*) {
    box->Canvas()->Brush()->SetColor(clBlack);
    box->Canvas()->FillRect(Rect(0, 0, 130, 40));
    box->Canvas()->Pen()->SetColor(clLime);
    box->Canvas()->MoveTo(0, 35);
    box->Canvas()->LineTo(40, 10);
    box->Canvas()->LineTo(130, 20);
    // White in xor mode inverts what is below: the line turns black to white, and the lime trace
    // to magenta where they cross.
    box->Canvas()->Pen()->SetMode(pmXor);
    box->Canvas()->Pen()->SetColor(clWhite);
    box->Canvas()->MoveTo(60, 0);
    box->Canvas()->LineTo(60, 40);
    // The pen keeps its mode between paints, so without this the next paint would draw the trace
    // in xor mode.
    box->Canvas()->Pen()->SetMode(pmCopy);
  };
  form->Show();
  Pump();
  UpdateWindow(form->Handle());
  Pump();
  const std::string path = (vcltest::ArtifactsFolder() / "vcl_comctrls_form.png").string();
  ASSERT_TRUE(win::user::SaveWindowToPng(form->Handle(), path.c_str()));
  // A rough check that a real picture was written; the layout is checked by the numbers below.
  EXPECT_GT(std::filesystem::file_size(path), 1000u);
  // The layout the picture shows.
  EXPECT_EQ(left->BoundsRect(), TRect(0, 41, 150, form->ClientHeight() - bar->Height()));
  EXPECT_EQ(split->Left(), 150);
  // The panel's 150 pixels and the splitter's 3.
  EXPECT_EQ(pages->Left(), 153);
}
