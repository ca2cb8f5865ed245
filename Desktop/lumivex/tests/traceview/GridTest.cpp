// The grid: line rows, dash patterns, label places, decimals and signs, and
// the canvas left as it was found.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <vcl.h>

#include "Grid/TGrid.h"

namespace {

// One label as it was asked for: x and y are the place handed to DrawTextA, before any glyph is
// measured or drawn.
struct Label {
  int x, y;
  std::string text;
  bool operator==(const Label&) const = default;
};

// Records the labels instead of measuring glyphs.
class RecordingLines : public TGridLines {
public:
  // Takes down place and text, then hands the call on to the base class, so the label still
  // reaches the canvas. Entries keep the order of the calls, which is why the tests below can
  // treat labels[k] as the k-th label of an axis; a test that paints twice must clear the list in
  // between.
  void DrawTextA(TCanvas* canvas, int x, int y, const UnicodeString& text) override
  {
    // The AnsiString is a temporary, but it lives to the end of the statement, and by then the
    // std::string in Label holds its own copy of the characters.
    labels.push_back({x, y, AnsiString(text).c_str()});
    TGridLines::DrawTextA(canvas, x, y, text);
  }
  std::vector<Label> labels;
};

// The bitmap is wholly clWhite, the one colour that InkAlong reads as no ink. The caller owns it.
std::unique_ptr<TBitmap> White(int w, int h)
{
  auto bmp = std::make_unique<TBitmap>();
  bmp->SetSize(w, h);
  bmp->Canvas()->Brush()->SetColor(clWhite);
  bmp->Canvas()->FillRect(Rect(0, 0, w, h));
  return bmp;
}

// Rows (or columns) with any non-white pixel along the given column (row).
std::vector<int> InkAlong(TBitmap* bmp, bool rows, int at)
{
  // Positions are collected in rising order, so the result can be compared with a literal list.
  // Only an exact clWhite is skipped, so a blended edge pixel counts as ink too.
  std::vector<int> out;
  const int n = rows ? bmp->Height() : bmp->Width();
  for (int i = 0; i < n; ++i) {
    const TColor c = rows ? bmp->Canvas()->Pixels(at, i) : bmp->Canvas()->Pixels(i, at);
    if (c != clWhite)
      out.push_back(i);
  }
  return out;
}

TEST(GridTest, EqualDivisionsGiveTheInnerLines)
{
  TGridLines lines;
  auto bmp = White(100, 400);
  lines.PaintHorizontal(bmp->Canvas(), Rect(0, 0, 100, 400), 0, true);
  // The default is nine inner lines: 400 rows in ten equal parts put one at each multiple of 40,
  // and the ends get none while the border is off.
  EXPECT_EQ(InkAlong(bmp.get(), true, 50), (std::vector<int>{40, 80, 120, 160, 200, 240, 280, 320, 360}));

  lines.DrawBorder = true;
  lines.LinesCount = 1;
  auto framed = White(100, 400);
  lines.PaintHorizontal(framed->Canvas(), Rect(0, 0, 100, 400), 0, true);
  // One inner line halves the height at 200. The lower border stands at 399, since the rectangle's
  // bottom, 400, is already outside it.
  EXPECT_EQ(InkAlong(framed.get(), true, 50), (std::vector<int>{0, 200, 399}));

  // A count below zero is no inner line at all, not a division by zero.
  lines.DrawBorder = false;
  lines.LinesCount = -1;
  auto none = White(100, 400);
  lines.PaintHorizontal(none->Canvas(), Rect(0, 0, 100, 400), 0, true);
  EXPECT_TRUE(InkAlong(none.get(), true, 50).empty());
}

TEST(GridTest, FixedIntervalOfZeroDrawsEveryPixelAndIsStored)
{
  TGridLines lines;
  lines.FixedInterval = true;
  lines.Interval = 0;
  auto bmp = White(20, 30);
  lines.PaintVertical(bmp->Canvas(), Rect(0, 0, 20, 30), 0, true);
  // A step of zero could not advance from one line to the next, so it is raised to 1 and the
  // raised value is written back to the field. A step of 1 then inks each of the 20 columns.
  EXPECT_EQ(lines.Interval, 1);
  EXPECT_EQ(InkAlong(bmp.get(), false, 5).size(), 20u);
}

TEST(GridTest, DashesAndDotsAreDrawnOneByOne)
{
  TGridLines lines;
  lines.MarksSize = 1;
  lines.Pen.SetStyle(psDash);
  auto bmp = White(500, 10);
  // DrawHorLine is called here without the painting method around it, so the test itself puts the
  // dash pen on the canvas.
  bmp->Canvas()->Pen()->Assign(&lines.Pen);
  lines.DrawHorLine(bmp->Canvas(), 0, 500, 5);
  std::vector<int> want;
  // Marks one pixel long stand 10 columns apart, from 10 to 490, which makes 49; neither end of
  // the line has one.
  for (int x = 10; x <= 490; x += 10)
    want.push_back(x);
  EXPECT_EQ(InkAlong(bmp.get(), false, 5), want);

  // Negative mark counts draw nothing.
  lines.MarksCount = -3;
  auto none = White(500, 10);
  lines.DrawHorLine(none->Canvas(), 0, 500, 5);
  EXPECT_TRUE(InkAlong(none.get(), false, 5).empty());
}

TEST(GridTest, LabelDecimalsFollowTheStep)
{
  // The size of the step counts, not its sign: -2.0 gets one decimal as 1.0 does. Smaller steps
  // gain decimals, so that neighbouring labels still differ, and a step of zero gets none.
  const std::pair<double, int> cases[] = {{7.0, 0}, {5.0, 0}, {1.0, 1},  {-2.0, 1}, {0.5, 1},
                                          {0.2, 2}, {0.1, 2}, {0.05, 2}, {0.01, 3}, {0.0, 0}};
  for (auto [step, decimals] : cases)
    EXPECT_EQ(TGridLines::LabelDecimals(step), decimals) << step;
  EXPECT_EQ(std::string(AnsiString(TGridLines::LabelText(-12.0, 1)).c_str()), "-12.0");
}

TEST(GridTest, DistanceLabelsStandRightOfEachLine)
{
  RecordingLines lines;
  auto bmp = White(500, 100);
  lines.PaintVerticalGradMarks(bmp->Canvas(), 0, 500, 60, 0, 10, 0, true);
  ASSERT_EQ(lines.labels.size(), 10u);
  for (int k = 0; k < 10; ++k) {
    // The range 0 to 10 over ten labels gives a step of 1, hence one decimal and the texts 0.0 to
    // 9.0. A label starts one pixel right of its line, so k = 3 is at 151.
    EXPECT_EQ(lines.labels[k].x, 50 * k + 1);
    EXPECT_EQ(lines.labels[k].y, 60);
    EXPECT_EQ(lines.labels[k].text, std::to_string(k) + ".0");
  }
  lines.labels.clear();
  // A range of 0.5 gives a step of 0.05 and so two decimals.
  lines.PaintVerticalGradMarks(bmp->Canvas(), 0, 500, 60, 0, 0.5, 0, true);
  ASSERT_EQ(lines.labels.size(), 10u);
  EXPECT_EQ(lines.labels[1].text, "0.05");
  // An empty view writes whole numbers, no division by zero.
  lines.labels.clear();
  lines.PaintVerticalGradMarks(bmp->Canvas(), 0, 500, 60, 3, 3, 0, true);
  ASSERT_EQ(lines.labels.size(), 10u);
  EXPECT_EQ(lines.labels[4].text, "3");
}

TEST(GridTest, LevelLabelsReadUpwardWithNegativeMarks)
{
  RecordingLines lines;
  auto bmp = White(100, 500);
  lines.PaintHorizontalGradMarks(bmp->Canvas(), 0, 500, 5, 10, 30, 0, true);
  ASSERT_EQ(lines.labels.size(), 10u);
  for (int k = 0; k < 10; ++k) {
    char want[16];
    // The step is (30 - 10) / 10 = 2, so the texts run from -10.0 to -28.0. The values handed in
    // are positive; the minus comes from NegativeMarks, which is on by default.
    std::snprintf(want, sizeof want, "-%d.0", 10 + 2 * k);
    EXPECT_EQ(lines.labels[k].text, want);
    EXPECT_EQ(lines.labels[k].x, 5);
    EXPECT_EQ(lines.labels[k].y, 50 * k + 1);
  }
}

// Holds MarkRects against the pixels that Paint leaves: no ink may lie outside the rectangles, and
// none of them may be without ink. Both calls must get the same box and ranges, otherwise the
// rectangles would describe other numbers.
TEST(GridTest, TheNumbersAreWrittenWhereTheGridSaysTheyAre)
{
  // Lines in the background's colour: every other pixel is a number's.
  TGrid grid;
  for (TGridLines* lines : {&grid.HorLines, &grid.VertLines}) {
    lines->Pen.SetColor(clWhite);
    lines->GradMarkFont.SetColor(clBlack);
  }
  auto bmp = White(400, 300);
  const TRect box(0, 0, 400, 300);
  grid.Paint(bmp->Canvas(), box, 0.0, 40.0, 0.0, 36.0, 0, 0);
  const std::vector<TRect> rects = grid.MarkRects(bmp->Canvas(), box, 0.0, 40.0, 0.0, 36.0);
  ASSERT_EQ(rects.size(), 20u);  // ten along each axis
  std::vector<int> inkIn(rects.size(), 0);
  int stray = 0;
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 400; ++x) {
      if (bmp->Canvas()->Pixels(x, y) == clWhite)
        continue;
      bool inside = false;
      // Right and Bottom are exclusive. The loop does not stop at the first hit, so a pixel in two
      // overlapping rectangles counts for both.
      for (size_t i = 0; i < rects.size(); ++i)
        if (x >= rects[i].Left && x < rects[i].Right && y >= rects[i].Top && y < rects[i].Bottom) {
          ++inkIn[i];
          inside = true;
        }
      stray += inside ? 0 : 1;
    }
  EXPECT_EQ(stray, 0);
  for (size_t i = 0; i < rects.size(); ++i)
    EXPECT_GT(inkIn[i], 0) << "number " << i << " has no ink";
  // Hidden lines write no numbers.
  grid.HorLines.Visible = false;
  EXPECT_EQ(grid.MarkRects(bmp->Canvas(), box, 0.0, 40.0, 0.0, 36.0).size(), 10u);
}

