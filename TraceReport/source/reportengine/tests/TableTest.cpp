// Tables and table models against a recording back-end.
#include <gtest/gtest.h>

#include <limits>

#include "RecordingBackend.h"
#include "rengine/FastTable.h"
#include "rengine/SimpleTableModel.h"
#include "rengine/Table.h"

#undef DrawText

namespace rengine {
namespace {

using testing::RecordingBackend;

PageContext Context()
{
  PageContext context;
  context.headerHeight = 30.0;
  context.footerHeight = 30.0;
  context.margins = Margins{10.0, 10.0, 10.0, 10.0};
  return context;
}

TableCell Cell(const std::string& text, bool wrap = true)
{
  TableCell cell(text);
  cell.wrap = wrap;
  return cell;
}

std::unique_ptr<SimpleTableModel> Model(const std::vector<TableRow>& rows)
{
  auto model = std::make_unique<SimpleTableModel>();
  model->AddRows(rows);
  return model;
}

PrintResult PrintTable(Printable& table, RecordingBackend& backend, double y, double left, double right)
{
  BackendProxy proxy(backend);
  PrintResult result;
  table.PrintAt(result, proxy, PrintArea{{0, y}, left, right}, Context());
  return result;
}

TEST(rengine_TableModel, CellDefaults)
{
  const TableCell cell;
  EXPECT_EQ(cell.text, "");
  EXPECT_EQ(cell.alignment.horizontal, 0);
  EXPECT_EQ(cell.alignment.vertical, 0);
  EXPECT_EQ(cell.style, 1);
  EXPECT_EQ(cell.borders, 15u);
  EXPECT_TRUE(cell.wrap);
  EXPECT_EQ(TableCell("x").borders, 15u);
}

TEST(rengine_TableModel, RowsAreFittedToTheColumnCount)
{
  SimpleTableModel model;
  EXPECT_EQ(model.GetColumnsCount(), 0u);
  model.AddRow({Cell("a"), Cell("b"), Cell("c"), Cell("d"), Cell("e")});
  model.AddRow({Cell("1"), Cell("2"), Cell("3")});
  model.AddRows({});
  EXPECT_EQ(model.GetColumnsCount(), 5u);
  model.AddRow({Cell("1")});
  EXPECT_EQ(model.GetColumnsCount(), 5u);  // never shrinks

  const TableRow padded = model.GetRow(1);
  ASSERT_EQ(padded.size(), 5u);
  EXPECT_EQ(padded[2].text, "3");
  EXPECT_EQ(padded[4].text, "");
  EXPECT_EQ(padded[4].borders, 15u);

  model.SetHeader({Cell("h1"), Cell("h2"), Cell("h3"), Cell("h4"), Cell("h5"), Cell("h6")});
  EXPECT_EQ(model.GetColumnsCount(), 6u);
  EXPECT_EQ(model.GetRowsCount(), 4u);
  EXPECT_EQ(model.GetRow(0)[0].text, "h1");
  EXPECT_EQ(model.GetRow(1)[0].text, "a");
  EXPECT_EQ(model.GetRow(1).size(), 6u);
}

TEST(rengine_TableModel, LongRowsLoseTheirExtraCells)
{
  struct FixedColumns : SimpleTableModel {
    unsigned GetColumnsCount() const override { return 5; }
  } model;
  model.AddRow({Cell("1"), Cell("2"), Cell("3"), Cell("4"), Cell("5"), Cell("6")});
  const TableRow row = model.GetRow(0);
  ASSERT_EQ(row.size(), 5u);
  EXPECT_EQ(row[4].text, "5");
}

TEST(rengine_Table, ColumnsScaleToTheBandFromWrappedTexts)
{
  RecordingBackend backend;  // 5 points a character
  Table table(Model({{Cell("12345678"), Cell("123456789012")}}));
  PrintTable(table, backend, 700.0, 10.0, 510.0);
  ASSERT_EQ(backend.texts.size(), 2u);
  EXPECT_DOUBLE_EQ(backend.texts[0].rect.x0, 10.0);
  EXPECT_DOUBLE_EQ(backend.texts[0].rect.x1, 210.0);
  EXPECT_DOUBLE_EQ(backend.texts[1].rect.x0, 210.0);
  EXPECT_DOUBLE_EQ(backend.texts[1].rect.x1, 510.0);
}

TEST(rengine_Table, UnwrappedCellsKeepTheMinimumWidthAndRunOn)
{
  RecordingBackend backend;
  // 15 (unwrapped, however long) and 45 before scaling, in a band of 60.
  Table table(Model({{Cell("a very long unwrapped text", false), Cell("123456789")}}));
  PrintTable(table, backend, 700.0, 0.0, 60.0);
  ASSERT_EQ(backend.texts.size(), 2u);
  EXPECT_DOUBLE_EQ(backend.texts[1].rect.x0, 15.0);
  // The unwrapped text is one line, its rectangle open to the right.
  EXPECT_DOUBLE_EQ(backend.texts[0].rect.y1 - backend.texts[0].rect.y0, 10.0);
  EXPECT_GT(backend.texts[0].rect.x1, 1e300);
}

TEST(rengine_Table, RowHeightIsTheTallestCellWithItsInsets)
{
  RecordingBackend backend;
  backend.lineHeight = 9.6;
  TableCell inset = Cell("x");
  inset.insets = Margins{7.0, 3.0, 7.0, 2.0};
  TableCell negative = Cell("y");
  negative.insets = Margins{0.0, -50.0, 0.0, -50.0};
  Table table(Model({{inset, negative}}));
  const PrintResult result = PrintTable(table, backend, 700.0, 10.0, 510.0);
  EXPECT_NEAR(700.0 - result.end.y, 14.6, 1e-9);
  // Insets do not move the text.
  EXPECT_DOUBLE_EQ(backend.texts[0].rect.x0, 10.0);
  EXPECT_DOUBLE_EQ(backend.texts[0].rect.y1, 700.0);
}

TEST(rengine_Table, WrappedCellsGrowTheirRow)
{
  RecordingBackend backend;
  // Widths before scaling 35 and 100, in a band of 75: 19.4 and 55.6.
  Table table(Model({{Cell("a b c", false), Cell(std::string(20, 'x'))}, {Cell("a b c d"), Cell("y", false)}}));
  const PrintResult result = PrintTable(table, backend, 700.0, 0.0, 75.0);
  ASSERT_EQ(backend.texts.size(), 4u);
  EXPECT_NEAR(backend.texts[1].rect.x0, 75.0 * 35.0 / 135.0, 1e-9);
  // "a b c d" wraps into "a b" and "c d"; the unwrapped "a b c" does not.
  EXPECT_DOUBLE_EQ(backend.texts[0].rect.y1 - backend.texts[0].rect.y0, 10.0);
  EXPECT_DOUBLE_EQ(backend.texts[2].rect.y1 - backend.texts[2].rect.y0, 20.0);
  EXPECT_DOUBLE_EQ(700.0 - result.end.y, 30.0);
}

TEST(rengine_Table, RowsMoveWholeToTheNextPage)
{
  RecordingBackend backend;
  backend.lineHeight = 20.0;
  Table table(Model({{Cell("1")}, {Cell("2")}, {Cell("3")}}));
  // 30 points above the bottom limit (40).
  const PrintResult result = PrintTable(table, backend, 70.0, 10.0, 585.0);
  ASSERT_EQ(backend.texts.size(), 3u);
  EXPECT_EQ(backend.texts[0].page, 0);
  EXPECT_DOUBLE_EQ(backend.texts[0].rect.y1, 70.0);
  EXPECT_EQ(backend.texts[1].page, 1);
  EXPECT_DOUBLE_EQ(backend.texts[1].rect.y1, 802.0);
  EXPECT_EQ(backend.texts[2].page, 1);
  EXPECT_DOUBLE_EQ(backend.texts[2].rect.y1, 782.0);
  EXPECT_EQ(result.end.page, 1u);
  EXPECT_DOUBLE_EQ(result.end.y, 762.0);
}

TEST(rengine_Table, HeaderIsDrawnOnceAsTheFirstRow)
{
  RecordingBackend backend;
  backend.lineHeight = 300.0;
  auto model = Model({{Cell("b1")}, {Cell("b2")}, {Cell("b3")}});
  model->SetHeader({Cell("head")});
  Table table(std::move(model));
  PrintTable(table, backend, 802.0, 10.0, 585.0);
  std::vector<std::string> texts;
  for (const auto& t : backend.texts)
    texts.push_back(t.text + "@" + std::to_string(t.page));
  EXPECT_EQ(texts, (std::vector<std::string>{"head@0", "b1@0", "b2@1", "b3@1"}));
}

TEST(rengine_Table, BordersFollowTheirBits)
{
  struct Case {
    uint32_t borders;
    std::vector<std::pair<Point, Point>> lines;
  } cases[] = {
      {BorderLeft, {{{0, 690}, {0, 680}}}},
      {BorderBottom, {{{0, 680}, {100, 680}}}},
      {BorderRight, {{{100, 680}, {100, 690}}}},
      {BorderTop, {{{100, 690}, {0, 690}}}},
      {0, {}},
  };
  for (const Case& c : cases) {
    RecordingBackend backend;
    TableCell cell = Cell("x");
    cell.borders = c.borders;
    Table table(Model({{cell}}));
    PrintTable(table, backend, 690.0, 0.0, 100.0);
    ASSERT_EQ(backend.lines.size(), c.lines.size()) << c.borders;
    for (size_t i = 0; i < c.lines.size(); ++i) {
      EXPECT_DOUBLE_EQ(backend.lines[i].from.x, c.lines[i].first.x) << c.borders;
      EXPECT_DOUBLE_EQ(backend.lines[i].from.y, c.lines[i].first.y) << c.borders;
      EXPECT_DOUBLE_EQ(backend.lines[i].to.x, c.lines[i].second.x) << c.borders;
      EXPECT_DOUBLE_EQ(backend.lines[i].to.y, c.lines[i].second.y) << c.borders;
    }
  }
}

TEST(rengine_FastTable, PadsCellsWithSpacesToTheirColumns)
{
  RecordingBackend backend;
  backend.widths[" "] = 2.5;
  backend.widths["cell"] = 37.3;
  backend.widths["x"] = 50.0;
  // Widths before scaling 50 and 50 in a band of 100.
  TableCell first = Cell("cell", false);
  first.alignment = Alignment{2, 1};
  first.borders = BorderTop | BorderBottom;
  first.style = 0;
  FastTable table(Model({{first, Cell("x")}, {Cell("x"), Cell("x")}}));
  PrintTable(table, backend, 700.0, 0.0, 100.0);
  ASSERT_EQ(backend.texts.size(), 2u);
  EXPECT_EQ(backend.texts[0].text, "cell     x");
  // One text per row, open to the right, in style 1 with the first cell's
  // alignment; borders around the whole row.
  EXPECT_GT(backend.texts[0].rect.x1, 1e300);
  EXPECT_EQ(backend.texts[0].font.size, 12);
  EXPECT_EQ(backend.texts[0].alignment.horizontal, 2);
  EXPECT_EQ(backend.texts[0].alignment.vertical, 1);
  // Row 0: top and bottom only; row 1: all four.
  ASSERT_EQ(backend.lines.size(), 6u);
  EXPECT_DOUBLE_EQ(backend.lines[0].to.x, 100.0);
}

// Headers as wide as their columns, or wider (a narrow band), must not run
// together ("Distance, kmLoss, dB").
TEST(rengine_FastTable, TextsThatFillTheirColumnsStayOneSpaceApart)
{
  for (double band : {100.0, 80.0}) {
    RecordingBackend backend;
    backend.widths[" "] = 2.5;
    backend.widths["wide"] = 50.0;
    FastTable table(Model({{Cell("wide"), Cell("wide")}, {Cell(""), Cell("wide")}}));
    PrintTable(table, backend, 700.0, 0.0, band);
    ASSERT_EQ(backend.texts.size(), 2u) << band;
    EXPECT_EQ(backend.texts[0].text, "wide wide") << band;
    // An empty cell adds nothing of its own.
    EXPECT_EQ(backend.texts[1].text.substr(backend.texts[1].text.size() - 4), "wide") << band;
    EXPECT_NE(backend.texts[1].text.substr(0, 1), "w") << band;
  }
}

// A header wider than its band (the brief report's events table in a
// language with longer captions) wraps in its columns as its height was
// measured, instead of one line running off the page ("Отражение, d").
TEST(rengine_FastTable, AHeaderWiderThanItsBandWrapsInItsColumns)
{
  RecordingBackend backend;
  // Captions of 12, 13 and 13 characters: 190 points at 5 a character.
  const TableRow header = {Cell("Distance, km"), Cell("Loss, dB abcd"), Cell("Reflection dB")};
  const TableRow body = {Cell("1.000", false), Cell("0.100", false), Cell("-40.0", false)};
  FastTable table(Model({header, body}));
  PrintTable(table, backend, 700.0, 0.0, 120.0);
  // The header: one text a column, each inside the band and its column.
  ASSERT_EQ(backend.texts.size(), 4u);
  double left = 0.0;
  for (size_t i = 0; i < 3; ++i) {
    const auto& text = backend.texts[i];
    EXPECT_EQ(text.text, header[i].text);
    EXPECT_NEAR(text.rect.x0, left, 1e-9) << i;
    EXPECT_LE(text.rect.x1, 120.0 + 1e-9) << i;
    // Two lines of 10: the row's height holds them.
    EXPECT_DOUBLE_EQ(text.rect.y1 - text.rect.y0, 20.0) << i;
    left = text.rect.x1;
  }
  // Its lines still go round the whole row: top and bottom across the band.
  ASSERT_GE(backend.lines.size(), 2u);
  EXPECT_DOUBLE_EQ(backend.lines[1].from.x, 0.0);
  EXPECT_DOUBLE_EQ(backend.lines[1].to.x, 120.0);
  // A row that fits stays one padded line.
  EXPECT_EQ(backend.texts[3].text.substr(0, 5), "1.000");
  EXPECT_GT(backend.texts[3].rect.x1, 1e300);
}

TEST(rengine_FastTable, APaddedCellStopsAt511Characters)
{
  RecordingBackend backend;
  backend.widths[" "] = 1.0;
  backend.widths["big"] = 2000.0;
  // Columns of 2000 and 15 points: "ab" (10 wide) would take 1990 spaces.
  FastTable table(Model({{Cell("ab", false), Cell("x")}, {Cell("big"), Cell("x")}}));
  PrintTable(table, backend, 700.0, 0.0, 2015.0);
  ASSERT_EQ(backend.texts.size(), 2u);
  EXPECT_EQ(backend.texts[0].text, "ab" + std::string(509, ' ') + "x" + std::string(10, ' '));
}

}  // namespace
}  // namespace rengine