TEST(GridTest, InvisibleLinesDrawNothingAndTheCanvasIsLeftAsFound)
{
  TGrid grid;
  grid.HorLines.Visible = false;
  grid.VertLines.Visible = false;
  auto bmp = White(300, 200);
  grid.Paint(bmp->Canvas(), Rect(0, 0, 300, 200), 0.0, 10.0, 0.0, 30.0, 0, 0);
  for (int y = 0; y < 200; y += 7)
    for (int x = 0; x < 300; x += 3)
      ASSERT_EQ(bmp->Canvas()->Pixels(x, y), clWhite);

  grid.HorLines.Visible = true;
  grid.VertLines.Visible = true;
  grid.HorLines.Pen.SetColor(clRed);
  grid.HorLines.Pen.SetStyle(psDot);
  grid.VertLines.Pen.SetStyle(psDash);
  grid.VertLines.GradMarkFont.SetName(u"Arial");
  TCanvas* c = bmp->Canvas();
  // The colours, styles and font name differ from those set on the grid above, so one that Paint
  // failed to put back would show.
  c->Pen()->SetColor(clGreen);
  c->Pen()->SetWidth(3);
  c->Pen()->SetStyle(psDashDot);
  c->Brush()->SetColor(clYellow);
  c->Font()->SetName(u"Courier New");
  c->Font()->SetHeight(17);
  // Text alignment belongs to the device context, not to the VCL pen, brush or font, so restoring
  // those objects would not bring it back.
  SetTextAlign(c->Handle(), TA_RIGHT | TA_BOTTOM);
  grid.Paint(c, Rect(0, 0, 300, 200), 0.0, 10.0, 0.0, 30.0, 0, 0);
  EXPECT_EQ(c->Pen()->Color(), clGreen);
  EXPECT_EQ(c->Pen()->Width(), 3);
  EXPECT_EQ(c->Pen()->Style(), psDashDot);
  EXPECT_EQ(c->Brush()->Color(), clYellow);
  EXPECT_EQ(c->Brush()->Style(), bsSolid);
  EXPECT_EQ(std::string(AnsiString(c->Font()->Name()).c_str()), "Courier New");
  EXPECT_EQ(c->Font()->Height(), 17);
  EXPECT_EQ(GetTextAlign(c->Handle()), static_cast<UINT>(TA_RIGHT | TA_BOTTOM));
  // Without this the checks above would also pass for a Paint that drew nothing.
  EXPECT_NE(InkAlong(bmp.get(), true, 150).size(), 0u);
}

TEST(GridTest, AssignKeepsTheSignOfTheLabels)
{
  TGridLines a, b;
  a.LinesCount = 4;
  a.MarksSize = 3;
  a.NegativeMarks = false;
  a.Pen.SetColor(clBlue);
  b.Assign(&a);
  EXPECT_EQ(b.LinesCount, 4);
  EXPECT_EQ(b.MarksSize, 3);
  EXPECT_EQ(b.Pen.Color(), clBlue);
  // The sign is off in a, while b still has its default. Assign copies the counts and the pen but
  // leaves this one field of b alone.
  EXPECT_TRUE(b.NegativeMarks);
}

}  // namespace

TEST(GridTest, ALabelOverATraceKeepsARimOfTheBackground)
{
  // Labels written over a dark stretch (the noise at the foot of the box).
  for (const bool halo : {false, true}) {
    SCOPED_TRACE(halo);
    TGridLines lines;
    lines.GradMarkFont.SetColor(clMaroon);
    if (halo)
      lines.LabelHalo = clWhite;
    TBitmap bmp;
    bmp.SetSize(500, 40);
    bmp.Canvas()->Brush()->SetColor(clNavy);
    bmp.Canvas()->FillRect(Rect(0, 0, 500, 40));
    lines.PaintVerticalGradMarks(bmp.Canvas(), 0, 500, 10, 0, 10, 0, true);
    // On a navy ground with maroon glyphs, white can come only from the halo, so exact colours
    // tell rim from ink. Blended pixels fall in neither count.
    int rim = 0, ink = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 500; ++x) {
        const TColor c = bmp.Canvas()->Pixels(x, y);
        rim += c == clWhite ? 1 : 0;
        ink += c == clMaroon ? 1 : 0;
      }
    EXPECT_GT(ink, 0);
    if (halo)
      EXPECT_GT(rim, ink / 2);  // the rim round the glyphs
    else
      EXPECT_EQ(rim, 0);
  }
}
